// How long a match of a pattern anchored at both ends can be: a text longer than that cannot
// match, which settles it without running the pattern (a long line against a long run of
// optional copies would otherwise take the engine a long time to refuse).
#pragma once

#include <cstdint>
#include <optional>

#include "lookups/search/pattern/pattern_syntax.hpp"

namespace vyr::search {

struct LongestMatch {
  // The longest text in UTF-8 bytes that a line alone can match with, when every match starts
  // at the start of the line and ends at its end; a line holds no line feed, so ^ and $ of
  // multi-line mode anchor there too.
  std::optional<uint64_t> line;
  // The same for a whole text (a file), where only \A, \z and ^, $ outside multi-line mode
  // anchor at its ends.
  std::optional<uint64_t> text;
};

// Nothing is known (no value) for a pattern not anchored at both ends or with no bound.
LongestMatch longest_match(const PatternNode& tree);

// Whether every match starts where the whole text starts: \A, or ^ outside multi-line mode,
// comes first on every way through the pattern.
bool starts_at_text_start(const PatternNode& tree);

}  // namespace vyr::search
