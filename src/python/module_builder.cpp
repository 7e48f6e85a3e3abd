#include "python/module_builder.hpp"

#include <mutex>
#include <string>

#include "python/gil.hpp"
#include "python/text.hpp"

namespace vyr::python {
namespace {

PyResult<Object> all_list(PyObject* module) {
  Object all = Object::steal(PyObject_GetAttrString(module, "__all__"));
  if (!all) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return python_failure();
    PyErr_Clear();
    all = Object::steal(PyList_New(0));
    if (!all || PyObject_SetAttrString(module, "__all__", all.get()) != 0) {
      return python_failure();
    }
  }
  if (!PyList_Check(all.get())) {
    return failed(cannot_cast(all.get(), "list"));
  }
  return all;
}

}  // namespace

PyResult<void> add_attribute(PyObject* module, std::string_view name, Object value) {
  auto all = all_list(module);
  if (!all) return failed(std::move(all.error()));
  auto name_object = to_str(name);
  if (!name_object) return failed(std::move(name_object.error()));
  if (PyList_Append(all->get(), name_object->get()) != 0) return python_failure();
  if (PyObject_SetAttr(module, name_object->get(), value.get()) != 0) return python_failure();
  return {};
}

PyResult<void> add_function(PyObject* module, PyMethodDef& method) {
  Object module_name = Object::steal(PyModule_GetNameObject(module));
  if (!module_name) return python_failure();
  Object function = Object::steal(PyCFunction_NewEx(&method, module, module_name.get()));
  if (!function) return python_failure();
  Object name = Object::steal(PyObject_GetAttrString(function.get(), "__name__"));
  if (!name) return python_failure();
  auto text = utf8_of_str(name.get());
  if (!text) return failed(std::move(text.error()));
  return add_attribute(module, *text, std::move(function));
}

namespace {

// The module cell: empty until the first initialisation completes, then holds the module
// for the rest of the process. The mutex serialises initialisations; it is only waited for
// with the GIL released, so a thread holding it can always take the GIL.
struct ModuleCell {
  std::mutex initializing;
  PyObject* module = nullptr;  // owned for the rest of the process once set
};

ModuleCell& module_cell() {
  static ModuleCell cell;
  return cell;
}

PyObject* raise_second_initialization() {
  PyErr_SetString(PyExc_ImportError,
                  "native modules built for CPython 3.8 or older may only be initialized once "
                  "per interpreter process");
  return nullptr;
}

}  // namespace

PyObject* initialize_module_once(PyModuleDef& definition, ModuleInitializer initialize) {
  ModuleCell& cell = module_cell();
  // The cell is only written with the mutex and the GIL held, and we hold the GIL.
  if (cell.module != nullptr) return raise_second_initialization();

  std::unique_lock<std::mutex> lock(cell.initializing, std::defer_lock);
  {
    ReleasedGil released;
    lock.lock();
  }
  if (cell.module != nullptr) return Object::borrow(cell.module).release();

  Object module = Object::steal(PyModule_Create2(&definition, PYTHON_ABI_VERSION));
  if (!module) {
    std::move(Failure::from_python()).raise();
    return nullptr;
  }
  auto initialized = initialize(module.get());
  if (!initialized) {
    std::move(initialized.error()).raise();
    return nullptr;
  }
  cell.module = module.new_reference().release();
  return module.release();
}

}  // namespace vyr::python
