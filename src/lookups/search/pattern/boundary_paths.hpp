// Word boundaries written out way by way. Where the pattern leaves the character beside a
// boundary open (`\b\w*\b`, `\b\S+\b`, `\bdef\b.*\bself\b`), the pattern is rewritten so that
// each of its ways fixes it: a class beside a boundary is split into its word and its other
// characters, a repetition is unrolled by one round, an alternation keeps its branches apart,
// and the ways in which the boundary fails are left out. What remains open lies outside the
// match and is tested there, as WordBoundaries does. The whole pattern is one automaton that
// remembers what kind of character came last, written as a pattern again.
#pragma once

#include <cstddef>
#include <expected>

#include "lookups/search/pattern/pattern_syntax.hpp"
#include "lookups/search/pattern/word_boundaries.hpp"

namespace vyr::search {

// How many times its own size (in parts) the written-out pattern may grow, and how large it
// may grow in all: parts, and ranges of its classes, which RE2 compiles in about a second.
inline constexpr std::size_t kBoundaryGrowthLimit = 16;
inline constexpr std::size_t kBoundaryPartLimit = 200'000;
inline constexpr std::size_t kBoundaryRangeLimit = 200'000;

// A tree with no word assertion left that matches a text (a line, a file) exactly where the
// pattern does, with no flags left to apply (classes are sets, case folding done); refused,
// as the assertion at `first_open`, when it would grow past kBoundaryGrowthLimit times the
// pattern's size.
std::expected<PatternNode, PatternError> write_out_boundaries(
    const PatternNode& tree, const WordBoundaries::ClassSet& class_set, PatternSpan first_open);

}  // namespace vyr::search
