// The ends of a pattern, as far as they change nothing about whether a text matches.
#pragma once

#include "lookups/search/pattern/pattern_syntax.hpp"

namespace vyr::search {

// Whether the part can match the empty text with no condition on its surroundings, or with
// the conditions of its assertions when `through_assertions`.
bool matches_empty(const PatternNode& node, bool through_assertions);

// Trims the start and the end of the pattern (and of each branch of an alternation there).
// Only whether a text matches is asked, and what the rest matches is decided by the text
// itself, not by where the match began, so:
// - a part that matches the empty text whatever surrounds it and holds no assertion goes:
//   `.*foo\s?` matches where `foo` does;
// - a repetition of at least one copy keeps only its least count: a match with more copies
//   holds one with the least, its last copies on for a repetition at the start
//   (`x{3,120}y` matches where `xxxy` does), its first ones for one at the end. RE2 then runs
//   a far smaller program.
// Flags set there stay. What the pattern refuses and its size are those of the pattern as
// written: call this after deciding them. Whether anything changed.
bool trim_ends(PatternNode& tree);

}  // namespace vyr::search
