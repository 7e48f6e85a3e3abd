#include "lookups/fastapi/app_path.hpp"

#include <sys/stat.h>

#include <algorithm>

namespace vyr::lookups {

AppPath split_app_path(std::string_view app_path) {
  const std::size_t colon = app_path.find(':');
  if (colon == std::string_view::npos) return {std::string(app_path), std::nullopt};
  const std::string_view rest = app_path.substr(colon + 1);
  return {std::string(app_path.substr(0, colon)), std::string(rest.substr(0, rest.find(':')))};
}

std::string module_name_of(std::string_view module_part) {
  constexpr std::string_view kSuffix = ".py";
  while (module_part.ends_with(kSuffix)) module_part.remove_suffix(kSuffix.size());
  std::string name(module_part);
  std::replace(name.begin(), name.end(), '/', '.');
  std::replace(name.begin(), name.end(), '\\', '.');
  return name;
}

bool path_exists(const std::string& path) {
  // A NUL would cut the path short: no file has such a name.
  if (path.find('\0') != std::string::npos) return false;
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

}  // namespace vyr::lookups
