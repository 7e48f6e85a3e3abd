#include "python/interpreter.hpp"

#include "python/panic.hpp"
#include "python/text.hpp"

namespace vyr::python {

PyResult<Object> import_module(const std::string& name) {
  auto name_object = to_str(name);
  if (!name_object) return failed(std::move(name_object.error()));
  Object module = Object::steal(PyImport_Import(name_object->get()));
  if (!module) return python_failure();
  return module;
}

PyResult<Object> get_attribute(const Object& object, std::string_view name) {
  auto name_object = to_str(name);
  if (!name_object) return failed(std::move(name_object.error()));
  Object attribute = Object::steal(PyObject_GetAttr(object.get(), name_object->get()));
  if (!attribute) return python_failure();
  return attribute;
}

PyResult<std::optional<Object>> optional_attribute(const Object& object, std::string_view name) {
  auto attribute = get_attribute(object, name);
  if (attribute) return std::move(*attribute);
  if (attribute.error().is_instance_of(PyExc_AttributeError)) return std::nullopt;
  return failed(std::move(attribute.error()));
}

PyResult<Object> str_of(const Object& object) {
  Object text = Object::steal(PyObject_Str(object.get()));
  if (!text) return python_failure();
  return text;
}

PyResult<Object> repr_of(const Object& object) {
  Object text = Object::steal(PyObject_Repr(object.get()));
  if (!text) return python_failure();
  return text;
}

Object type_of(const Object& object) {
  return Object::borrow(reinterpret_cast<PyObject*>(Py_TYPE(object.get())));
}

std::optional<Object> module_namespace(const Object& module) {
  if (!PyModule_Check(module.get())) return std::nullopt;
  return Object::borrow(PyModule_GetDict(module.get()));
}

PyResult<Object> call(const Object& callable, std::vector<Object> arguments) {
  Object tuple = Object::steal(PyTuple_New(static_cast<Py_ssize_t>(arguments.size())));
  if (!tuple) return python_failure();
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // PyTuple_SetItem takes over the reference.
    PyTuple_SetItem(tuple.get(), static_cast<Py_ssize_t>(i), arguments[i].release());
  }
  Object result = Object::steal(PyObject_CallObject(callable.get(), tuple.get()));
  if (!result) return python_failure();
  return result;
}

PyResult<Object> call_attribute(const Object& object, const std::string& name,
                                std::vector<Object> arguments) {
  auto function = get_attribute(object, name);
  if (!function) return failed(std::move(function.error()));
  return call(*function, std::move(arguments));
}

PyResult<void> call_dropping_exceptions(const Object& callable, std::vector<Object> arguments) {
  auto result = call(callable, std::move(arguments));
  if (result) return {};
  std::move(result.error()).raise();
  PythonException exception = PythonException::fetch();
  if (is_panic(exception)) resume_panic(std::move(exception));
  if (exception.is_instance_of(PyExc_KeyboardInterrupt) ||
      exception.is_instance_of(PyExc_SystemExit)) {
    return failed(std::move(exception));
  }
  return {};
}

PyResult<void> run_signal_handlers() {
  if (PyErr_CheckSignals() != 0) return python_failure();
  return {};
}

PyResult<Object> compile_module_source(const std::string& source, const std::string& file_name) {
  Object code = Object::steal(Py_CompileString(source.c_str(), file_name.c_str(), Py_file_input));
  if (!code) return python_failure();
  return code;
}

PyResult<Object> execute_as_module(const std::string& module_name, const Object& code,
                                   const std::string& file_name) {
  Object module =
      Object::steal(PyImport_ExecCodeModuleEx(module_name.c_str(), code.get(), file_name.c_str()));
  if (!module) return python_failure();
  if (!PyModule_Check(module.get())) {
    return failed(cannot_cast(module.get(), "module"));
  }
  return module;
}

Object none() {
  return Object::borrow(Py_None);
}

bool interpreter_is_finalizing() {
  PyObject* is_finalizing =
      PySys_GetObject("is_finalizing");  // borrowed; no exception when missing
  if (is_finalizing == nullptr) return true;
  auto answer = call(Object::borrow(is_finalizing), {});
  if (!answer) return true;
  return PyObject_IsTrue(answer->get()) != 0;
}

}  // namespace vyr::python
