#include "jobs/progress_reporter.hpp"

#include <vector>

#include "python/interpreter.hpp"
#include "python/text.hpp"

namespace vyr::jobs {

ProgressCallback progress_reporter(const python::OptionalObject& callback) {
  if (!callback) return {};
  return [&callback](const std::string& message, std::uint8_t progress) {
    auto message_object = python::to_str(message);
    auto progress_object = python::to_python(std::int64_t{progress});
    if (!message_object || !progress_object) return;  // the arguments failed: nothing to call
    std::vector<python::Object> arguments;
    arguments.push_back(std::move(*message_object));
    arguments.push_back(std::move(*progress_object));
    python::call_dropping_exceptions(*callback, std::move(arguments));
  };
}

}  // namespace vyr::jobs
