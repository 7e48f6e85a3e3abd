// The job configuration that submit_and_poll receives as JSON text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "json/value.hpp"

namespace vyr::jobs {

// Fields as read: nothing is defaulted here, each user applies its own default. JSON null
// in the text leaves an optional field absent; an empty string is present.
struct Config {
  std::string api_key;
  std::string api_url;
  std::optional<std::string> framework;
  std::optional<std::string> test_framework;
  std::optional<std::string> mock_library;
  std::optional<std::string> worker;
  std::optional<std::string> mailer;
  std::optional<std::string> orm;
  std::optional<std::string> fastapi_app_path;
  std::optional<std::string> test_directory;
  std::optional<json::Value> additional_context;
  std::optional<json::Value> machine_info;
};

// What type errors about the whole document say is expected.
inline constexpr std::string_view expecting_config = "struct Config";

// An object with the fields above (any order, unknown members skipped), or an array of
// exactly twelve values in the order above. Errors are the JSON reader's messages, ending in
// " at line L column C".
Result<Config> parse_config(std::string_view config_json);

}  // namespace vyr::jobs
