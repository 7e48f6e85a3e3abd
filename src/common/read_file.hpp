// Reading a whole file into memory, with the operating system's own error texts.
#pragma once

#include <cstddef>
#include <limits>
#include <string>

#include "common/error.hpp"

namespace vyr {

// The text a failed system call reports for `code`: "No such file or directory (os error 2)".
std::string os_error_text(int code);

// The bytes of a regular file (links followed), read until end of file (so /proc files,
// which report size 0, work too) or until `max_bytes` are in. The file is opened without
// blocking and checked after opening, so a FIFO never waits for a writer and a device such as
// /dev/zero is never read. Errors: os_error_text of the failing call (a directory gives that
// of EISDIR, as reading it would), "not a regular file" for any other kind of file, or "file
// name contained an unexpected NUL byte" for a path that no system call can take.
Result<std::string> read_file_bytes(const std::string& path,
                                    std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

}  // namespace vyr
