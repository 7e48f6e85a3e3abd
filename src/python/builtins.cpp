#include "python/builtins.hpp"

#include "python/panic.hpp"
#include "python/text.hpp"

namespace vyr::python {

PyResult<Object> new_dict() {
  Object dict = Object::steal(PyDict_New());
  if (!dict) return python_failure();
  return dict;
}

PyResult<Object> new_list() {
  Object list = Object::steal(PyList_New(0));
  if (!list) return python_failure();
  return list;
}

Object new_bool(bool value) {
  return Object::steal(PyBool_FromLong(value ? 1 : 0));
}

bool is_dict(const Object& object) {
  return PyDict_Check(object.get());
}

bool is_list(const Object& object) {
  return PyList_Check(object.get());
}

bool is_str(const Object& object) {
  return PyUnicode_Check(object.get());
}

PyResult<void> dict_set(const Object& dict, const Object& key, const Object& value) {
  if (PyDict_SetItem(dict.get(), key.get(), value.get()) != 0) return python_failure();
  return {};
}

PyResult<void> dict_set(const Object& dict, std::string_view key, const Object& value) {
  auto key_object = to_str(key);
  if (!key_object) return failed(std::move(key_object.error()));
  return dict_set(dict, *key_object, value);
}

PyResult<std::optional<Object>> dict_lookup(const Object& dict, std::string_view key) {
  auto key_object = to_str(key);
  if (!key_object) return failed(std::move(key_object.error()));
  PyObject* value = PyDict_GetItemWithError(dict.get(), key_object->get());
  if (value == nullptr) {
    if (PyErr_Occurred() != nullptr) return python_failure();
    return std::nullopt;
  }
  return Object::borrow(value);
}

PyResult<bool> contains(const Object& container, const Object& item) {
  const int found = PySequence_Contains(container.get(), item.get());
  if (found < 0) return python_failure();
  return found == 1;
}

PyResult<void> list_append(const Object& list, const Object& item) {
  if (PyList_Append(list.get(), item.get()) != 0) return python_failure();
  return {};
}

std::size_t list_length(const Object& list) {
  return static_cast<std::size_t>(PyList_Size(list.get()));
}

Object list_item(const Object& list, std::size_t index) {
  return Object::borrow(PyList_GetItem(list.get(), static_cast<Py_ssize_t>(index)));
}

DictWalk::DictWalk(const Object& dict)
    : dict_(dict.new_reference()), size_(PyDict_Size(dict.get())), remaining_(size_) {}

std::optional<std::pair<Object, Object>> DictWalk::next() {
  if (PyDict_Size(dict_.get()) != size_) panic("dictionary changed size during iteration");
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  if (!PyDict_Next(dict_.get(), &position_, &key, &value)) return std::nullopt;
  // Not read on: the entry may be a new one, or one already seen.
  if (remaining_ == 0) panic("dictionary keys changed during iteration");
  --remaining_;
  return std::pair{Object::borrow(key), Object::borrow(value)};
}

}  // namespace vyr::python
