#include "jobs/config.hpp"

#include <array>
#include <utility>

#include "json/record_reader.hpp"

namespace vyr::jobs {

Result<Config> parse_config(std::string_view config_json) {
  using json::store_into;
  Config config;
  // Declaration order, which is also the order of the array form.
  const std::array<json::RecordField, 12> fields{{
      {"api_key", true, store_into(config.api_key, json::read_string_field)},
      {"api_url", true, store_into(config.api_url, json::read_string_field)},
      {"framework", false, store_into(config.framework, json::read_optional_string_field)},
      {"test_framework", false,
       store_into(config.test_framework, json::read_optional_string_field)},
      {"mock_library", false, store_into(config.mock_library, json::read_optional_string_field)},
      {"worker", false, store_into(config.worker, json::read_optional_string_field)},
      {"mailer", false, store_into(config.mailer, json::read_optional_string_field)},
      {"orm", false, store_into(config.orm, json::read_optional_string_field)},
      {"fastapi_app_path", false,
       store_into(config.fastapi_app_path, json::read_optional_string_field)},
      {"test_directory", false,
       store_into(config.test_directory, json::read_optional_string_field)},
      {"additional_context", false,
       store_into(config.additional_context, json::read_optional_value_field)},
      {"machine_info", false, store_into(config.machine_info, json::read_optional_value_field)},
  }};
  if (auto read = json::read_record(config_json, expecting_config, fields); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return config;
}

}  // namespace vyr::jobs
