// The text of a pattern that does not compile: a header, the pattern with the faulty part
// marked, and the reason.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vyr::search {

inline constexpr long long kPatternSizeLimit = 10 * 1024 * 1024;

// The bytes [begin, end) of a pattern.
struct PatternSpan {
  std::size_t begin;
  std::size_t end;
};

// "regex parse error:", the pattern with `faulty` (and the `original` it clashes with, if
// any) marked under it, and "error: <reason>". A pattern of several lines is shown numbered
// between two dividers; a part that spans lines is named by its lines and columns instead.
std::string regex_parse_error(std::string_view pattern, PatternSpan faulty,
                              std::optional<PatternSpan> original, std::string_view reason);

// The message for a pattern whose compiled program is too large.
std::string regex_size_error();

}  // namespace vyr::search
