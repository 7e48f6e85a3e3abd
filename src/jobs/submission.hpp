// Submitting a job: the payload text, compressed, posted to the service, which answers with
// the new job's identifier.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/error.hpp"
#include "http/http_client.hpp"

namespace vyr::jobs {

// POST {base}/cli/vyr_python/contents/generate_tests with the bearer header,
// "Content-Type: application/gzip", "Content-Encoding: deflate" and the payload's zlib stream.
// The payload is not checked. Gives the answer's job_id, or one of "Failed to create HTTP
// client: {e}", "Compression error: {e}", "Compression finish error: {e}", "Request failed:
// {e}", "HTTP {status}: {body}", "Parse error: error decoding response body". `stop` may
// end the wait, or keep the request from going out (see http::StopCheck).
Result<std::int64_t> submit_payload(std::string_view base_url, std::string_view api_key,
                                    std::string_view payload_json,
                                    const http::StopCheck& stop = {});

}  // namespace vyr::jobs
