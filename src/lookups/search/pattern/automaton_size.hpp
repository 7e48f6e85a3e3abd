// The states the pinned library's compiler adds for its two compressed parts: a class beyond
// ASCII (a UTF-8 automaton, its states shared through a bounded cache; in reverse, chains of
// byte states with shared beginnings) and an alternation of literals (a trie).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lookups/search/pattern/code_point_set.hpp"

namespace vyr::search {

struct AutomatonSize {
  uint64_t states = 0;
  uint64_t transitions = 0;  // in sparse states
  uint64_t alternates = 0;   // in union states
};

// Compiles classes as the library does; the cache of shared states lives as long as this.
class Utf8ClassSizes {
 public:
  // The states for the class when its first state gets the number `first_state`, which the
  // cache's hashing depends on.
  AutomatonSize measure(const std::vector<CodePointRange>& ranges, uint64_t first_state);

 private:
  struct Transition {
    uint8_t start;
    uint8_t end;
    uint64_t next;
    bool operator==(const Transition&) const = default;
  };
  struct Entry {
    uint32_t version = 0;
    std::vector<Transition> key;
    uint64_t value = 0;
  };
  std::vector<Entry> cache_;
  uint32_t version_ = 0;
};

// Compiles classes as the library's reverse automaton does: each UTF-8 sequence is a chain of
// byte states, and chains that begin alike share their states through a small cache that
// starts empty for every class.
class Utf8ReverseClassSizes {
 public:
  AutomatonSize measure(const std::vector<CodePointRange>& ranges, uint64_t first_state);

 private:
  struct Entry {
    uint32_t version = 0;
    uint64_t from = 0;
    uint8_t start = 0;
    uint8_t end = 0;
    uint64_t value = 0;
  };
  std::vector<Entry> cache_;
  uint32_t version_ = 0;
};

// The states for an alternation of at least two literals, compiled as one trie.
AutomatonSize literal_trie_size(const std::vector<std::string>& literals);

}  // namespace vyr::search
