// Repetitions at the ends of a pattern cut to their least count. Only whether a text matches
// is asked, and a match with more copies holds a match with the least: its last copies on,
// for a repetition at the start (x{3,120}y matches where xxxy does), or up to its first ones,
// for one at the end. RE2 then runs a far smaller program.
#pragma once

#include "lookups/search/pattern/pattern_syntax.hpp"

namespace vyr::search {

// At the start and the end of the pattern, and of each branch of an alternation there (within
// groups), a repetition of at least one copy keeps only its least count; whether any did.
// What the pattern refuses and its size are those of the pattern as written: call this after
// deciding them.
bool shorten_end_repetitions(PatternNode& tree);

}  // namespace vyr::search
