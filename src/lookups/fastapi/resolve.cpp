#include "lookups/fastapi/resolve.hpp"

#include <filesystem>
#include <string>
#include <system_error>

#include "common/join_path.hpp"
#include "common/utf8.hpp"
#include "lookups/fastapi/app_path.hpp"
#include "python/builtins.hpp"
#include "python/interpreter.hpp"
#include "python/text.hpp"

namespace vyr::lookups {
namespace {

using python::Object;
using python::PyResult;

// The working directory as the operating system reports it; no "." in its place.
PyResult<std::string> working_directory() {
  std::error_code error;
  const std::filesystem::path directory = std::filesystem::current_path(error);
  if (error) return python::failed(python::Failure::from_errno(error.value()));
  return directory.native();
}

// Appends the directory's text to sys.path unless it is there already.
PyResult<void> make_importable(const std::string& directory) {
  auto sys = python::import_module("sys");
  if (!sys) return python::failed(std::move(sys.error()));
  auto path = python::get_attribute(*sys, "path");
  if (!path) return python::failed(std::move(path.error()));
  if (!python::is_list(*path)) return python::failed(python::cannot_cast(path->get(), "list"));
  auto text = python::to_str(utf8_lossy(directory));
  if (!text) return python::failed(std::move(text.error()));
  auto present = python::contains(*path, *text);
  if (!present) return python::failed(std::move(present.error()));
  if (*present) return {};
  return python::list_append(*path, *text);
}

// The first value of the module's namespace, in insertion order, that passes the test.
PyResult<std::optional<Object>> scan_namespace(const Object& module) {
  // A module that replaced itself in sys.modules by another object has no namespace to scan.
  std::optional<Object> names = python::module_namespace(module);
  if (!names) return std::nullopt;
  python::DictWalk walk(*names);
  while (auto entry = walk.next()) {
    auto passes = is_fastapi_app(entry->second);
    if (!passes) return python::failed(std::move(passes.error()));
    if (*passes) return std::move(entry->second);
  }
  return std::nullopt;
}

}  // namespace

PyResult<bool> is_fastapi_app(const Object& object) {
  bool all_present = true;
  for (const std::string_view name : {"routes", "openapi", "add_route"}) {
    auto attribute = python::optional_attribute(object, name);
    if (!attribute) return python::failed(std::move(attribute.error()));
    all_present = all_present && attribute->has_value();
  }
  return all_present;
}

PyResult<std::optional<Object>> resolve_fastapi_app(std::string_view app_path) {
  const AppPath parts = split_app_path(app_path);
  auto directory = working_directory();
  if (!directory) return python::failed(std::move(directory.error()));
  if (!path_exists(join_path(*directory, parts.module_part))) return std::nullopt;
  if (auto importable = make_importable(*directory); !importable) {
    return python::failed(std::move(importable.error()));
  }

  // A failed import, whatever it raised, only means there is no application to describe.
  auto module = python::import_module(module_name_of(parts.module_part));
  if (!module) return std::nullopt;

  // A named attribute that cannot be read leaves the scan to find the application.
  if (auto named = python::get_attribute(
          *module, parts.attribute.value_or(std::string(DEFAULT_APP_ATTRIBUTE)));
      named) {
    auto passes = is_fastapi_app(*named);
    if (!passes) return python::failed(std::move(passes.error()));
    if (*passes) return std::move(*named);
  }
  return scan_namespace(*module);
}

}  // namespace vyr::lookups
