#include "python/convert.hpp"

#include "python/text.hpp"

namespace vyr::python {

PyResult<std::string> ArgumentConverter<std::string>::convert(std::string_view parameter,
                                                              PyObject* slot) {
  if (!PyUnicode_Check(slot)) {
    return failed(Failure::type_error("argument '" + std::string(parameter) + "': '" +
                                      type_qualname(slot) + "' object cannot be cast as 'str'"));
  }
  return utf8_of(slot);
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

PyResult<Object> to_python(std::string_view text) { return to_str(text); }

}  // namespace vyr::python
