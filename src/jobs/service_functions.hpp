// The Python functions of the service client: submit_job, poll_job, ping, get_user_stats.
// Each raises RuntimeError with the operation's error text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "python/convert.hpp"

namespace vyr::jobs {

// submit_job(base_url, api_key, payload_json): the new job's identifier as an int.
python::PyResult<std::int64_t> py_submit_job(std::string base_url, std::string api_key,
                                             std::string payload_json);

// poll_job(base_url, api_key, job_id, callback=None): the job's result as JSON text.
python::PyResult<std::string> py_poll_job(std::string base_url, std::string api_key,
                                          std::int64_t job_id, python::OptionalObject callback);

// ping(base_url, api_key=None): the answer's body text.
python::PyResult<std::string> py_ping(std::string base_url, std::optional<std::string> api_key);

// get_user_stats(base_url, api_key): the answer's body text, unparsed.
python::PyResult<std::string> py_get_user_stats(std::string base_url, std::string api_key);

}  // namespace vyr::jobs
