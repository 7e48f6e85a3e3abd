// The code search: lines or files under a root whose text matches a pattern, optionally only
// files whose path matches one of some file patterns (see glob_to_regex).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "lookups/search/ignore/git_excludes.hpp"

namespace vyr::search {

inline constexpr std::size_t SEARCH_LINE_MAX_CHARS = 200;

// Valid only during the visitor's call.
struct SearchHit {
  std::string_view file;     // the walked path, invalid UTF-8 replaced by U+FFFD
  bool first_in_file;        // the file's first hit: `file` is a new path
  std::size_t line;          // from 1
  std::string_view content;  // the line, cut to SEARCH_LINE_MAX_CHARS characters
};

// Takes each hit as the walk finds it; false stops the search (no further hit is reported).
using HitVisitor = std::function<bool(const SearchHit&)>;

struct SearchRequest {
  std::string root;
  std::string pattern;
  std::vector<std::string> file_patterns;
  GitEnvironment environment;
};

// Visits every matching line, in walk order and line order; the error text of the first
// pattern (the search pattern first) that does not compile, before any hit.
Result<void> search(const SearchRequest& request, const HitVisitor& visit);

// The paths of the files whose whole text matches, in walk order.
Result<std::vector<std::string>> search_files(const SearchRequest& request);

}  // namespace vyr::search
