// An owned reference to a Python object. The only type that changes reference counts;
// use it wherever the GIL is held. A thread that the finalizing interpreter is ending has
// lost the GIL, so its references are dropped without being released.
#pragma once

#include <utility>

#include "python/gil.hpp"
#include "python/python.hpp"

namespace vyr::python {

class Object {
 public:
  Object() = default;
  // Takes over a new reference (the result of most C API calls); null stays null.
  static Object steal(PyObject* reference) { return Object(reference); }
  // Adds a reference of its own to an object that someone else owns.
  static Object borrow(PyObject* reference) {
    Py_XINCREF(reference);
    return Object(reference);
  }

  Object(Object&& other) noexcept : reference_(std::exchange(other.reference_, nullptr)) {}
  Object& operator=(Object&& other) noexcept {
    if (this != &other) {
      reset();
      reference_ = std::exchange(other.reference_, nullptr);
    }
    return *this;
  }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object() { reset(); }

  PyObject* get() const { return reference_; }
  explicit operator bool() const { return reference_ != nullptr; }
  // Hands the reference to the caller (for returning it to the interpreter).
  PyObject* release() { return std::exchange(reference_, nullptr); }
  Object new_reference() const { return borrow(reference_); }

 private:
  explicit Object(PyObject* reference) : reference_(reference) {}
  void reset() {
    PyObject* reference = std::exchange(reference_, nullptr);
    if (reference != nullptr && this_thread_holds_gil()) Py_DECREF(reference);
  }

  PyObject* reference_ = nullptr;
};

}  // namespace vyr::python
