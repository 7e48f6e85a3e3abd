// The file-system reads of the finder. Every failure is an absent value: the finder skips
// what it cannot read.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lookups/test_examples/records.hpp"

namespace vyr::lookups {

struct FileStatus {
  bool is_directory = false;
  bool is_regular_file = false;
  std::uint64_t size = 0;
  FileTime modified;
};

// Metadata following symbolic links.
std::optional<FileStatus> file_status(std::string_view path);

// A time from the file system; the epoch when its nanoseconds are out of range.
FileTime file_time_from(const timespec& time);

struct DirectoryEntry {
  std::string name;
  bool is_directory = false;  // its own type: a link to a directory is not one
};

// The entries in the order the listing gives them, without "." and "..". Entries whose type
// cannot be read are left out; a listing that fails part way keeps what came before.
std::optional<std::vector<DirectoryEntry>> list_directory(std::string_view path);

// The file's whole text when it is a readable regular file, valid UTF-8 and shorter than
// MAX_TEST_FILE_BYTES (a longer one can never serve as an example, so reading stops there).
std::optional<std::string> read_test_file(std::string_view path);

}  // namespace vyr::lookups
