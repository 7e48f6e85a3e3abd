// submit_and_poll: one method turned into a test-generation job, submitted to the service and
// followed to its end. Runs on the calling thread with the GIL held, except while the
// analyzers gather the context and while the service is waited for (see python_waits.hpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "python/convert.hpp"

namespace vyr::jobs {

// The example lookup's test directory when the configuration names none.
inline constexpr std::string_view DEFAULT_TEST_DIRECTORY = "tests";

// Configuration, source, syntax tree, context, examples, FastAPI description, interpreter
// version, machine description, payload, submission and polling, in this order; the first
// failure ends the call, so nothing is submitted unless every earlier step succeeded.
// Raises ValueError "Invalid config JSON: {e}", OSError "Failed to read file: {e}",
// ValueError "JSON parse error: {e}", RuntimeError with the submission's or the polling's
// error text, or the Python exception of a step that runs Python code, of a signal handler or
// of the callback that ends the polling (see poll_without_gil), unchanged.
python::PyResult<std::string> orchestrate(std::string file_path, std::string method_name,
                                          std::optional<std::string> class_name,
                                          std::string config_json, python::OptionalObject callback);

// submit_and_poll(file_path, method_name, class_name, config_json, callback=None): the job's
// result as JSON text.
python::PyResult<std::string> py_submit_and_poll(std::string file_path, std::string method_name,
                                                 std::optional<std::string> class_name,
                                                 std::string config_json,
                                                 python::OptionalObject callback);

}  // namespace vyr::jobs
