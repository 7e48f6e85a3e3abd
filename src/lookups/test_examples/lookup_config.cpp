#include "lookups/test_examples/lookup_config.hpp"

namespace vyr::lookups {
namespace {

const json::Value* member(const json::Value& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::optional<ConfiguredTestExample> configured_example(const json::Value& element) {
  if (!element.is_object()) return std::nullopt;
  const json::Value* name = member(element, "name");
  const json::Value* path = member(element, "path");
  if (name == nullptr || !name->is_string() || path == nullptr || !path->is_string()) {
    return std::nullopt;
  }
  return ConfiguredTestExample{name->get<std::string>(), path->get<std::string>()};
}

}  // namespace

ExampleLookupConfig example_lookup_config_from_json(const json::Value& value) {
  ExampleLookupConfig config;
  if (!value.is_object()) return config;
  if (const json::Value* directory = member(value, "test_directory");
      directory != nullptr && directory->is_string()) {
    config.test_directory = directory->get<std::string>();
  }
  if (const json::Value* examples = member(value, "test_examples");
      examples != nullptr && examples->is_array()) {
    for (const json::Value& element : *examples) {
      if (auto example = configured_example(element)) {
        config.test_examples.push_back(std::move(*example));
      }
    }
  }
  return config;
}

}  // namespace vyr::lookups
