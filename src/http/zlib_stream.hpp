// The job payload's compression: one zlib stream (RFC 1950) at level 6, 32 KiB window.
#pragma once

#include <string>
#include <string_view>

#include "common/error.hpp"

namespace vyr::http {

// The whole stream, built in memory. Errors: "Compression error: {e}" while the bytes are
// taken, "Compression finish error: {e}" while the stream is finished, {e} being zlib's text.
Result<std::string> zlib_compress(std::string_view bytes);

}  // namespace vyr::http
