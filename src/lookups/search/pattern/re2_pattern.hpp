// The one reader of search patterns: reads a pattern in the pinned dialect (refusing what the
// dialect refuses, with its reason and the faulty part) and writes what it means in RE2's
// syntax. Classes are computed, so RE2 sees explicit code point ranges; flags, verbose mode,
// set operations and properties are already applied; groups do not capture.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "lookups/search/pattern/code_point_set.hpp"
#include "lookups/search/pattern/longest_match.hpp"
#include "lookups/search/pattern/pattern_syntax.hpp"

namespace vyr::search {

struct Re2Pattern {
  // Matches what the pattern matches in a whole text (a line, a file, a path).
  std::string exact;
  // The same with ^ and $ (and \A, \z) at every line boundary, so that searching a whole
  // buffer finds at least every line on which `exact` matches the line alone.
  std::string line_candidates;
  // The text to find when the pattern is plain text, matched case-sensitively.
  std::optional<std::string> literal;
  // Whether optional copies beyond RE2's counts were written out. RE2 runs such a program
  // backwards (to find where a match starts, or from a \z) in time growing with the square of
  // the run, so it is best run forwards on one line at a time, in its line-boundary form.
  bool long_runs = false;
  LongestMatch longest;
};

std::expected<Re2Pattern, PatternError> read_pattern(std::string_view pattern);

// The code points a class of the tree (\p{..}, \d, [...]) stands for under the given flags.
std::expected<CodePointSet, PatternError> class_code_points(const PatternNode& node, uint8_t flags);

}  // namespace vyr::search
