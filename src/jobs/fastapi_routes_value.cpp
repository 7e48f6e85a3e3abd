#include "jobs/fastapi_routes_value.hpp"

#include "jobs/json_dumps.hpp"
#include "jobs/json_safe.hpp"
#include "lookups/fastapi/describe.hpp"
#include "python/interpreter.hpp"

namespace vyr::jobs {

python::PyResult<std::optional<json::Value>> fastapi_routes_value(const Config& config) {
  if (config.framework != "fastapi" || config.fastapi_app_path.value_or("").empty()) {
    return std::nullopt;
  }
  auto description = lookups::collect_fastapi_routes(*config.fastapi_app_path);
  if (!description) return python::failed(std::move(description.error()));
  auto safe_description = json_safe(*description);
  if (!safe_description) return python::failed(std::move(safe_description.error()));
  auto json_module = python::import_module("json");
  if (!json_module) return python::failed(std::move(json_module.error()));
  auto value = dumped_json_value(*json_module, std::move(*safe_description));
  if (!value) return python::failed(std::move(value.error()));

  if (!value->is_object()) return std::nullopt;
  const auto success = value->find("success");
  if (success == value->end() || !success->is_boolean() || !success->get<bool>()) {
    return std::nullopt;
  }
  return std::move(*value);
}

}  // namespace vyr::jobs
