#include "jobs/syntax_tree.hpp"

#include <array>
#include <vector>

#include "json/reader.hpp"
#include "python/interpreter.hpp"
#include "python/text.hpp"

namespace vyr::jobs {
namespace {

using python::Object;
using python::PyResult;

// The syntax tree as the text json.dumps writes, every Python object released on return.
PyResult<std::string> syntax_tree_text(const std::string& source) {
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
  const std::array<std::pair<const Object*, const char*>, 3> steps{
      {{&ast, "parse"}, {&ast2json, "ast2json"}, {&json, "dumps"}}};
  for (const auto& [module, function] : steps) {
    std::vector<Object> arguments;
    arguments.push_back(std::move(value));
    auto result = python::call_attribute(*module, function, std::move(arguments));
    if (!result) return python::failed(std::move(result.error()));
    value = std::move(*result);
  }
  return python::utf8_of_str(value.get());
}

}  // namespace

PyResult<json::Value> parse_source_ast(const std::string& source) {
  auto text = syntax_tree_text(source);
  if (!text) return python::failed(std::move(text.error()));
  auto tree = json::parse(*text);
  if (!tree) {
    return python::failed(
        python::Failure::value_error("JSON parse error: " + tree.error().message));
  }
  return std::move(*tree);
}

}  // namespace vyr::jobs
