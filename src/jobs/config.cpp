#include "jobs/config.hpp"

#include <array>
#include <bitset>
#include <cstddef>
#include <utility>
#include <variant>

#include "json/reader.hpp"
#include "json/typed_fields.hpp"

namespace vyr::jobs {
namespace {

using json::Reader;

using RequiredText = std::string Config::*;
using OptionalText = std::optional<std::string> Config::*;
using OptionalValue = std::optional<json::Value> Config::*;

struct Field {
  std::string_view name;
  std::variant<RequiredText, OptionalText, OptionalValue> member;
};

// Declaration order, which is also the order of the array form.
constexpr std::array<Field, 12> kFields = {{
    {"api_key", &Config::api_key},
    {"api_url", &Config::api_url},
    {"framework", &Config::framework},
    {"test_framework", &Config::test_framework},
    {"mock_library", &Config::mock_library},
    {"worker", &Config::worker},
    {"mailer", &Config::mailer},
    {"orm", &Config::orm},
    {"fastapi_app_path", &Config::fastapi_app_path},
    {"test_directory", &Config::test_directory},
    {"additional_context", &Config::additional_context},
    {"machine_info", &Config::machine_info},
}};
constexpr std::size_t kRequiredFields = 2;
constexpr std::string_view kExpectedLength = "struct Config with 12 elements";

template <class T>
Result<void> store(Result<T> read, T& slot) {
  if (!read) return std::unexpected(std::move(read.error()));
  slot = std::move(*read);
  return {};
}

Result<void> read_field(Reader& reader, const Field& field, Config& config) {
  if (const auto* member = std::get_if<RequiredText>(&field.member)) {
    return store(json::read_string_field(reader), config.**member);
  }
  if (const auto* member = std::get_if<OptionalText>(&field.member)) {
    return store(json::read_optional_string_field(reader), config.**member);
  }
  return store(json::read_optional_value_field(reader),
               config.*std::get<OptionalValue>(field.member));
}

std::size_t field_index(std::string_view name) {
  std::size_t index = 0;
  while (index < kFields.size() && kFields[index].name != name) ++index;
  return index;
}

// After '{'; consumes the closing '}'.
Result<Config> read_object(Reader& reader) {
  Config config;
  std::bitset<kFields.size()> seen;
  std::string key;
  for (bool first = true;; first = false) {
    const auto more = reader.next_key(first, key);
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    const std::size_t index = field_index(key);
    if (index < kFields.size() && seen[index]) {
      // Reported where the key's colon is expected.
      reader.skip_whitespace();
      return reader.error("duplicate field `" + key + "`");
    }
    if (auto ok = reader.member_colon(); !ok) return std::unexpected(std::move(ok.error()));
    if (index == kFields.size()) {
      if (auto ok = reader.skip_value(); !ok) return std::unexpected(std::move(ok.error()));
      continue;
    }
    seen[index] = true;
    if (auto ok = read_field(reader, kFields[index], config); !ok) {
      return std::unexpected(std::move(ok.error()));
    }
  }
  for (std::size_t index = 0; index < kRequiredFields; ++index) {
    if (!seen[index]) {
      return reader.error("missing field `" + std::string(kFields[index].name) + "`");
    }
  }
  return config;
}

// After '['; consumes the closing ']'.
Result<Config> read_array(Reader& reader) {
  Config config;
  for (std::size_t index = 0; index < kFields.size(); ++index) {
    const auto more = reader.next_element(index == 0);
    if (!more) return std::unexpected(more.error());
    if (!*more) {
      return reader.error("invalid length " + std::to_string(index) + ", expected " +
                          std::string(kExpectedLength));
    }
    if (auto ok = read_field(reader, kFields[index], config); !ok) {
      return std::unexpected(std::move(ok.error()));
    }
  }
  const auto next = reader.skip_whitespace();
  if (!next) return reader.peek_error(json::message::kEofList);
  if (*next == ']') {
    reader.advance();
    return config;
  }
  // A thirteenth element, or a comma with nothing after it.
  if (*next == ',') {
    reader.advance();
    if (reader.skip_whitespace() == ']') return reader.peek_error(json::message::kTrailingComma);
  }
  return reader.peek_error(json::message::kTrailingCharacters);
}

}  // namespace

Result<Config> parse_config(std::string_view config_json) {
  Reader reader(config_json);
  const auto next = reader.skip_whitespace();
  if (!next) return reader.peek_error(json::message::kEofValue);
  if (*next != '{' && *next != '[') return json::invalid_type(reader, expecting_config);

  if (auto ok = reader.enter_nested(); !ok) return std::unexpected(std::move(ok.error()));
  reader.advance();
  auto config = *next == '{' ? read_object(reader) : read_array(reader);
  if (!config) return config;
  reader.leave_nested();
  if (auto ok = reader.finish(); !ok) return std::unexpected(std::move(ok.error()));
  return config;
}

}  // namespace vyr::jobs
