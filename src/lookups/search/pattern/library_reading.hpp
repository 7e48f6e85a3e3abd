// The pinned library's own reading of a pattern, as far as the size of its compiled
// automaton depends on it: literals as bytes, classes as code point ranges, and the
// simplifications its constructors apply (literals joined, single characters side by side
// made one class, a common prefix of branches factored out, empty repetitions dropped).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lookups/search/pattern/code_point_set.hpp"
#include "lookups/search/pattern/pattern_syntax.hpp"

namespace vyr::search {

// One part of the pattern in that reading.
struct Lowered {
  enum class Kind : uint8_t {
    kEmpty,
    kLiteral,
    kClass,
    kLook,
    kRepetition,
    kCapture,
    kConcat,
    kAlternation
  };
  Kind kind = Kind::kEmpty;
  std::string bytes;                   // literal
  std::vector<CodePointRange> ranges;  // class
  int look = 0;                        // look: its kind and the flags it reads
  uint32_t min = 0;                    // repetition
  std::optional<uint32_t> max;
  bool greedy = true;
  std::vector<Lowered> children;

  // Shortest and longest match in bytes; nothing when unbounded (or never matching).
  std::optional<uint64_t> min_len;
  std::optional<uint64_t> max_len;
  bool anchored = false;            // every match starts at the start of the text
  bool anchored_end = false;        // every match ends at the end of the text
  bool position_dependent = false;  // holds a class compiled through the UTF-8 automaton

  bool operator==(const Lowered& other) const {
    return kind == other.kind && bytes == other.bytes && ranges == other.ranges &&
           look == other.look && min == other.min && max == other.max && greedy == other.greedy &&
           children == other.children;
  }
};

// The tree (read without faults) as the library reads it.
Lowered library_reading(const PatternNode& tree);

}  // namespace vyr::search
