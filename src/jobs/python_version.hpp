// The host interpreter's version as a job reports it. Needs the GIL.
#pragma once

#include <string>

#include "python/failure.hpp"

namespace vyr::jobs {

// "<major>.<minor>" of sys.version_info, each read as a signed 32-bit integer
// (for instance "3.11"); the exceptions of these lookups pass through.
python::PyResult<std::string> host_python_version();

}  // namespace vyr::jobs
