// Finding the FastAPI application of the user's project in the host interpreter.
// Runs on the calling thread with the GIL held; importing the module runs the project's code.
#pragma once

#include <optional>
#include <string_view>

#include "python/failure.hpp"

namespace vyr::lookups {

// Whether `object` has the attributes routes, openapi and add_route (all three are always
// read). AttributeError counts as absent; any other exception is the failure.
python::PyResult<bool> is_fastapi_app(const python::Object& object);

// The application that `app_path` ("api/main.py:app") names: the attribute it names (or "app")
// when that passes is_fastapi_app, else the first value of the module's namespace that does.
// No value when nothing exists at the path, the import fails, or no value passes; the failure
// is an exception to pass on (working directory, sys.path, a probe raising).
// Leaves the working directory at the end of sys.path and the module in sys.modules.
python::PyResult<std::optional<python::Object>> resolve_fastapi_app(std::string_view app_path);

}  // namespace vyr::lookups
