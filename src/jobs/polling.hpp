// Following a submitted job to its end: one poll request per attempt, at most
// MAX_POLL_ATTEMPTS of them, a pause after each running answer, progress reports on the way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "http/http_client.hpp"

namespace vyr::jobs {

inline constexpr int MAX_POLL_ATTEMPTS = 150;
inline constexpr int POLL_INTERVAL_SECS = 2;

// Receives (message, progress from 0 to 94). An empty function means no callback.
using ProgressCallback = std::function<void(const std::string& message, std::uint8_t progress)>;
// Sends one poll request and waits for its head; its error is the whole "Request failed: {e}".
using PollRequest = std::function<Result<http::HttpResponse>()>;
// Waits between two attempts.
using PollPause = std::function<void()>;
// Asked after each request, report and pause: true ends the run at once with kPollStopped, so
// that the caller can end it its own way. An empty function never stops the run.
using PollStop = http::StopCheck;

inline constexpr std::string_view kPollStopped = "Polling stopped";

// The progress reported at an attempt: attempts / 150 x 95, rounded down.
std::uint8_t poll_progress(int attempts_sent);

// The poll loop over any request and pause: the result's compact JSON text, or "Parse error:
// {e}", "No result in response", "Job failed: {error}", "Job timed out", the request's own
// error, or kPollStopped.
Result<std::string> poll_until_done(const PollRequest& request, const PollPause& pause,
                                    const ProgressCallback& report, const PollStop& stop = {});

// The loop against the service: one client and the URL
// {base}/cli/vyr_python/content_responses/{job_id} built before the first request, the bearer
// header on each, 2-second pauses. Adds "Failed to create HTTP client: {e}" to the errors.
// `stop` is also asked about every 100 ms while a request or a pause is waited for.
// Touches no Python: the caller may run it without the GIL.
Result<std::string> poll_until_done(std::string_view base_url, std::string_view api_key,
                                    std::int64_t job_id, const ProgressCallback& report,
                                    const PollStop& stop);

}  // namespace vyr::jobs
