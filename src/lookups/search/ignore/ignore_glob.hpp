// One glob of an ignore file, matched against a path relative to the file's directory.
// "*" and "?" stay within one path component, "[...]" is a class ("!" or "^" negates it;
// ranges, "[:digit:]" and the other POSIX classes, a backslash escapes a member), a backslash
// makes the next character literal, and "**" as a whole component stands for any number of
// components. "/" separates components, except inside a class, where it is a member that no
// path character can match. A character is a UTF-8 sequence, or else one byte: text that is
// not UTF-8 compares byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vyr::search {

class IgnoreGlob {
 public:
  // The glob, or nothing when it can match nothing for a reason of syntax (an unclosed
  // class, an unknown "[:name:]", a trailing backslash).
  static std::optional<IgnoreGlob> parse(std::string_view glob);

  // `path`: components separated by "/", no leading "/".
  bool matches(std::string_view path) const;

  // Whether the glob has more than one component.
  bool has_separator() const { return segments_.size() > 1; }
  // Lets the glob match below any number of leading components, as "**/" before it would.
  void match_at_any_depth();

 private:
  struct Token {
    enum class Kind { Literal, AnyChar, Star, Class } kind;
    std::string literal;  // the bytes of one character (Literal)
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;  // Class, reversed ranges included
    std::uint16_t named_classes = 0;                    // Class: bits of "[:name:]"
  };
  struct Segment {
    bool any_components = false;  // "**"
    std::vector<Token> tokens;
  };

  static bool token_matches(const Token& token, std::string_view text, std::size_t at,
                            std::size_t& length);
  static bool segment_matches(const Segment& segment, std::string_view component);
  static std::optional<Token> parse_class(std::string_view glob, std::size_t& at);

  std::vector<Segment> segments_;
  // Literal bytes that the last component must end with (from the last segment's tail).
  std::string required_suffix_;
};

}  // namespace vyr::search
