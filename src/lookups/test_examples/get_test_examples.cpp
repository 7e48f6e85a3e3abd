#include "lookups/test_examples/get_test_examples.hpp"

#include "json/reader.hpp"
#include "lookups/test_examples/find_examples.hpp"
#include "lookups/test_examples/lookup_config.hpp"
#include "python/builtins.hpp"
#include "python/text.hpp"

namespace vyr::lookups {
namespace {

ExampleLookupConfig config_from_text(const std::string& config_json) {
  const auto value = json::parse(config_json);
  return value ? example_lookup_config_from_json(*value) : ExampleLookupConfig{};
}

python::PyResult<python::Object> example_dict(const TestExample& example) {
  auto dict = python::new_dict();
  if (!dict) return dict;
  for (const auto& [key, text] :
       {std::pair{"name", &example.name}, std::pair{"path", &example.path},
        std::pair{"content", &example.content}}) {
    auto value = python::to_str(*text);
    if (!value) return value;
    if (auto set = python::dict_set(*dict, key, *value); !set)
      return python::failed(std::move(set.error()));
  }
  return dict;
}

}  // namespace

python::PyResult<python::Object> py_get_test_examples(std::string config_json,
                                                      std::string project_root,
                                                      std::string file_path,
                                                      std::string method_name,
                                                      std::optional<std::string> class_name) {
  const auto examples = find_test_examples(config_from_text(config_json), project_root, file_path,
                                           method_name, class_name);
  if (!examples) return python::failed(python::Failure::value_error(examples.error().message));
  return python::list_of(*examples, example_dict);
}

}  // namespace vyr::lookups
