#include "lookups/test_examples/path_parts.hpp"

#include <algorithm>

namespace vyr::lookups {
namespace {

using Kind = PathComponent::Kind;

// File name split at its last dot, unless that dot is the first character.
struct NameParts {
  std::string_view stem;
  std::optional<std::string_view> extension;
};

NameParts split_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, std::nullopt};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

std::vector<PathComponent> without_current_dir(std::vector<PathComponent> components) {
  std::erase_if(components, [](const PathComponent& c) { return c.kind == Kind::CurrentDir; });
  return components;
}

}  // namespace

std::vector<PathComponent> path_components(std::string_view path) {
  std::vector<PathComponent> components;
  std::size_t position = 0;
  if (path.starts_with('/')) components.push_back({Kind::Root, path.substr(0, 1), 0});
  while (position < path.size()) {
    const std::size_t end = std::min(path.find('/', position), path.size());
    const std::string_view text = path.substr(position, end - position);
    if (text == ".") {
      if (position == 0) components.push_back({Kind::CurrentDir, text, position});
    } else if (text == "..") {
      components.push_back({Kind::ParentDir, text, position});
    } else if (!text.empty()) {
      components.push_back({Kind::Normal, text, position});
    }
    position = end + 1;
  }
  return components;
}

std::optional<std::string_view> file_name(std::string_view path) {
  const auto components = path_components(path);
  if (components.empty() || components.back().kind != Kind::Normal) return std::nullopt;
  return components.back().text;
}

std::optional<std::string_view> file_extension(std::string_view path) {
  const auto name = file_name(path);
  if (!name) return std::nullopt;
  return split_name(*name).extension;
}

std::optional<std::string_view> file_stem(std::string_view path) {
  const auto name = file_name(path);
  if (!name) return std::nullopt;
  return split_name(*name).stem;
}

std::optional<std::string_view> strip_path_prefix(std::string_view path, std::string_view prefix) {
  const auto path_parts = without_current_dir(path_components(path));
  const auto prefix_parts = without_current_dir(path_components(prefix));
  if (prefix_parts.size() > path_parts.size()) return std::nullopt;
  for (std::size_t i = 0; i < prefix_parts.size(); ++i) {
    if (prefix_parts[i].kind != path_parts[i].kind || prefix_parts[i].text != path_parts[i].text) {
      return std::nullopt;
    }
  }
  if (prefix_parts.size() == path_parts.size()) return std::string_view{};
  return path.substr(path_parts[prefix_parts.size()].offset);
}

}  // namespace vyr::lookups
