#include "analyzers/context_functions.hpp"

#include "analyzers/gather.hpp"
#include "analyzers/registry.hpp"
#include "json/writer.hpp"
#include "python/gil.hpp"

namespace vyr::analyzers {

python::PyResult<std::string> py_get_context(std::string file_path, std::string method_name,
                                             std::optional<std::string> class_name) {
  const std::string root = project_root_dir();
  json::Value context;
  {
    python::ReleasedGil released;
    context = gather_context(root, file_path, method_name, class_name);
  }
  return json::write(context);
}

python::PyResult<std::string> py_get_file_outline(std::string file_path) {
  // Runs on this thread, which holds the GIL: no pool involved.
  auto outline = file_outline_analyzer().analyze(project_root_dir(), file_path, "", std::nullopt);
  if (!outline) {
    return python::failed(
        python::Failure::runtime_error("Failed to analyze file: " + outline.error().message));
  }
  return json::write(*outline);
}

}  // namespace vyr::analyzers
