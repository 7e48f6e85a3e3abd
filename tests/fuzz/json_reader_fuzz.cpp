// Fuzz target for the JSON reader and the configuration reader built on it. Besides "no
// crash, no sanitizer report", it checks what must hold for every input:
// - skipping a value accepts whatever reading it accepts (it checks less: surrogate pairs,
//   UTF-8, range and depth are for reading only);
// - every message ends in " at line L column C";
// - an accepted value written out reads back to the same text;
// - a configuration is accepted only when skipping accepts the text, and when the text is
//   also valid JSON, its fields are the members of that JSON value.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "jobs/config.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"

namespace {

using vyr::json::Value;

void check(bool condition, const char* what, std::string_view input) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\ninput (%zu bytes): %.*s\n", what, input.size(),
               static_cast<int>(input.size()), input.data());
  std::abort();
}

bool ends_with_position(std::string_view message) {
  const auto at = message.rfind(" at line ");
  if (at == std::string_view::npos) return false;
  const auto column = message.find(" column ", at);
  if (column == std::string_view::npos) return false;
  const auto all_digits = [](std::string_view digits) {
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return all_digits(message.substr(at + 9, column - at - 9)) &&
         all_digits(message.substr(column + 8));
}

// The member that fills field `index` of the configuration: by name in the object form, by
// position in the array form; null when it is missing.
Value member_for(const Value& document, std::size_t index, const char* name) {
  if (document.is_array()) return document.at(index);
  const auto found = document.find(name);
  return found == document.end() ? Value() : *found;
}

void check_text(const Value& member, const std::optional<std::string>& field,
                std::string_view input) {
  check(member.is_null() ? !field.has_value() : member == Value(field.value_or("")),
        "configuration text field differs from the document's member", input);
}

void check_value(const Value& member, const std::optional<Value>& field, std::string_view input) {
  check(member.is_null() ? !field.has_value() : field == member,
        "configuration value field differs from the document's member", input);
}

void check_config(std::string_view input, const vyr::Result<Value>& document, bool skippable) {
  const auto config = vyr::jobs::parse_config(input);
  if (!config) {
    check(ends_with_position(config.error().message), "configuration message without position",
          input);
    return;
  }
  check(skippable, "configuration accepted from text that is not JSON", input);
  // Unknown members may hold what only reading refuses.
  if (!document) return;
  check(document->is_object() || document->size() == 12, "configuration of the wrong shape", input);
  check(member_for(*document, 0, "api_key") == Value(config->api_key), "api_key differs", input);
  check(member_for(*document, 1, "api_url") == Value(config->api_url), "api_url differs", input);
  check_text(member_for(*document, 2, "framework"), config->framework, input);
  check_text(member_for(*document, 9, "test_directory"), config->test_directory, input);
  check_value(member_for(*document, 10, "additional_context"), config->additional_context, input);
  check_value(member_for(*document, 11, "machine_info"), config->machine_info, input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const auto value = vyr::json::parse(input);
  vyr::json::Reader skipper(input);
  auto skipped = skipper.skip_value();
  if (skipped) skipped = skipper.finish();
  check(!value || skipped, "skipping refuses what reading accepts", input);
  if (!skipped) {
    check(ends_with_position(skipped.error().message), "skip message without position", input);
  }
  if (!value) {
    check(ends_with_position(value.error().message), "message without position", input);
  } else {
    const std::string written = vyr::json::write(*value);
    const auto again = vyr::json::parse(written);
    check(again.has_value(), "written text does not read back", input);
    check(vyr::json::write(*again) == written, "written text changes on a second round", input);
  }
  check_config(input, value, skipped.has_value());
  return 0;
}
