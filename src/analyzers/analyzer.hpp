// The analyzers of a method's context: each runs one embedded Python script.
#pragma once

#include <optional>
#include <string_view>

#include "common/error.hpp"
#include "json/value.hpp"

namespace vyr::analyzers {

// The constants of one analyzer: its key in the context object, and the script it runs
// as the module `module_name` from the file `file_name`.
struct EmbeddedScript {
  std::string_view key;
  std::string_view module_name;
  std::string_view file_name;
  std::string_view source;
};

// Runs `script` in the host interpreter and gives its result as a JSON value. Callable on
// any thread, holding the GIL or not.
Result<json::Value> run_embedded_analyzer(const EmbeddedScript& script, std::string_view root,
                                          std::string_view file_path, std::string_view method_name,
                                          std::optional<std::string_view> class_name);

// One analyzer; it holds nothing but a reference to its constants, so one value may serve
// several threads at once.
class Analyzer {
 public:
  explicit constexpr Analyzer(const EmbeddedScript& script) : script_(&script) {}

  std::string_view name() const { return script_->key; }

  Result<json::Value> analyze(std::string_view root, std::string_view file_path,
                              std::string_view method_name,
                              std::optional<std::string_view> class_name) const {
    return run_embedded_analyzer(*script_, root, file_path, method_name, class_name);
  }

 private:
  const EmbeddedScript* script_;
};

}  // namespace vyr::analyzers
