#include "jobs/service_functions.hpp"

#include "jobs/polling.hpp"
#include "jobs/service_client.hpp"
#include "jobs/submission.hpp"
#include "python/interpreter.hpp"
#include "python/text.hpp"

namespace vyr::jobs {
namespace {

template <class T>
python::PyResult<T> runtime_error_or(Result<T> result) {
  if (!result) return python::failed(python::Failure::runtime_error(result.error().message));
  return std::move(*result);
}

// Reports to the Python callback, which may fail in any way without stopping the poll.
ProgressCallback progress_reporter(const python::OptionalObject& callback) {
  if (!callback) return {};
  return [&callback](const std::string& message, std::uint8_t progress) {
    auto message_object = python::to_str(message);
    auto progress_object = python::to_python(std::int64_t{progress});
    if (!message_object || !progress_object) return;  // the arguments failed: nothing to call
    std::vector<python::Object> arguments;
    arguments.push_back(std::move(*message_object));
    arguments.push_back(std::move(*progress_object));
    python::call_dropping_exceptions(*callback, std::move(arguments));
  };
}

}  // namespace

python::PyResult<std::int64_t> py_submit_job(std::string base_url, std::string api_key,
                                             std::string payload_json) {
  return runtime_error_or(submit_payload(base_url, api_key, payload_json));
}

python::PyResult<std::string> py_poll_job(std::string base_url, std::string api_key,
                                          std::int64_t job_id, python::OptionalObject callback) {
  return runtime_error_or(poll_until_done(base_url, api_key, job_id, progress_reporter(callback)));
}

python::PyResult<std::string> py_ping(std::string base_url, std::optional<std::string> api_key) {
  return runtime_error_or(ping(base_url, api_key));
}

python::PyResult<std::string> py_get_user_stats(std::string base_url, std::string api_key) {
  return runtime_error_or(get_user_stats(base_url, api_key));
}

}  // namespace vyr::jobs
