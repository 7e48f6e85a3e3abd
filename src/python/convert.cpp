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

PyResult<Object> to_python(std::string_view text) {
  return to_str(text);
}

}  // namespace vyr::python
