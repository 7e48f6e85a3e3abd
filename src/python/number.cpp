#include "python/number.hpp"

#include <limits>

namespace vyr::python {

PyResult<std::int32_t> int32_of(PyObject* object) {
  const long value = PyLong_AsLong(object);
  if (value == -1 && PyErr_Occurred() != nullptr) return python_failure();
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    PyErr_SetString(PyExc_OverflowError, "out of range integral type conversion attempted");
    return python_failure();
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace vyr::python
