// One glob of an ignore file, matched against a path relative to the file's directory.
// "*" and "?" stay within one path component, "[...]" is a class ("!" or "^" negates it),
// a backslash makes the next character literal, and "**" as a whole component stands for
// any number of components.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vyr::search {

class IgnoreGlob {
 public:
  // The glob, or nothing when it is malformed (an unclosed class, a reversed range, a
  // trailing backslash).
  static std::optional<IgnoreGlob> parse(std::string_view glob);

  // `path`: components separated by "/", no leading "/".
  bool matches(std::string_view path) const;

 private:
  struct Token {
    enum class Kind { Literal, AnyChar, Star, Class } kind;
    std::string literal;  // the bytes of one character (Literal)
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;  // Class
  };
  struct Segment {
    bool any_components = false;  // "**"
    std::vector<Token> tokens;
  };

  static bool token_matches(const Token& token, std::string_view text, std::size_t at,
                            std::size_t& length);
  static bool segment_matches(const Segment& segment, std::string_view component);
  static std::optional<Segment> parse_segment(std::string_view text);

  std::vector<Segment> segments_;
  // Literal bytes that the last component must end with (from the last segment's tail).
  std::string required_suffix_;
};

}  // namespace vyr::search
