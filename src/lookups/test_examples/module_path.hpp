// Test subdirectory names that a source file's location suggests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vyr::lookups {

// The names of the file's enclosing directories from the innermost outwards, then its stem;
// only names that are UTF-8 (the root, "." and ".." are no names).
// "src/app/services/user.py" gives services, app, src, user.
std::vector<std::string> module_path_names(std::string_view file_path);

}  // namespace vyr::lookups
