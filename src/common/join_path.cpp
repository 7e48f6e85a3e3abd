#include "common/join_path.hpp"

namespace vyr {

std::string join_path(std::string_view base, std::string_view name) {
  if (base.empty() || name.starts_with('/')) return std::string(name);
  std::string joined(base);
  if (!joined.ends_with('/')) joined.push_back('/');
  joined.append(name);
  return joined;
}

}  // namespace vyr
