// Work for the interpreter's exit, done while the process can still run every thread.
#pragma once

#include "python/failure.hpp"

namespace vyr::python {

// Has the interpreter call `hook` through the atexit module: on the exiting thread, holding the
// GIL, before finalization begins and while every other thread is still alive and may still
// take the GIL. Hooks run once each, the last registered first.
PyResult<void> call_at_exit(void (*hook)());

}  // namespace vyr::python
