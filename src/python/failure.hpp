// Failures on their way to the Python boundary: either an exception that Python code raised,
// carried unchanged, or an error value that becomes a new exception of a given class.
#pragma once

#include <expected>
#include <string>
#include <variant>

#include "common/error.hpp"
#include "python/object.hpp"

namespace vyr::python {

// A raised exception taken out of the interpreter (the error indicator is left clear).
class PythonException {
 public:
  // Takes the pending exception; SystemError when none is set.
  static PythonException fetch();
  // An exception object that has not been raised yet.
  static PythonException from_value(Object value);

  // Sets it again as the pending exception: same object, type and traceback.
  void restore() &&;
  // "<type qualname>: <str(exception)>", invalid UTF-8 replaced by U+FFFD.
  std::string shown();
  // Whether the exception is an instance of `type` (a borrowed exception class).
  bool is_instance_of(PyObject* type);
  // The exception object itself (normalised).
  Object value();

 private:
  void normalize();

  Object type_;
  Object value_;
  Object traceback_;
};

enum class ExceptionClass { RuntimeError, ValueError, OSError, TypeError, ImportError };

struct ErrorToRaise {
  ExceptionClass exception_class;
  std::string message;
};

class Failure {
 public:
  Failure(PythonException exception) : failure_(std::move(exception)) {}
  Failure(ErrorToRaise error) : failure_(std::move(error)) {}

  static Failure from_python() { return PythonException::fetch(); }
  static Failure runtime_error(std::string message) {
    return ErrorToRaise{ExceptionClass::RuntimeError, std::move(message)};
  }
  static Failure value_error(std::string message) {
    return ErrorToRaise{ExceptionClass::ValueError, std::move(message)};
  }
  static Failure os_error(std::string message) {
    return ErrorToRaise{ExceptionClass::OSError, std::move(message)};
  }
  static Failure type_error(std::string message) {
    return ErrorToRaise{ExceptionClass::TypeError, std::move(message)};
  }
  // The OSError subclass the interpreter picks for the error number (FileNotFoundError for
  // ENOENT, ...), with errno and strerror set.
  static Failure from_errno(int code);

  // Makes this the interpreter's pending exception.
  void raise() &&;
  // Whether the exception is or would be an instance of `type` (a borrowed exception class).
  bool is_instance_of(PyObject* type);
  bool is_type_error();
  // A TypeError "<prefix><message>" in place of this TypeError, with the cause that this one has.
  Failure with_type_error_prefix(std::string_view prefix) &&;
  // The failure as the exception it is or would be: "<type qualname>: <str()>".
  std::string shown();

 private:
  std::variant<PythonException, ErrorToRaise> failure_;
};

template <class T>
using PyResult = std::expected<T, Failure>;

inline std::unexpected<Failure> failed(Failure failure) {
  return std::unexpected(std::move(failure));
}

// The pending Python exception as an unexpected result.
inline std::unexpected<Failure> python_failure() {
  return failed(Failure::from_python());
}

// A plain result at the Python boundary: its error becomes a new exception of
// `exception_class` carrying the error's message.
template <class T>
PyResult<T> raise_error_as(ExceptionClass exception_class, Result<T> result) {
  if (!result) return failed(ErrorToRaise{exception_class, std::move(result.error().message)});
  return std::move(*result);
}

}  // namespace vyr::python
