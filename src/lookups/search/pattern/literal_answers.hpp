// Whether the pinned library answers a pattern with a literal search alone, building no
// automaton (and so measuring none against its size limit).
#pragma once

#include "lookups/search/pattern/library_reading.hpp"

namespace vyr::search {

// True for a plain alternation of 3,000 literals or more, and for a pattern without
// assertions or capture groups whose every match is one of the few literals the library's
// literal extraction finds exactly (with its limits: 250 literals, 100 bytes each, classes
// of 10 characters, counts of 10).
bool answered_without_automaton(const Lowered& tree);

}  // namespace vyr::search
