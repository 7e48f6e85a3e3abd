// Text from bytes that should be UTF-8 (paths, process output).
#pragma once

#include <string>
#include <string_view>

namespace vyr {

// The bytes as UTF-8 text, each invalid sequence replaced by U+FFFD
// (one replacement per maximal invalid subpart, as the Unicode standard recommends).
std::string utf8_lossy(std::string_view bytes);

// Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

}  // namespace vyr
