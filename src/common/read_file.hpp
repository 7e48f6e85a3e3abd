// Reading a whole file into memory, with the operating system's own error texts.
#pragma once

#include <string>

#include "common/error.hpp"

namespace vyr {

// The text a failed system call reports for `code`: "No such file or directory (os error 2)".
std::string os_error_text(int code);

// The file's bytes, read until end of file (so /proc files, which report size 0, work too).
// The error is os_error_text of the failing call, or "file name contained an unexpected NUL
// byte" for a path that no system call can take.
Result<std::string> read_file_bytes(const std::string& path);

}  // namespace vyr
