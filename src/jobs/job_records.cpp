#include "jobs/job_records.hpp"

#include <array>

#include "json/record_reader.hpp"

namespace vyr::jobs {
namespace {

// A RecordField::read that stores what `read_typed` gives into `destination`.
template <class T, class ReadTyped>
auto store_into(T& destination, ReadTyped read_typed) {
  return [&destination, read_typed](json::Reader& reader) -> Result<void> {
    auto value = read_typed(reader);
    if (!value) return std::unexpected(std::move(value.error()));
    destination = std::move(*value);
    return {};
  };
}

}  // namespace

Result<JobResponse> read_job_response(std::string_view body) {
  JobResponse response;
  const std::array<json::RecordField, 2> fields{{
      {"job_id", true, store_into(response.job_id, json::read_int64)},
      {"status", true, store_into(response.status, json::read_text)},
  }};
  if (auto read = json::read_record(body, "JobResponse", fields); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return response;
}

Result<JobStatusResponse> read_job_status_response(std::string_view body) {
  JobStatusResponse response;
  const std::array<json::RecordField, 4> fields{{
      {"status", true, store_into(response.status, json::read_text)},
      {"result", false, store_into(response.result, json::read_optional_value)},
      {"error", false, store_into(response.error, json::read_optional_text)},
      {"info", false, store_into(response.info, json::read_optional_value)},
  }};
  if (auto read = json::read_record(body, "JobStatusResponse", fields); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return response;
}

}  // namespace vyr::jobs
