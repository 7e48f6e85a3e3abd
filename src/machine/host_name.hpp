// The machine's host name as gethostname reports it.
#pragma once

#include <string>
#include <string_view>

namespace vyr::machine {

// The bytes before the first NUL (all of them when there is none), or "unknown" when they
// are not valid UTF-8.
std::string host_name_from_buffer(std::string_view buffer);

// gethostname into a zeroed buffer of _SC_HOST_NAME_MAX bytes; "unknown" when it fails.
std::string host_name();

}  // namespace vyr::machine
