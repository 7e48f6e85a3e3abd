#include "jobs/job_records.hpp"

#include <array>
#include <utility>

#include "json/record_reader.hpp"

namespace vyr::jobs {

Result<JobResponse> read_job_response(std::string_view body) {
  using json::store_into;
  JobResponse response;
  const std::array<json::RecordField, 2> fields{{
      {"job_id", true, store_into(response.job_id, json::read_int64_field)},
      {"status", true, store_into(response.status, json::read_string_field)},
  }};
  if (auto read = json::read_record(body, "struct JobResponse", fields); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return response;
}

Result<JobStatusResponse> read_job_status_response(std::string_view body) {
  using json::store_into;
  JobStatusResponse response;
  const std::array<json::RecordField, 4> fields{{
      {"status", true, store_into(response.status, json::read_string_field)},
      {"result", false, store_into(response.result, json::read_optional_value_field)},
      {"error", false, store_into(response.error, json::read_optional_string_field)},
      {"info", false, store_into(response.info, json::read_optional_value_field)},
  }};
  if (auto read = json::read_record(body, "struct JobStatusResponse", fields); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return response;
}

}  // namespace vyr::jobs
