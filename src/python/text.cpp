#include "python/text.hpp"

#include "common/utf8.hpp"

namespace vyr::python {

PyResult<Object> to_str(std::string_view utf8) {
  Object str = Object::steal(
      PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), "replace"));
  if (!str) return python_failure();
  return str;
}

namespace {

// The str's UTF-8 bytes as a bytes object, encoded with the given error handler.
Object encoded(PyObject* str, const char* errors) {
  return Object::steal(PyUnicode_AsEncodedString(str, "utf-8", errors));
}

std::string bytes_text(const Object& bytes) {
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(bytes.get(), &data, &size) != 0) return {};
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

PyResult<std::string> utf8_of(PyObject* str) {
  Object bytes = Object::steal(PyUnicode_AsUTF8String(str));
  if (!bytes) return python_failure();
  return bytes_text(bytes);
}

std::string lossy_text_of(PyObject* str) {
  // Surrogates pass as their three-byte forms, which the lossy decoding then replaces.
  Object bytes = encoded(str, "surrogatepass");
  if (!bytes) {
    PyErr_Clear();
    return "\xEF\xBF\xBD";
  }
  return utf8_lossy(bytes_text(bytes));
}

std::string qualname(PyObject* type) {
  Object name = Object::steal(PyObject_GetAttrString(type, "__qualname__"));
  if (!name || !PyUnicode_Check(name.get())) {
    PyErr_Clear();
    return "?";
  }
  return lossy_text_of(name.get());
}

std::string type_qualname(PyObject* object) {
  return qualname(reinterpret_cast<PyObject*>(Py_TYPE(object)));
}

Failure cannot_cast(PyObject* object, std::string_view target) {
  std::string message(1, '\'');
  message.append(type_qualname(object)).append("' object cannot be cast as '");
  message.append(target).push_back('\'');
  return Failure::type_error(std::move(message));
}

PyResult<std::string> utf8_of_str(PyObject* object) {
  if (!PyUnicode_Check(object)) return failed(cannot_cast(object, "str"));
  return utf8_of(object);
}

}  // namespace vyr::python
