// The size the pinned library's automata for a pattern would have, measured as the library
// measures them against its size limit, found without building anything of that size.
#pragma once

#include <cstdint>

#include "lookups/search/pattern/pattern_syntax.hpp"

namespace vyr::search {

// Lowers the counts of repetitions whose part can only match the empty text to at most one,
// as the library does before it compiles: `(?:){4294967295}` means `(?:)`, `x{0}{9}` means
// `x{0}`. Everything else stays as read, so later faults are still found.
void bound_empty_repetitions(PatternNode& tree);

// The bytes of the larger of the library's two automata (the forward one, and the reverse
// one its lazy DFA needs, each held to the limit on its own) for a tree read without faults
// (and with bound empty repetitions); some value over `limit` as soon as it is clear the size
// passes it; 0 where that size would pass it but the library answers with a literal search
// and builds no automaton.
uint64_t compiled_size(const PatternNode& tree, uint64_t limit);

}  // namespace vyr::search
