#include "python/data_kinds.hpp"

namespace vyr::python {
namespace {

// The items of a list, which must be one.
std::vector<Object> list_items(const Object& list) {
  std::vector<Object> items;
  for (Py_ssize_t i = 0; i < PyList_Size(list.get()); ++i) {
    items.push_back(Object::borrow(PyList_GetItem(list.get(), i)));
  }
  return items;
}

PyResult<Object> list_from(const Object& iterable) {
  Object list = Object::steal(PySequence_List(iterable.get()));
  if (!list) return python_failure();
  return list;
}

}  // namespace

bool is_int(const Object& object) {
  return PyLong_Check(object.get());
}

bool is_float(const Object& object) {
  return PyFloat_Check(object.get());
}

bool is_tuple(const Object& object) {
  return PyTuple_Check(object.get());
}

bool is_set(const Object& object) {
  return PyAnySet_Check(object.get());
}

bool is_none(const Object& object) {
  return object.get() == Py_None;
}

bool is_callable(const Object& object) {
  return PyCallable_Check(object.get()) == 1;
}

std::vector<Object> sequence_items(const Object& list_or_tuple) {
  if (PyList_Check(list_or_tuple.get())) return list_items(list_or_tuple);
  std::vector<Object> items;
  for (Py_ssize_t i = 0; i < PyTuple_Size(list_or_tuple.get()); ++i) {
    items.push_back(Object::borrow(PyTuple_GetItem(list_or_tuple.get(), i)));
  }
  return items;
}

PyResult<std::vector<std::pair<Object, Object>>> mapping_items(const Object& mapping) {
  Object items = Object::steal(PyMapping_Items(mapping.get()));
  if (!items) return python_failure();
  std::vector<std::pair<Object, Object>> pairs;
  for (const Object& item : list_items(items)) {
    if (!PyTuple_Check(item.get()) || PyTuple_Size(item.get()) != 2) {
      return failed(Failure::value_error("items must return 2-tuples"));
    }
    pairs.emplace_back(Object::borrow(PyTuple_GetItem(item.get(), 0)),
                       Object::borrow(PyTuple_GetItem(item.get(), 1)));
  }
  return pairs;
}

PyResult<std::vector<Object>> items_of(const Object& iterable) {
  auto list = list_from(iterable);
  if (!list) return failed(std::move(list.error()));
  return list_items(*list);
}

PyResult<std::vector<Object>> sorted_items_of(const Object& iterable) {
  auto list = list_from(iterable);
  if (!list) return failed(std::move(list.error()));
  if (PyList_Sort(list->get()) != 0) return python_failure();
  return list_items(*list);
}

}  // namespace vyr::python
