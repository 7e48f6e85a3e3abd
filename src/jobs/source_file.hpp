// The source file of a job, read whole as UTF-8 text.
#pragma once

#include <string>

#include "common/error.hpp"

namespace vyr::jobs {

// Only a regular file is read (a FIFO or a device fails at once, without blocking).
// "Failed to read file: <cause>", the cause being the system's error text
// ("No such file or directory (os error 2)"), "not a regular file" or "stream did not contain
// valid UTF-8".
Result<std::string> read_source_file(const std::string& file_path);

}  // namespace vyr::jobs
