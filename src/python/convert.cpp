#include "python/convert.hpp"

#include "python/text.hpp"

namespace vyr::python {

Failure argument_failure(std::string_view parameter, Failure failure) {
  if (!failure.is_type_error()) return failure;
  std::string prefix = "argument '";
  prefix.append(parameter).append("': ");
  return std::move(failure).with_type_error_prefix(prefix);
}

PyResult<std::string> ArgumentConverter<std::string>::convert(std::string_view parameter,
                                                              PyObject* slot) {
  auto text = utf8_of_str(slot);
  if (!text) return failed(argument_failure(parameter, std::move(text.error())));
  return text;
}

PyResult<std::optional<std::string>> ArgumentConverter<std::optional<std::string>>::convert(
    std::string_view parameter, PyObject* slot) {
  if (slot == nullptr || slot == Py_None) return std::nullopt;
  return ArgumentConverter<std::string>::convert(parameter, slot);
}

PyResult<OptionalObject> ArgumentConverter<OptionalObject>::convert(std::string_view,
                                                                    PyObject* slot) {
  if (slot == nullptr || slot == Py_None) return std::nullopt;
  return Object::borrow(slot);
}

PyResult<std::int64_t> ArgumentConverter<std::int64_t>::convert(std::string_view parameter,
                                                                PyObject* slot) {
  static_assert(sizeof(long) == sizeof(std::int64_t));
  // PyLong_AsLong, not AsLongLong: callers see its OverflowError text ("... to C long").
  long value = 0;
  if (PyLong_Check(slot)) {
    value = PyLong_AsLong(slot);
  } else {
    Object index = Object::steal(PyNumber_Index(slot));
    if (!index) return failed(argument_failure(parameter, Failure::from_python()));
    value = PyLong_AsLong(index.get());
  }
  if (value == -1 && PyErr_Occurred() != nullptr) {
    return failed(argument_failure(parameter, Failure::from_python()));
  }
  return static_cast<std::int64_t>(value);
}

PyResult<Object> to_python(std::int64_t number) {
  Object object = Object::steal(PyLong_FromLongLong(number));
  if (!object) return python_failure();
  return object;
}

PyResult<Object> to_python(std::string_view text) {
  return to_str(text);
}

}  // namespace vyr::python
