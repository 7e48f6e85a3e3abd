// What every match of a pattern must contain: a small set of strings, one of which occurs in
// every match, so that text holding none of them can be skipped without running the pattern.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lookups/search/pattern/pattern_syntax.hpp"

namespace vyr::search {

// At most this many strings in a set; case variants and alternations beyond it give none.
inline constexpr std::size_t kMaxRequiredLiterals = 64;

struct RequiredLiterals {
  // Sorted, distinct, none empty; UTF-8.
  std::vector<std::string> literals;
  // Whether the pattern matches exactly these strings, wherever they occur, so that a text
  // holds a match exactly when it holds one of them.
  bool complete = false;
};

// The set for a pattern's tree (read with the flags the pattern starts with: Unicode on), or
// none when no set would skip much: too many strings, or one short enough to be everywhere.
std::optional<RequiredLiterals> required_literals(const PatternNode& tree);

}  // namespace vyr::search
