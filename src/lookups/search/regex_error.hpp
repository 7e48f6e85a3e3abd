// The text of a pattern that does not compile: a header, the pattern with the faulty part
// marked, and the reason.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vyr::search {

inline constexpr long long kPatternSizeLimit = 10 * 1024 * 1024;

// The bytes [begin, end) of a pattern.
struct PatternSpan {
  std::size_t begin;
  std::size_t end;
};

// "regex parse error:", the pattern with `faulty` marked under it, and "error: <reason>".
std::string regex_parse_error(std::string_view pattern, PatternSpan faulty,
                              std::string_view reason);

// The message for a pattern whose compiled program is too large.
std::string regex_size_error();

}  // namespace vyr::search
