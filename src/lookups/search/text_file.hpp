// Reading whole regular files. Anything that cannot be opened or read, or is not a regular
// file (after following links), counts as absent.
#pragma once

#include <optional>
#include <string>

namespace vyr::search {

// Reads the file `name` (relative to the directory `dir_fd`, or to the working directory
// with AT_FDCWD) into `buffer`; false when absent.
bool read_regular_file(int dir_fd, const char* name, std::string& buffer);

// As read_regular_file, and false as well when the text is not valid UTF-8 (a binary file
// is given up at its first invalid bytes rather than read whole).
bool read_utf8_file(int dir_fd, const char* name, std::string& buffer);

// As read_regular_file, by path from the working directory; no value when absent.
std::optional<std::string> read_regular_file(const std::string& path);

}  // namespace vyr::search
