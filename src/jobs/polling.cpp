#include "jobs/polling.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "http/service_client.hpp"
#include "http/service_url.hpp"
#include "jobs/job_records.hpp"
#include "json/writer.hpp"

namespace vyr::jobs {
namespace {

constexpr double kProgressScale = 95.0;

void call_back(const ProgressCallback& report, const std::string& message, std::uint8_t progress) {
  if (report) report(message, progress);
}

bool stopped(const PollStop& stop) {
  return stop && stop();
}

// The pause between two polls, in short steps so that `stop` is asked during it too;
// sleep_for itself resumes after a signal for the time that remains.
void pause_between_polls(const PollStop& stop) {
  constexpr std::chrono::milliseconds kStep{100};
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(POLL_INTERVAL_SECS);
  for (auto now = std::chrono::steady_clock::now(); now < end && !stopped(stop);
       now = std::chrono::steady_clock::now()) {
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kStep, end - now));
  }
}

}  // namespace

std::uint8_t poll_progress(int attempts_sent) {
  return static_cast<std::uint8_t>(attempts_sent / static_cast<double>(MAX_POLL_ATTEMPTS) *
                                   kProgressScale);
}

Result<std::string> poll_until_done(const PollRequest& request, const PollPause& pause,
                                    const ProgressCallback& report, const PollStop& stop) {
  const auto stop_here = [] { return fail(std::string(kPollStopped)); };
  for (int attempts = 0;; ++attempts) {
    if (attempts == MAX_POLL_ATTEMPTS) return fail("Job timed out");
    const std::uint8_t progress = poll_progress(attempts);

    // No status code is checked: the body decides.
    auto response = request();
    if (stopped(stop)) return stop_here();
    if (!response) return std::unexpected(response.error());
    const std::string parse_error = "Parse error: " + std::string(http::kDecodingError);
    if (!response->body) return fail(parse_error);
    auto answer = read_job_status_response(*response->body);
    if (!answer) return fail(parse_error);

    call_back(report, answer->info ? json::write(*answer->info) : "Status: " + answer->status,
              progress);
    if (stopped(stop)) return stop_here();
    if (answer->status == "completed") {
      if (!answer->result) return fail("No result in response");
      return json::write(*answer->result);
    }
    if (answer->status == "failed") {
      return fail("Job failed: " + answer->error.value_or("Unknown error"));
    }
    pause();
    if (stopped(stop)) return stop_here();
    call_back(report, "Processing...", progress);
    if (stopped(stop)) return stop_here();
  }
}

Result<std::string> poll_until_done(std::string_view base_url, std::string_view api_key,
                                    std::int64_t job_id, const ProgressCallback& report,
                                    const PollStop& stop) {
  auto client = http::create_client();
  if (!client) return std::unexpected(client.error());
  http::HttpRequest poll;
  poll.url = http::service_url(base_url, "/cli/vyr_python/content_responses") + "/" +
             std::to_string(job_id);
  poll.headers.push_back(http::bearer_header(api_key));
  return poll_until_done([&] { return http::send_request(*client, poll, stop); },
                         [&] { pause_between_polls(stop); }, report, stop);
}

}  // namespace vyr::jobs
