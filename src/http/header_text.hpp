// Small helpers for reading HTTP header lines, whose names and tokens are ASCII and
// case-insensitive.
#pragma once

#include <string>
#include <string_view>

#include "common/ascii.hpp"

namespace vyr::http {

// Without leading and trailing blanks (space, tab, CR, LF).
std::string_view trim_blanks(std::string_view text);

// Whether `text` begins with `lower_prefix` (given in lower case), ignoring ASCII case.
bool starts_with_ignoring_case(std::string_view text, std::string_view lower_prefix);

// Whether a head line is a header field: a name of token characters, then at once ":".
bool is_field_line(std::string_view line);

}  // namespace vyr::http
