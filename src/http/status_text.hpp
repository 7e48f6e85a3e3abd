// How a response status is shown in error texts: "404 Not Found".
#pragma once

#include <string>

namespace vyr::http {

// The three-digit code, a blank, and the code's reason phrase, or "<unknown status code>"
// for a code that has none.
std::string status_text(long code);

}  // namespace vyr::http
