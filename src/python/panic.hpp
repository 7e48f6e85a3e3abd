// Aborts of native code: a broken invariant is thrown as an exception and reaches the
// Python caller as PanicException, which derives from BaseException so that a plain
// `except Exception` does not swallow it.
#pragma once

#include <stdexcept>
#include <string>

#include "python/failure.hpp"

namespace vyr::python {

// A condition that cannot arise unless the module itself is broken.
class Panic : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

[[noreturn]] inline void panic(const std::string& message) {
  throw Panic(message);
}

// Sets PanicException (created on first use) with the given message as the pending exception.
void raise_panic(const std::string& message);

// Whether `exception` is a PanicException, i.e. an abort of native code on its way through
// Python code.
bool is_panic(PythonException& exception);

// Resumes the abort that a PanicException stands for: writes a notice and its Python
// traceback to standard error, then throws Panic with its message, so that the caller's
// boundary raises PanicException again.
[[noreturn]] void resume_panic(PythonException exception);

}  // namespace vyr::python
