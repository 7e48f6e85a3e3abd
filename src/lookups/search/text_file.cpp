#include "lookups/search/text_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

#include "common/file_descriptor.hpp"
#include "common/utf8.hpp"

namespace vyr::search {
namespace {

// Enough to tell most binary files from text before reading them whole.
constexpr std::size_t kProbeSize = 64 * 1024;

// The end of the last whole character among the first `size` bytes (a character cut by the
// end is left for later).
std::size_t whole_characters(std::string_view text, std::size_t size) {
  std::size_t start = size;
  for (int back = 0; back < 3 && start > 0 && is_utf8_continuation(text[start - 1]); ++back)
    --start;
  return start > 0 ? start - 1 : 0;
}

// Appends up to `count` bytes; returns the number read (0 at the end), or -1 on error.
ssize_t read_more(int fd, std::string& buffer, std::size_t count) {
  const std::size_t filled = buffer.size();
  ssize_t got = -1;
  buffer.resize_and_overwrite(filled + count, [&](char* data, std::size_t) {
    do {
      got = read(fd, data + filled, count);
    } while (got < 0 && errno == EINTR);
    return filled + static_cast<std::size_t>(got > 0 ? got : 0);
  });
  return got;
}

// Reads to the end; when `check_utf8`, stops early once the bytes read are not UTF-8.
bool read_all(int dir_fd, const char* name, std::string& buffer, bool check_utf8) {
  buffer.clear();
  FileDescriptor fd(openat(dir_fd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return false;
  struct stat status {};
  if (fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  const std::size_t expected = static_cast<std::size_t>(status.st_size);
  std::size_t checked = 0;
  if (check_utf8 && expected > kProbeSize) {
    while (buffer.size() < kProbeSize) {
      const ssize_t got = read_more(fd.get(), buffer, kProbeSize - buffer.size());
      if (got < 0) return false;
      if (got == 0) break;
    }
    checked = whole_characters(buffer, buffer.size());
    if (!is_valid_utf8(std::string_view(buffer).substr(0, checked))) return false;
  }
  while (buffer.size() < expected) {
    const ssize_t got = read_more(fd.get(), buffer, expected - buffer.size());
    if (got < 0) return false;
    if (got == 0) break;
  }
  // A file that grew since fstat is read to its end.
  char tail[4096];
  while (true) {
    ssize_t got;
    do {
      got = read(fd.get(), tail, sizeof tail);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return false;
    if (got == 0) break;
    buffer.append(tail, static_cast<std::size_t>(got));
  }
  return !check_utf8 || is_valid_utf8(std::string_view(buffer).substr(checked));
}

}  // namespace

bool read_regular_file(int dir_fd, const char* name, std::string& buffer) {
  return read_all(dir_fd, name, buffer, false);
}

bool read_utf8_file(int dir_fd, const char* name, std::string& buffer) {
  return read_all(dir_fd, name, buffer, true);
}

std::optional<std::string> read_regular_file(const std::string& path) {
  std::string buffer;
  if (!read_regular_file(AT_FDCWD, path.c_str(), buffer)) return std::nullopt;
  return buffer;
}

}  // namespace vyr::search
