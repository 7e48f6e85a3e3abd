// Parts at the ends of a pattern that change nothing about whether a text matches.
#pragma once

#include "lookups/search/pattern/pattern_syntax.hpp"

namespace vyr::search {

// Whether the part can match the empty text with no condition on its surroundings, or with
// the conditions of its assertions when `through_assertions`.
bool matches_empty(const PatternNode& node, bool through_assertions);

// Drops from the start and the end of the pattern (and of each branch of an alternation
// there) every part that matches the empty text whatever surrounds it and holds no
// assertion: `.*foo\s?` matches where `foo` does. Only whether a text matches is asked, and
// what the rest matches is decided by the text itself, not by where the match began. Flags
// set there stay. Whether anything was dropped.
bool drop_empty_ends(PatternNode& tree);

}  // namespace vyr::search
