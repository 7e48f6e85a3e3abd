#include "jobs/source_file.hpp"

#include "common/read_file.hpp"
#include "common/utf8.hpp"

namespace vyr::jobs {

Result<std::string> read_source_file(const std::string& file_path) {
  constexpr std::string_view kPrefix = "Failed to read file: ";
  auto bytes = read_file_bytes(file_path);
  if (!bytes) return fail(std::string(kPrefix) + bytes.error().message);
  if (!is_valid_utf8(*bytes)) {
    return fail(std::string(kPrefix) + "stream did not contain valid UTF-8");
  }
  return std::move(*bytes);
}

}  // namespace vyr::jobs
