#include "python/number.hpp"

#include <limits>

#include "python/object.hpp"

namespace vyr::python {

PyResult<std::int32_t> int32_of(PyObject* object) {
  // __index__ only: a float is refused on every version (3.8 and 3.9 would truncate it).
  Object index = Object::steal(PyNumber_Index(object));
  if (!index) return python_failure();
  const long value = PyLong_AsLong(index.get());
  if (value == -1 && PyErr_Occurred() != nullptr) return python_failure();
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    PyErr_SetString(PyExc_OverflowError, "out of range integral type conversion attempted");
    return python_failure();
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace vyr::python
