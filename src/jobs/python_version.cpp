#include "jobs/python_version.hpp"

#include "python/interpreter.hpp"
#include "python/number.hpp"

namespace vyr::jobs {

python::PyResult<std::string> host_python_version() {
  auto sys = python::import_module("sys");
  if (!sys) return python::failed(std::move(sys.error()));
  auto version_info = python::get_attribute(*sys, "version_info");
  if (!version_info) return python::failed(std::move(version_info.error()));
  std::string text;
  for (const char* part : {"major", "minor"}) {
    auto number = python::get_attribute(*version_info, part);
    if (!number) return python::failed(std::move(number.error()));
    auto value = python::int32_of(number->get());
    if (!value) return python::failed(std::move(value.error()));
    if (!text.empty()) text.push_back('.');
    text.append(std::to_string(*value));
  }
  return text;
}

}  // namespace vyr::jobs
