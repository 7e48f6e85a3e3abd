// The service's waits as the Python functions run them: without the GIL, so that other Python
// threads run meanwhile, and ended by the exception of a signal handler (Ctrl-C) that the
// interpreter runs as soon as the wait is over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "common/error.hpp"
#include "python/convert.hpp"
#include "python/gil.hpp"
#include "python/interpreter.hpp"

namespace vyr::jobs {

// Runs `send`, a service operation that touches no Python, with the GIL released; its error
// becomes RuntimeError, unless a signal handler raised meanwhile.
template <class Send>
auto send_without_gil(Send&& send) -> python::PyResult<typename decltype(send())::value_type> {
  auto result = python::without_gil(std::forward<Send>(send));
  if (auto handled = python::run_signal_handlers(); !handled) {
    return python::failed(std::move(handled.error()));
  }
  return python::raise_error_as(python::ExceptionClass::RuntimeError, std::move(result));
}

// poll_until_done against the service with the GIL released, taken only to call the callback
// with (message, progress) and to run the signal handlers after each request and each pause.
// The callback's exceptions are dropped (see call_dropping_exceptions); a KeyboardInterrupt or
// SystemExit from it, or the exception of a signal handler, ends the run and is raised as it
// is. The loop's errors become RuntimeError.
python::PyResult<std::string> poll_without_gil(std::string_view base_url, std::string_view api_key,
                                               std::int64_t job_id,
                                               const python::OptionalObject& callback);

}  // namespace vyr::jobs
