#include "jobs/service_functions.hpp"

#include "http/service_client.hpp"
#include "jobs/polling.hpp"
#include "jobs/progress_reporter.hpp"
#include "jobs/submission.hpp"

namespace vyr::jobs {

using python::ExceptionClass;

python::PyResult<std::int64_t> py_submit_job(std::string base_url, std::string api_key,
                                             std::string payload_json) {
  return python::raise_error_as(ExceptionClass::RuntimeError,
                                submit_payload(base_url, api_key, payload_json));
}

python::PyResult<std::string> py_poll_job(std::string base_url, std::string api_key,
                                          std::int64_t job_id, python::OptionalObject callback) {
  return python::raise_error_as(
      ExceptionClass::RuntimeError,
      poll_until_done(base_url, api_key, job_id, progress_reporter(callback)));
}

python::PyResult<std::string> py_ping(std::string base_url, std::optional<std::string> api_key) {
  return python::raise_error_as(ExceptionClass::RuntimeError, http::ping(base_url, api_key));
}

python::PyResult<std::string> py_get_user_stats(std::string base_url, std::string api_key) {
  return python::raise_error_as(ExceptionClass::RuntimeError,
                                http::get_user_stats(base_url, api_key));
}

}  // namespace vyr::jobs
