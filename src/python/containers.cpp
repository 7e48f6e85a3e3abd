#include "python/containers.hpp"

#include "python/text.hpp"

namespace vyr::python {

PyResult<Object> new_list() {
  Object list = Object::steal(PyList_New(0));
  if (!list) return python_failure();
  return list;
}

PyResult<void> list_append(const Object& list, Object item) {
  if (PyList_Append(list.get(), item.get()) != 0) return python_failure();
  return {};
}

PyResult<Object> new_dict() {
  Object dict = Object::steal(PyDict_New());
  if (!dict) return python_failure();
  return dict;
}

PyResult<void> dict_set(const Object& dict, std::string_view key, Object value) {
  auto key_object = to_str(key);
  if (!key_object) return failed(std::move(key_object.error()));
  if (PyDict_SetItem(dict.get(), key_object->get(), value.get()) != 0) return python_failure();
  return {};
}

PyResult<Object> to_int(std::uint64_t value) {
  Object number = Object::steal(PyLong_FromUnsignedLongLong(value));
  if (!number) return python_failure();
  return number;
}

}  // namespace vyr::python
