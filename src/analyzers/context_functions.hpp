// The Python functions of the context subsystem.
#pragma once

#include <optional>
#include <string>

#include "python/failure.hpp"

namespace vyr::analyzers {

// get_context(file_path, method_name, class_name=None): the context object as JSON text.
python::PyResult<std::string> py_get_context(std::string file_path, std::string method_name,
                                             std::optional<std::string> class_name);

// get_file_outline(file_path): the file's classes and functions as JSON text.
python::PyResult<std::string> py_get_file_outline(std::string file_path);

}  // namespace vyr::analyzers
