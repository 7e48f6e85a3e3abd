// The service's answers: JobResponse to a submission, JobStatusResponse to a poll. Both are
// read strictly from the body's bytes as UTF-8 JSON, whatever charset the response names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "json/value.hpp"

namespace vyr::jobs {

struct JobResponse {
  std::int64_t job_id = 0;
  std::string status;  // required, not used
};

struct JobStatusResponse {
  std::string status;
  std::optional<json::Value> result;  // null counts as absent
  std::optional<std::string> error;
  std::optional<json::Value> info;
};

// An object with `job_id` (signed 64-bit integer) and `status` (string), or the array of the
// two; the error message tells what is wrong and where.
Result<JobResponse> read_job_response(std::string_view body);

// An object with `status` and the optional `result`, `error` and `info`, or the array of the
// four in that order.
Result<JobStatusResponse> read_job_status_response(std::string_view body);

}  // namespace vyr::jobs
