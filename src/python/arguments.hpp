// Binding a call's positional and keyword arguments to a function's parameters.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "python/failure.hpp"

namespace vyr::python {

// Every parameter is positional-or-keyword; the first `required` ones must be given.
struct Signature {
  std::string_view function;
  std::span<const std::string_view> parameters;
  std::size_t required;
};

// One borrowed object per parameter, null where the argument was not given.
using ArgumentSlots = std::vector<PyObject*>;

// Fills the slots, or fails with the interpreter-style TypeError for surplus, unknown,
// repeated or missing arguments. `keywords` may be null.
PyResult<ArgumentSlots> bind_arguments(const Signature& signature, PyObject* positional,
                                       PyObject* keywords);

}  // namespace vyr::python
