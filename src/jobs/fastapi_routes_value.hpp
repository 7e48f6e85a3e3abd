// The FastAPI description that a job carries, when the project says it uses FastAPI.
// Needs the GIL.
#pragma once

#include <optional>

#include "jobs/config.hpp"
#include "json/value.hpp"
#include "python/failure.hpp"

namespace vyr::jobs {

// Looked up only when `framework` is exactly "fastapi" and `fastapi_app_path` is present and
// not empty; the description, made fit for json.dumps (json_safe), goes through json.dumps and
// is kept only when it is an object whose "success" is JSON true. The exceptions of the lookup
// and of json.dumps (a description that holds itself) pass through unchanged.
python::PyResult<std::optional<json::Value>> fastapi_routes_value(const Config& config);

}  // namespace vyr::jobs
