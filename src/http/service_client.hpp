// What every service operation shares: its own client, the bearer header, the error texts
// and the response rule; and the two small operations, ping and user statistics.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "http/http_client.hpp"

namespace vyr::http {

// A client for one operation, or "Failed to create HTTP client: {e}".
Result<HttpClient> create_client(
    std::chrono::milliseconds timeout = std::chrono::seconds(REQUEST_TIMEOUT_SECS));

// "Authorization: Bearer <api key>"; a key with a control character fails the request when it
// is sent ("builder error").
HttpHeader bearer_header(std::string_view api_key);

// Sends the request; a failure becomes "Request failed: {e}". The status is not looked at.
// `stop` may end the wait (see StopCheck).
Result<HttpResponse> send_request(HttpClient& client, const HttpRequest& request,
                                  const StopCheck& stop = {});

// send_request, then the response rule: a status outside 200..299 fails with
// "HTTP {status text}: {body text}" (an empty body text when the body cannot be read).
Result<HttpResponse> send_expecting_success(HttpClient& client, const HttpRequest& request,
                                            const StopCheck& stop = {});

// GET {base}/ping, with the bearer header only when a key is given; the body text.
Result<std::string> ping(std::string_view base_url, const std::optional<std::string>& api_key,
                         const StopCheck& stop = {});

// GET {base}/cli/vyr_python/stats with the bearer header; the body text, unparsed.
Result<std::string> get_user_stats(std::string_view base_url, std::string_view api_key,
                                   const StopCheck& stop = {});

}  // namespace vyr::http
