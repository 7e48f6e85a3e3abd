#include "machine/host_name.hpp"

#include <unistd.h>

#include <vector>

#include "common/utf8.hpp"

namespace vyr::machine {

std::string host_name_from_buffer(std::string_view buffer) {
  const std::string_view name = buffer.substr(0, buffer.find('\0'));
  if (!is_valid_utf8(name)) return "unknown";
  return std::string(name);
}

std::string host_name() {
  long size = ::sysconf(_SC_HOST_NAME_MAX);
  if (size <= 0) size = 255;  // no limit reported; the POSIX maximum of a host name
  std::vector<char> buffer(static_cast<std::size_t>(size), '\0');
  if (::gethostname(buffer.data(), buffer.size()) != 0) return "unknown";
  return host_name_from_buffer(std::string_view(buffer.data(), buffer.size()));
}

}  // namespace vyr::machine
