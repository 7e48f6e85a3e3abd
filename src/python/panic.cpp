#include "python/panic.hpp"

#include "python/object.hpp"
#include "python/text.hpp"

namespace vyr::python {
namespace {

constexpr const char* kPanicDoc =
    "The native code of the module met a condition that cannot arise.\n\n"
    "Raised in place of a crash; like KeyboardInterrupt it derives from BaseException.";

// The class lives as long as the process; the GIL guards its creation.
PyObject* panic_exception_type() {
  static PyObject* type = nullptr;
  if (type == nullptr) {
    type = PyErr_NewExceptionWithDoc("pyo3_runtime.PanicException", kPanicDoc, PyExc_BaseException,
                                     nullptr);
  }
  return type;
}

}  // namespace

void raise_panic(const std::string& message) {
  PyObject* type = panic_exception_type();
  if (type == nullptr) return;  // its creation failed and left that exception pending
  auto text = to_str(message.empty() ? "native code aborted" : message);
  if (!text) {
    std::move(text.error()).raise();
    return;
  }
  PyErr_SetObject(type, text->get());
}

bool is_panic(PythonException& exception) {
  PyObject* type = panic_exception_type();
  if (type == nullptr) {
    PyErr_Clear();
    return false;
  }
  return exception.is_instance_of(type);
}

void resume_panic(PythonException exception) {
  Object value = exception.value();
  Object text = Object::steal(PyObject_Str(value.get()));
  std::string message;
  if (text) {
    message = lossy_text_of(text.get());
  } else {
    PyErr_Clear();
  }
  PySys_WriteStderr("--- a native abort came back through Python code; resuming it ---\n");
  PySys_WriteStderr("Python stack trace below:\n");
  std::move(exception).restore();
  PyErr_PrintEx(0);
  panic(message);
}

}  // namespace vyr::python
