#include "lookups/test_examples/module_path.hpp"

#include "common/utf8.hpp"
#include "lookups/test_examples/path_parts.hpp"

namespace vyr::lookups {

std::vector<std::string> module_path_names(std::string_view file_path) {
  std::vector<std::string> names;
  const auto components = path_components(file_path);
  // Every component before the last one names an enclosing directory.
  for (std::size_t i = components.size(); i-- > 1;) {
    const PathComponent& parent = components[i - 1];
    if (parent.kind == PathComponent::Kind::Normal && is_valid_utf8(parent.text)) {
      names.emplace_back(parent.text);
    }
  }
  if (const auto stem = file_stem(file_path); stem && is_valid_utf8(*stem)) {
    names.emplace_back(*stem);
  }
  return names;
}

}  // namespace vyr::lookups
