// Python int to C++ integers.
#pragma once

#include <cstdint>

#include "python/failure.hpp"

namespace vyr::python {

// An int (or an object with __index__) as a signed 32-bit integer. Anything else raises the
// interpreter's TypeError; a value outside the range raises OverflowError
// "out of range integral type conversion attempted".
PyResult<std::int32_t> int32_of(PyObject* object);

}  // namespace vyr::python
