#include "jobs/service_functions.hpp"

#include "http/service_client.hpp"
#include "jobs/python_waits.hpp"
#include "jobs/submission.hpp"

namespace vyr::jobs {

python::PyResult<std::int64_t> py_submit_job(std::string base_url, std::string api_key,
                                             std::string payload_json) {
  return send_without_gil([&](const http::StopCheck& stop) {
    return submit_payload(base_url, api_key, payload_json, stop);
  });
}

python::PyResult<std::string> py_poll_job(std::string base_url, std::string api_key,
                                          std::int64_t job_id, python::OptionalObject callback) {
  return poll_without_gil(base_url, api_key, job_id, callback);
}

python::PyResult<std::string> py_ping(std::string base_url, std::optional<std::string> api_key) {
  return send_without_gil(
      [&](const http::StopCheck& stop) { return http::ping(base_url, api_key, stop); });
}

python::PyResult<std::string> py_get_user_stats(std::string base_url, std::string api_key) {
  return send_without_gil(
      [&](const http::StopCheck& stop) { return http::get_user_stats(base_url, api_key, stop); });
}

}  // namespace vyr::jobs
