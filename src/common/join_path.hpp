// Joining two paths as the file system reads them.
#pragma once

#include <string>
#include <string_view>

namespace vyr {

// `base` joined with `name`; an absolute `name` replaces `base`, an empty `base` adds nothing.
std::string join_path(std::string_view base, std::string_view name);

}  // namespace vyr
