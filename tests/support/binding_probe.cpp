// A test-only module built from the product's binding layer: functions that abort on
// purpose, fail with error values, hand back a callback's exception, or take three required
// parameters, so that the tests can watch the binding rules without touching the product's
// function table; and the job steps that stand alone (the source file, its syntax tree, the
// interpreter version), so that the tests can call each step on its own; and the timed job
// steps of job_stage_probe.hpp for the benchmark.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "job_stage_probe.hpp"
#include "jobs/python_version.hpp"
#include "jobs/source_file.hpp"
#include "jobs/syntax_tree.hpp"
#include "json/writer.hpp"
#include "python/function.hpp"
#include "python/interpreter.hpp"
#include "python/module_builder.hpp"

namespace {

using namespace std::string_view_literals;
using vyr::python::PyResult;

PyResult<std::string> abort_with(std::string message) {
  vyr::python::panic(message);
}

PyResult<std::string> abort_without_message() {
  throw 42;
}

// Echoes what it was given, "-" for an absent last argument.
PyResult<std::string> bind_three(std::string first, std::string second, std::string third,
                                 std::optional<std::string> fourth) {
  return first + "," + second + "," + third + "," + fourth.value_or("-");
}

// Fails with an error value of the named class.
PyResult<std::string> fail_with(std::string exception_class, std::string message) {
  using vyr::python::Failure;
  if (exception_class == "RuntimeError")
    return vyr::python::failed(Failure::runtime_error(message));
  if (exception_class == "ValueError") return vyr::python::failed(Failure::value_error(message));
  if (exception_class == "OSError") return vyr::python::failed(Failure::os_error(message));
  vyr::python::panic("no such class: " + exception_class);
}

// Calls the callback, when there is one, and hands back what it raised.
PyResult<std::string> call_back(vyr::python::OptionalObject callback) {
  if (!callback) return "no callback";
  auto result = vyr::python::call(*callback, {});
  if (!result) return vyr::python::failed(std::move(result.error()));
  return "called";
}

PyResult<std::string> read_source_file(std::string file_path) {
  auto source = vyr::jobs::read_source_file(file_path);
  if (!source) return vyr::python::failed(vyr::python::Failure::os_error(source.error().message));
  return std::move(*source);
}

// The syntax tree as compact JSON text.
PyResult<std::string> parse_source_ast(std::string source) {
  auto tree = vyr::jobs::parse_source_ast(source);
  if (!tree) return vyr::python::failed(std::move(tree.error()));
  return vyr::json::write(*tree);
}

PyResult<std::string> host_python_version() {
  return vyr::jobs::host_python_version();
}

// Calls the callback for its side effects only: what it raises is dropped, unless it is
// PanicException, KeyboardInterrupt or SystemExit.
PyResult<std::string> call_dropping(vyr::python::OptionalObject callback) {
  if (!callback) return "survived";
  auto called = vyr::python::call_dropping_exceptions(*callback, {});
  if (!called) return vyr::python::failed(std::move(called.error()));
  return "survived";
}

constexpr std::array kFailWithParameters{"exception_class"sv, "message"sv};
constexpr vyr::python::Signature kFailWith{"fail_with", kFailWithParameters, 2};
constexpr std::array kCallBackParameters{"callback"sv};
constexpr vyr::python::Signature kCallBack{"call_back", kCallBackParameters, 0};
constexpr vyr::python::Signature kCallDropping{"call_dropping", kCallBackParameters, 0};
constexpr std::array kBindThreeParameters{"first"sv, "second"sv, "third"sv, "fourth"sv};
constexpr vyr::python::Signature kBindThree{"bind_three", kBindThreeParameters, 3};
constexpr std::array kAbortWithParameters{"message"sv};
constexpr vyr::python::Signature kAbortWith{"abort_with", kAbortWithParameters, 1};
constexpr vyr::python::Signature kAbortWithoutMessage{"abort_without_message", {}, 0};

constexpr std::array kFilePathParameter{"file_path"sv};
constexpr vyr::python::Signature kReadSourceFile{"read_source_file", kFilePathParameter, 1};
constexpr std::array kSourceParameter{"source"sv};
constexpr vyr::python::Signature kParseSourceAst{"parse_source_ast", kSourceParameter, 1};
constexpr vyr::python::Signature kHostPythonVersion{"host_python_version", {}, 0};

std::array kFunctions{
    vyr::python::method<kFailWith, fail_with>(
        "fail_with(exception_class, message)\n--\n\nFails with an error value."),
    vyr::python::method<kCallBack, call_back>(
        "call_back(callback=None)\n--\n\nCalls the callback."),
    vyr::python::method<kCallDropping, call_dropping>(
        "call_dropping(callback=None)\n--\n\nCalls the callback, dropping what it raises."),
    vyr::python::method<kBindThree, bind_three>(
        "bind_three(first, second, third, fourth=None)\n--\n\nJoins its arguments."),
    vyr::python::method<kAbortWith, abort_with>(
        "abort_with(message)\n--\n\nAborts with a message."),
    vyr::python::method<kAbortWithoutMessage, abort_without_message>(
        "abort_without_message()\n--\n\nAborts with something that is no exception."),
    vyr::python::method<kReadSourceFile, read_source_file>(
        "read_source_file(file_path)\n--\n\nThe file's whole UTF-8 text."),
    vyr::python::method<kParseSourceAst, parse_source_ast>(
        "parse_source_ast(source)\n--\n\nThe source's syntax tree as JSON text."),
    vyr::python::method<kHostPythonVersion, host_python_version>(
        "host_python_version()\n--\n\nThe interpreter's major.minor version."),
};

PyModuleDef kDefinition{PyModuleDef_HEAD_INIT,
                        "vyr_binding_probe",
                        nullptr,
                        0,
                        nullptr,
                        nullptr,
                        nullptr,
                        nullptr,
                        nullptr};

PyResult<void> initialize(PyObject* module) {
  for (PyMethodDef& function : kFunctions) {
    if (auto added = vyr::python::add_function(module, function); !added) return added;
  }
  for (PyMethodDef& function : job_stage_functions()) {
    if (auto added = vyr::python::add_function(module, function); !added) return added;
  }
  return {};
}

}  // namespace

PyMODINIT_FUNC PyInit_vyr_binding_probe() {
  return vyr::python::initialize_module_once(kDefinition, initialize);
}
