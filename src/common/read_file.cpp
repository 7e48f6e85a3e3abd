#include "common/read_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/file_descriptor.hpp"

namespace vyr {

std::string os_error_text(int code) {
  char buffer[256] = {};
  // GNU strerror_r: the text may or may not be placed in the buffer.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(code) + ")";
}

Result<std::string> read_file_bytes(const std::string& path) {
  // open() would stop at the NUL and read another file.
  if (path.find('\0') != std::string::npos) {
    return fail("file name contained an unexpected NUL byte");
  }
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return fail(os_error_text(errno));
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const ssize_t count = ::read(file.get(), chunk, sizeof chunk);
    if (count == 0) return bytes;
    if (count < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    bytes.append(chunk, static_cast<std::size_t>(count));
  }
}

}  // namespace vyr
