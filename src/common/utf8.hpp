// Text from bytes that should be UTF-8 (paths, process output).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vyr {

// The bytes as UTF-8 text, each invalid sequence replaced by U+FFFD
// (one replacement per maximal invalid subpart, as the Unicode standard recommends).
std::string utf8_lossy(std::string_view bytes);

// Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// Appends the UTF-8 encoding of one code point (at most U+10FFFF, no surrogate).
void append_utf8(std::string& out, char32_t code_point);

// The replacement character U+FFFD in UTF-8.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// How many bytes the code point takes in UTF-8.
inline std::size_t utf8_length(char32_t code_point) {
  return code_point < 0x80 ? 1 : code_point < 0x800 ? 2 : code_point < 0x10000 ? 3 : 4;
}

// Whether the byte continues a multi-byte sequence (10xxxxxx).
inline bool is_utf8_continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// One character of possibly invalid UTF-8 text.
struct DecodedChar {
  char32_t code_point;  // kInvalidCodePoint for an invalid sequence
  std::size_t length;   // bytes taken: the sequence, or its maximal invalid subpart
};
inline constexpr char32_t kInvalidCodePoint = 0xFFFFFFFF;

// The character that starts at byte `i` (< bytes.size()).
DecodedChar decode_utf8_at(std::string_view bytes, std::size_t i);

}  // namespace vyr
