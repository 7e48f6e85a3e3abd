#include "jobs/syntax_tree.hpp"

#include <array>
#include <vector>

#include "jobs/json_dumps.hpp"
#include "python/interpreter.hpp"
#include "python/text.hpp"

namespace vyr::jobs {

using python::Object;
using python::PyResult;

// Every Python object of the step is released on return; only the JSON value stays.
PyResult<json::Value> parse_source_ast(const std::string& source) {
  std::array<Object, 3> modules;
  const std::array<const char*, 3> names{"ast", "ast2json", "json"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto module = python::import_module(names[i]);
    if (!module) return python::failed(std::move(module.error()));
    modules[i] = std::move(*module);
  }
  const auto& [ast, ast2json, json] = modules;

  auto source_object = python::to_str(source);
  if (!source_object) return python::failed(std::move(source_object.error()));
  Object value = std::move(*source_object);
  const std::array<std::pair<const Object*, const char*>, 2> steps{
      {{&ast, "parse"}, {&ast2json, "ast2json"}}};
  for (const auto& [module, function] : steps) {
    std::vector<Object> arguments;
    arguments.push_back(std::move(value));
    auto result = python::call_attribute(*module, function, std::move(arguments));
    if (!result) return python::failed(std::move(result.error()));
    value = std::move(*result);
  }
  return dumped_json_value(json, std::move(value));
}

}  // namespace vyr::jobs
