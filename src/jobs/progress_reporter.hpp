// The Python progress callback of poll_job and submit_and_poll, as the poll loop calls it.
// Needs the GIL.
#pragma once

#include "jobs/polling.hpp"
#include "python/convert.hpp"

namespace vyr::jobs {

// Calls the callback with (message, progress) at each report; whatever it raises is dropped
// (PanicException aside), so a failing or uncallable callback never stops the poll. No
// callback gives an empty function. The callback must outlive the result.
ProgressCallback progress_reporter(const python::OptionalObject& callback);

}  // namespace vyr::jobs
