// The code search: lines or files under a root whose text matches a pattern, optionally only
// files whose path matches one of some file patterns (see glob_to_regex).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "lookups/search/git_excludes.hpp"

namespace vyr::search {

inline constexpr std::size_t SEARCH_LINE_MAX_CHARS = 200;

struct SearchHit {
  std::string file;     // the walked path, invalid UTF-8 replaced by U+FFFD
  std::size_t line;     // from 1
  std::string content;  // the line, cut to SEARCH_LINE_MAX_CHARS characters
};

struct SearchRequest {
  std::string root;
  std::string pattern;
  std::vector<std::string> file_patterns;
  GitEnvironment environment;
};

// Every matching line, in walk order and line order; the error text of the first pattern
// (the search pattern first) that does not compile.
Result<std::vector<SearchHit>> search(const SearchRequest& request);

// The paths of the files whose whole text matches, in walk order.
Result<std::vector<std::string>> search_files(const SearchRequest& request);

}  // namespace vyr::search
