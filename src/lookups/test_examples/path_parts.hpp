// Paths as byte strings, taken apart component by component: separators repeat freely,
// "." inside a path means nothing, ".." and the root are components but not names.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyr::lookups {

struct PathComponent {
  enum class Kind { Root, CurrentDir, ParentDir, Normal };
  Kind kind;
  std::string_view text;
  std::size_t offset;  // where it starts in the path
};

// The components in order: the root first for an absolute path, "." only as the first
// component of a relative path, no empty ones.
std::vector<PathComponent> path_components(std::string_view path);

// The last component when it is a name (not the root, "." or "..").
std::optional<std::string_view> file_name(std::string_view path);

// The part of the file name after its last dot; none without a dot, or when the only dot
// is the name's first character.
std::optional<std::string_view> file_extension(std::string_view path);

// The file name without its extension.
std::optional<std::string_view> file_stem(std::string_view path);

// What follows `prefix` in `path` when `prefix` leads it component by component ("."
// components ignored); none otherwise.
std::optional<std::string_view> strip_path_prefix(std::string_view path, std::string_view prefix);

}  // namespace vyr::lookups
