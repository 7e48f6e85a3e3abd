// Running an analyzer script: compile it, execute it as its module, call its
// run_analysis, and read the result back through `json.dumps` and our JSON reader.
#include <string>

#include "analyzers/analyzer.hpp"
#include "common/utf8.hpp"
#include "json/reader.hpp"
#include "python/gil.hpp"
#include "python/interpreter.hpp"
#include "python/text.hpp"

namespace vyr::analyzers {
namespace {

using python::Failure;
using python::Object;
using python::PyResult;

// An error naming the step that failed and the Python exception it met.
std::unexpected<Error> failed_step(std::string_view step, Failure& failure) {
  return fail(std::string(step) + failure.shown());
}

Result<Object> load_script_module(const EmbeddedScript& script) {
  const std::string file_name(script.file_name);
  auto code = python::compile_module_source(std::string(script.source), file_name);
  if (!code) return failed_step("Failed to load embedded analyzer: ", code.error());
  auto module = python::execute_as_module(std::string(script.module_name), *code, file_name);
  if (!module) return failed_step("Failed to load embedded analyzer: ", module.error());
  return std::move(*module);
}

PyResult<std::vector<Object>> analysis_arguments(std::string_view root, std::string_view file_path,
                                                 std::string_view method_name,
                                                 std::optional<std::string_view> class_name) {
  std::vector<Object> arguments;
  for (std::optional<std::string_view> text :
       {std::optional(root), std::optional(file_path), std::optional(method_name), class_name}) {
    if (!text) {
      arguments.push_back(python::none());
      continue;
    }
    auto str = python::to_str(*text);
    if (!str) return python::failed(std::move(str.error()));
    arguments.push_back(std::move(*str));
  }
  return arguments;
}

// `json.dumps(result)` with its default options.
PyResult<std::string> dumps(Object result) {
  auto json_module = python::import_module("json");
  if (!json_module) return python::failed(std::move(json_module.error()));
  auto function = python::get_attribute(*json_module, "dumps");
  if (!function) return python::failed(std::move(function.error()));
  std::vector<Object> arguments;
  arguments.push_back(std::move(result));
  auto text = python::call(*function, std::move(arguments));
  if (!text) return python::failed(std::move(text.error()));
  return python::utf8_of_str(text->get());
}

// Expects the GIL to be held.
Result<json::Value> run_script(const EmbeddedScript& script, std::string_view root,
                               std::string_view file_path, std::string_view method_name,
                               std::optional<std::string_view> class_name) {
  auto module = load_script_module(script);
  if (!module) return std::unexpected(std::move(module.error()));

  auto run_analysis = python::get_attribute(*module, "run_analysis");
  if (!run_analysis)
    return failed_step("Failed to get run_analysis function: ", run_analysis.error());

  auto arguments = analysis_arguments(root, file_path, method_name, class_name);
  if (!arguments) return failed_step("Failed to run analysis: ", arguments.error());
  auto result = python::call(*run_analysis, std::move(*arguments));
  if (!result) return failed_step("Failed to run analysis: ", result.error());

  auto text = dumps(std::move(*result));
  if (!text) return failed_step("", text.error());
  return json::parse(*text);
}

}  // namespace

Result<json::Value> run_embedded_analyzer(const EmbeddedScript& script, std::string_view root,
                                          std::string_view file_path, std::string_view method_name,
                                          std::optional<std::string_view> class_name) {
  const std::string root_text = utf8_lossy(root);
  const std::string file_path_text = utf8_lossy(file_path);
  return python::with_gil(
      [&] { return run_script(script, root_text, file_path_text, method_name, class_name); });
}

}  // namespace vyr::analyzers
