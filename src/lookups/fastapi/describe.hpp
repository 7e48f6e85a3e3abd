// The description of a FastAPI application as a Python dict: routes, schemas, app info,
// middleware, dependencies and exception handlers, holding the application's own objects.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "python/failure.hpp"

namespace vyr::lookups {

// The route attributes copied into each route's description, in this order.
inline constexpr std::array<std::string_view, 19> ROUTE_ATTRIBUTES{
    "__class__",
    "__dict__",
    "path",
    "methods",
    "name",
    "summary",
    "description",
    "endpoint",
    "tags",
    "app",
    "host",
    "port",
    "path_regex",
    "param_convertors",
    "dependencies",
    "responses",
    "callbacks",
    "redirect_slashes",
    "include_in_schema",
};

// {"success": True, "app_path", "routes", "schemas", "app_info", "middleware", "dependencies",
// "exception_handlers"}, a section left out when building it failed; or {"success": False,
// "error"} when no application is found. The failure is an exception to pass on unchanged.
// Also the body of the Python function load_fastapi_routes(app_path).
python::PyResult<python::Object> collect_fastapi_routes(const std::string& app_path);

}  // namespace vyr::lookups
