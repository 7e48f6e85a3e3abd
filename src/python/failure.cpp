#include "python/failure.hpp"

#include <cerrno>

#include "python/text.hpp"

namespace vyr::python {

PythonException PythonException::fetch() {
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  PythonException exception;
  if (type == nullptr) {
    exception.type_ = Object::borrow(PyExc_SystemError);
    exception.value_ =
        Object::steal(PyUnicode_FromString("attempted to fetch exception but none was set"));
    return exception;
  }
  exception.type_ = Object::steal(type);
  exception.value_ = Object::steal(value);
  exception.traceback_ = Object::steal(traceback);
  return exception;
}

PythonException PythonException::from_value(Object value) {
  PythonException exception;
  exception.type_ = Object::borrow(reinterpret_cast<PyObject*>(Py_TYPE(value.get())));
  exception.value_ = std::move(value);
  return exception;
}

void PythonException::restore() && {
  PyErr_Restore(type_.release(), value_.release(), traceback_.release());
}

void PythonException::normalize() {
  PyObject* type = type_.release();
  PyObject* value = value_.release();
  PyObject* traceback = traceback_.release();
  PyErr_NormalizeException(&type, &value, &traceback);
  type_ = Object::steal(type);
  value_ = Object::steal(value);
  traceback_ = Object::steal(traceback);
}

Object PythonException::value() {
  normalize();
  return value_.new_reference();
}

bool PythonException::is_instance_of(PyObject* type) {
  return PyErr_GivenExceptionMatches(type_.get(), type) != 0;
}

std::string PythonException::shown() {
  normalize();
  const std::string type_name = qualname(type_.get());
  Object text = Object::steal(PyObject_Str(value_.get()));
  if (!text) {
    PyErr_Clear();
    return type_name + ": <exception str() failed>";
  }
  return type_name + ": " + lossy_text_of(text.get());
}

namespace {

PyObject* exception_type(ExceptionClass exception_class) {
  switch (exception_class) {
    case ExceptionClass::RuntimeError:
      return PyExc_RuntimeError;
    case ExceptionClass::ValueError:
      return PyExc_ValueError;
    case ExceptionClass::OSError:
      return PyExc_OSError;
    case ExceptionClass::TypeError:
      return PyExc_TypeError;
    case ExceptionClass::ImportError:
      return PyExc_ImportError;
  }
  return PyExc_SystemError;
}

}  // namespace

void Failure::raise() && {
  if (auto* exception = std::get_if<PythonException>(&failure_)) {
    std::move(*exception).restore();
    return;
  }
  const auto& error = std::get<ErrorToRaise>(failure_);
  auto message = to_str(error.message);
  if (!message) {
    std::move(message.error()).raise();
    return;
  }
  PyErr_SetObject(exception_type(error.exception_class), message->get());
}

bool Failure::is_instance_of(PyObject* type) {
  if (auto* exception = std::get_if<PythonException>(&failure_)) {
    return exception->is_instance_of(type);
  }
  PyObject* own_type = exception_type(std::get<ErrorToRaise>(failure_).exception_class);
  return PyErr_GivenExceptionMatches(own_type, type) != 0;
}

bool Failure::is_type_error() {
  return is_instance_of(PyExc_TypeError);
}

Failure Failure::from_errno(int code) {
  errno = code;
  PyErr_SetFromErrno(PyExc_OSError);
  return from_python();
}

Failure Failure::with_type_error_prefix(std::string_view prefix) && {
  std::string message(prefix);
  auto* exception = std::get_if<PythonException>(&failure_);
  if (exception == nullptr) {
    message.append(std::get<ErrorToRaise>(failure_).message);
    return type_error(std::move(message));
  }
  Object replaced = exception->value();
  Object text = Object::steal(PyObject_Str(replaced.get()));
  if (!text) return from_python();
  message.append(lossy_text_of(text.get()));
  auto message_object = to_str(message);
  if (!message_object) return std::move(message_object.error());
  Object replacement =
      Object::steal(PyObject_CallFunctionObjArgs(PyExc_TypeError, message_object->get(), nullptr));
  if (!replacement) return from_python();
  // The replacement takes the place of the replaced error, so it inherits that error's cause
  // (none when it had none) rather than pointing at it.
  Object cause = Object::steal(PyException_GetCause(replaced.get()));
  PyException_SetCause(replacement.get(), cause.release());  // takes over the reference
  return PythonException::from_value(std::move(replacement));
}

std::string Failure::shown() {
  if (auto* exception = std::get_if<PythonException>(&failure_)) return exception->shown();
  const auto& error = std::get<ErrorToRaise>(failure_);
  return qualname(exception_type(error.exception_class)) + ": " + error.message;
}

}  // namespace vyr::python
