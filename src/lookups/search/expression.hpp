// Compiling search and file patterns: Unicode-aware, case-sensitive, "." not matching a line
// feed, ^ and $ only at the ends of the text, and a program size limit of 10 MiB.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <re2/re2.h>

#include "common/error.hpp"
#include "lookups/search/pattern/longest_match.hpp"
#include "lookups/search/prefilter.hpp"
#include "lookups/search/substring_finder.hpp"

namespace vyr::search {

struct Expression {
  // The pattern as written, for matching a whole text (a line, a file, a path).
  std::shared_ptr<const re2::RE2> exact;
  // The same with ^ and $ at every line boundary; see Re2Pattern. Without anchors in the
  // pattern both are one program.
  std::shared_ptr<const re2::RE2> line_candidates;
  // The text to find when the pattern means plain text, case and all; a
  // substring search finds it in linear time whatever it repeats.
  std::optional<SubstringFinder> literal;
  // What text holds every match, for skipping the rest; see prefilter.hpp.
  std::optional<Prefilter> prefilter;
  // Lines and texts longer than this cannot match; see LongestMatch.
  LongestMatch longest;
  // Whether lines are best matched one at a time; see Re2Pattern.
  bool line_by_line = false;
};

// Whether the pattern itself finds a match anywhere in the text (taken as a whole); the
// prefilter is left to the callers that scan whole files (text_matches).
bool matches_anywhere(const Expression& expression, std::string_view text);

// The same for one line, which holds no line feed.
bool matches_line(const Expression& expression, std::string_view line);

// The compiled pattern, or the error text of the first form that does not compile.
Result<Expression> compile_expression(std::string_view pattern);

// A file pattern as an expression: "." matches a dot only, "*" any text ("/" included), and
// the end is anchored. Nothing else changes, so other characters keep their meaning.
std::string glob_to_regex(std::string_view file_pattern);

}  // namespace vyr::search
