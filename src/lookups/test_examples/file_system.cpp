#include "lookups/test_examples/file_system.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <utility>

#include "common/join_path.hpp"
#include "common/read_file.hpp"
#include "common/utf8.hpp"
#include "lookups/test_examples/path_parts.hpp"

namespace vyr::lookups {
namespace {

// The path for a system call; none when it holds a NUL byte, which no file name can.
std::optional<std::string> system_path(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  return std::string(path);
}

struct DirectoryCloser {
  void operator()(DIR* directory) const { closedir(directory); }
};

// Whether the entry itself is a directory: from the listing, or from its own metadata where
// the listing does not say; none when that cannot be read (the entry vanished).
std::optional<bool> is_directory_entry(const std::string& directory, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  struct stat metadata {};
  if (lstat(join_path(directory, entry.d_name).c_str(), &metadata) != 0) return std::nullopt;
  return S_ISDIR(metadata.st_mode);
}

}  // namespace

std::optional<FileStatus> file_status(std::string_view path) {
  const auto native = system_path(path);
  struct stat metadata {};
  if (!native || stat(native->c_str(), &metadata) != 0) return std::nullopt;
  return FileStatus{S_ISDIR(metadata.st_mode), S_ISREG(metadata.st_mode),
                    static_cast<std::uint64_t>(metadata.st_size), file_time_from(metadata.st_mtim)};
}

FileTime file_time_from(const timespec& time) {
  if (time.tv_nsec < 0 || time.tv_nsec > 999'999'999) return {};
  return {static_cast<std::int64_t>(time.tv_sec), static_cast<std::uint32_t>(time.tv_nsec)};
}

std::optional<std::vector<DirectoryEntry>> list_directory(std::string_view path) {
  const auto native = system_path(path);
  if (!native) return std::nullopt;
  const std::unique_ptr<DIR, DirectoryCloser> directory(opendir(native->c_str()));
  if (!directory) return std::nullopt;
  std::vector<DirectoryEntry> entries;
  while (const dirent* entry = readdir(directory.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (const auto is_directory = is_directory_entry(*native, *entry)) {
      entries.push_back({std::string(name), *is_directory});
    }
  }
  return entries;
}

std::optional<std::string> read_test_file(std::string_view path) {
  // A longer file can never serve, so reading stops there.
  auto text = read_file_bytes(std::string(path), MAX_TEST_FILE_BYTES);
  if (!text || text->size() >= MAX_TEST_FILE_BYTES || !is_valid_utf8(*text)) return std::nullopt;
  return std::move(*text);
}

}  // namespace vyr::lookups
