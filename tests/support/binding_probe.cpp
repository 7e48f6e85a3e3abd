// A test-only module built from the product's binding layer: functions that abort on
// purpose, and one with three required parameters, so that the tests can watch the binding
// rules without touching the product's function table.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "python/function.hpp"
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

constexpr std::array kBindThreeParameters{"first"sv, "second"sv, "third"sv, "fourth"sv};
constexpr vyr::python::Signature kBindThree{"bind_three", kBindThreeParameters, 3};
constexpr std::array kAbortWithParameters{"message"sv};
constexpr vyr::python::Signature kAbortWith{"abort_with", kAbortWithParameters, 1};
constexpr vyr::python::Signature kAbortWithoutMessage{"abort_without_message", {}, 0};

std::array kFunctions{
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
