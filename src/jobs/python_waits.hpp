// The service's waits as the Python functions run them: without the GIL, so that other Python
// threads run meanwhile, and ended by the exception of a signal handler (Ctrl-C) that the
// interpreter runs as soon as the wait is over.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/error.hpp"
#include "http/http_client.hpp"
#include "python/convert.hpp"
#include "python/gil.hpp"
#include "python/interpreter.hpp"

namespace vyr::jobs {

// The stop check of a wait without the GIL: takes the GIL to run the signal handlers, and
// keeps the exception of one that raised (Ctrl-C's KeyboardInterrupt) as the reason to stop.
class SignalWatch {
 public:
  // True once there is a reason to stop; takes the GIL.
  bool should_stop();
  // Keeps `failure` as the reason to stop, unless there is one already.
  void stop_with(python::Failure failure);
  // Why the wait should stop, if it should.
  std::optional<python::Failure> take_stop() { return std::move(stop_); }

 private:
  std::optional<python::Failure> stop_;
};

// Runs `send(stop)`, a service operation that touches no Python, with the GIL released and
// `stop` watching for signals; its error becomes RuntimeError, unless a signal handler raised
// meanwhile, whose exception is raised instead.
template <class Send>
auto send_without_gil(Send&& send)
    -> python::PyResult<typename decltype(send(http::StopCheck{}))::value_type> {
  SignalWatch watch;
  const http::StopCheck stop = [&] { return watch.should_stop(); };
  auto result = python::without_gil([&] { return std::forward<Send>(send)(stop); });
  if (auto reason = watch.take_stop()) return python::failed(std::move(*reason));
  if (auto handled = python::run_signal_handlers(); !handled) {
    return python::failed(std::move(handled.error()));
  }
  return python::raise_error_as(python::ExceptionClass::RuntimeError, std::move(result));
}

// poll_until_done against the service with the GIL released, taken only to call the callback
// with (message, progress) and to run the signal handlers during and after each request and
// each pause.
// The callback's exceptions are dropped (see call_dropping_exceptions); a KeyboardInterrupt or
// SystemExit from it, or the exception of a signal handler, ends the run and is raised as it
// is. The loop's errors become RuntimeError.
python::PyResult<std::string> poll_without_gil(std::string_view base_url, std::string_view api_key,
                                               std::int64_t job_id,
                                               const python::OptionalObject& callback);

}  // namespace vyr::jobs
