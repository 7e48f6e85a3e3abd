// The text of a pattern that does not compile: a header, the pattern with the faulty part
// marked, and the reason.
#pragma once

#include <string>
#include <string_view>

namespace vyr::search {

inline constexpr long long kPatternSizeLimit = 10 * 1024 * 1024;

// "regex parse error:", the pattern with `fragment` marked under it (the whole pattern when
// the fragment is not found in it), and "error: <reason>".
std::string regex_parse_error(std::string_view pattern, std::string_view fragment,
                              std::string_view reason);

// The message for a pattern whose compiled program is too large.
std::string regex_size_error();

}  // namespace vyr::search
