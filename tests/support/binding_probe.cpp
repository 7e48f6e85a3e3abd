// A test-only module built from the product's binding layer: functions that abort on
// purpose, fail with error values, hand back a callback's exception, or take three required
// parameters, so that the tests can watch the binding rules without touching the product's
// function table.
#include <array>
#include <optional>
#include <string>
#include <string_view>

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

// Calls the callback for its side effects only: what it raises is dropped, unless it is
// PanicException.
PyResult<std::string> call_dropping(vyr::python::OptionalObject callback) {
  if (callback) vyr::python::call_dropping_exceptions(*callback, {});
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
  return {};
}

}  // namespace

PyMODINIT_FUNC PyInit_vyr_binding_probe() {
  return vyr::python::initialize_module_once(kDefinition, initialize);
}
