// Response bodies as text, decoded the way the Content-Type header says.
#pragma once

#include <string>
#include <string_view>

namespace vyr::http {

// The body decoded to UTF-8: a byte-order mark at its start (UTF-8, UTF-16LE, UTF-16BE) wins,
// else the `charset` parameter of `content_type` (UTF-8, UTF-16 and the Latin-1 family, by
// their usual labels), else UTF-8. Malformed sequences become U+FFFD; never fails.
std::string decode_body_text(std::string_view body, std::string_view content_type);

}  // namespace vyr::http
