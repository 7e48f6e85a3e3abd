// Filling a module: attributes that are also listed in `__all__`, functions from method
// records, and the once-per-process creation of the module object.
#pragma once

#include <string_view>

#include "python/failure.hpp"

namespace vyr::python {

// Appends `name` to the module's `__all__` (created when missing) and sets the attribute.
PyResult<void> add_attribute(PyObject* module, std::string_view name, Object value);

// Adds a built-in function bound to the module, under its own `__name__`.
PyResult<void> add_function(PyObject* module, PyMethodDef& method);

using ModuleInitializer = PyResult<void> (*)(PyObject* module);

// The body of a PyInit_ function: creates the module from `definition` and runs
// `initialize` on it once per process. A later call (a re-import, another sub-interpreter)
// fails with ImportError; a concurrent first call waits for the first and shares its module.
// Returns a new reference, or null with an exception set.
PyObject* initialize_module_once(PyModuleDef& definition, ModuleInitializer initialize);

}  // namespace vyr::python
