#include "common/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/file_descriptor.hpp"

namespace vyr {
namespace {

// Whether the open file can be read as a file's text; the error names why not.
Result<void> check_regular_file(const FileDescriptor& file) {
  struct stat metadata {};
  if (::fstat(file.get(), &metadata) != 0) return fail(os_error_text(errno));
  if (S_ISDIR(metadata.st_mode)) return fail(os_error_text(EISDIR));
  if (!S_ISREG(metadata.st_mode)) return fail("not a regular file");
  return {};
}

}  // namespace

std::string os_error_text(int code) {
  char buffer[256] = {};
  // GNU strerror_r: the text may or may not be placed in the buffer.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(code) + ")";
}

Result<std::string> read_file_bytes(const std::string& path, std::size_t max_bytes) {
  // open() would stop at the NUL and read another file.
  if (path.find('\0') != std::string::npos) {
    return fail("file name contained an unexpected NUL byte");
  }
  // Non-blocking: opening a FIFO without a writer would otherwise wait for ever.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.valid()) return fail(os_error_text(errno));
  if (auto regular = check_regular_file(file); !regular) return std::unexpected(regular.error());
  std::string bytes;
  char chunk[65536];
  while (bytes.size() < max_bytes) {
    const std::size_t wanted = std::min(sizeof chunk, max_bytes - bytes.size());
    const ssize_t count = ::read(file.get(), chunk, wanted);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    bytes.append(chunk, static_cast<std::size_t>(count));
  }
  return bytes;
}

}  // namespace vyr
