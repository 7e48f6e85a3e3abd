#include "jobs/python_waits.hpp"

#include <optional>
#include <vector>

#include "jobs/polling.hpp"
#include "python/text.hpp"

namespace vyr::jobs {

bool SignalWatch::should_stop() {
  return python::with_gil([&] {
    if (stop_) return true;
    auto handled = python::run_signal_handlers();
    if (!handled) stop_.emplace(std::move(handled.error()));
    return stop_.has_value();
  });
}

void SignalWatch::stop_with(python::Failure failure) {
  if (!stop_) stop_.emplace(std::move(failure));
}

namespace {

// What the Python side of one poll run brings to the loop: the callback, and the checks for
// a reason to stop. Each takes the GIL for itself.
class PythonSide {
 public:
  explicit PythonSide(const python::OptionalObject& callback) : callback_(callback) {}

  void report(const std::string& message, std::uint8_t progress) {
    python::with_gil([&] {
      auto message_object = python::to_str(message);
      auto progress_object = python::to_python(std::int64_t{progress});
      if (!message_object || !progress_object) return;  // the arguments failed: nothing to call
      std::vector<python::Object> arguments;
      arguments.push_back(std::move(*message_object));
      arguments.push_back(std::move(*progress_object));
      auto called = python::call_dropping_exceptions(*callback_, std::move(arguments));
      if (!called) watch_.stop_with(std::move(called.error()));
    });
  }

  bool should_stop() { return watch_.should_stop(); }

  // Why the run stopped early, if it did.
  std::optional<python::Failure> take_stop() { return watch_.take_stop(); }

 private:
  const python::OptionalObject& callback_;
  SignalWatch watch_;
};

}  // namespace

python::PyResult<std::string> poll_without_gil(std::string_view base_url, std::string_view api_key,
                                               std::int64_t job_id,
                                               const python::OptionalObject& callback) {
  PythonSide python_side(callback);
  ProgressCallback report;
  if (callback) {
    report = [&](const std::string& message, std::uint8_t progress) {
      python_side.report(message, progress);
    };
  }
  auto result = python::without_gil([&] {
    return poll_until_done(base_url, api_key, job_id, report,
                           [&] { return python_side.should_stop(); });
  });
  if (auto stop = python_side.take_stop()) return python::failed(std::move(*stop));
  return python::raise_error_as(python::ExceptionClass::RuntimeError, std::move(result));
}

}  // namespace vyr::jobs
