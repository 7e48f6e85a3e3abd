#include "jobs/json_dumps.hpp"

#include <vector>

#include "json/reader.hpp"
#include "python/interpreter.hpp"
#include "python/text.hpp"

namespace vyr::jobs {

python::PyResult<json::Value> dumped_json_value(const python::Object& json_module,
                                                python::Object value) {
  std::vector<python::Object> arguments;
  arguments.push_back(std::move(value));
  auto dumped = python::call_attribute(json_module, "dumps", std::move(arguments));
  if (!dumped) return python::failed(std::move(dumped.error()));
  auto text = python::utf8_of_str(dumped->get());
  if (!text) return python::failed(std::move(text.error()));
  auto parsed = json::parse(*text);
  if (!parsed) {
    return python::failed(
        python::Failure::value_error("JSON parse error: " + parsed.error().message));
  }
  return std::move(*parsed);
}

}  // namespace vyr::jobs
