// The plain way to find matching lines, against which tests and fuzzing hold the whole-text
// search: split at line feeds, drop a carriage return before one, run the pattern on each line
// alone (with none of the search's shortcuts).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lookups/search/expression.hpp"

using NumberedLines = std::vector<std::pair<std::size_t, std::string>>;

inline NumberedLines each_line_alone(const vyr::search::Expression& expression,
                                     std::string_view text) {
  NumberedLines lines;
  std::size_t number = 1;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (end < text.size() && line.ends_with('\r')) line.remove_suffix(1);
    if (re2::RE2::PartialMatch(re2::StringPiece(line.data(), line.size()), *expression.exact)) {
      lines.emplace_back(number, line);
    }
    ++number;
    start = end + 1;
  }
  return lines;
}
