#include "lookups/search/pattern/automaton_size.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "common/utf8.hpp"

namespace vyr::search {
namespace {

constexpr std::size_t kCacheCapacity = 10000;

// The FNV-1a hash the library's caches use, taking a whole value at each step.
constexpr uint64_t kHashStart = 14695981039346656037ull;
constexpr uint64_t hash_step(uint64_t hash, uint64_t value) {
  return (hash ^ value) * 1099511628211ull;
}

struct ByteRange {
  uint8_t start;
  uint8_t end;
  bool operator==(const ByteRange&) const = default;
};

struct Sequence {
  std::array<ByteRange, 4> ranges;
  std::size_t size;
};

// The UTF-8 byte sequences of a range of code points, in the library's order: split at the
// surrogates, at each encoding length, then until every byte position spans a whole block.
template <class Emit>
void utf8_sequences(char32_t first, char32_t last, Emit&& emit) {
  struct Range {
    uint32_t start;
    uint32_t end;
  };
  std::vector<Range> stack{{first, last}};
  constexpr uint32_t kMaxScalar[] = {0x7F, 0x7FF, 0xFFFF};
  while (!stack.empty()) {
    Range r = stack.back();
    stack.pop_back();
    while (true) {
      if (r.start < 0xE000 && r.end > 0xD7FF) {
        stack.push_back({0xE000, r.end});
        r.end = 0xD7FF;
        continue;
      }
      if (r.start > r.end) break;
      bool split = false;
      for (const uint32_t max : kMaxScalar) {
        if (r.start <= max && max < r.end) {
          stack.push_back({max + 1, r.end});
          r.end = max;
          split = true;
          break;
        }
      }
      if (split) continue;
      if (r.end <= 0x7F) {
        emit(Sequence{{ByteRange{static_cast<uint8_t>(r.start), static_cast<uint8_t>(r.end)}}, 1});
        break;
      }
      for (int i = 1; i < 4 && !split; ++i) {
        const uint32_t m = (1u << (6 * i)) - 1;
        if ((r.start & ~m) == (r.end & ~m)) continue;
        if ((r.start & m) != 0) {
          stack.push_back({(r.start | m) + 1, r.end});
          r.end = r.start | m;
          split = true;
        } else if ((r.end & m) != m) {
          stack.push_back({r.end & ~m, r.end});
          r.end = (r.end & ~m) - 1;
          split = true;
        }
      }
      if (split) continue;
      std::string start_bytes;
      std::string end_bytes;
      append_utf8(start_bytes, r.start);
      append_utf8(end_bytes, r.end);
      Sequence sequence{{}, start_bytes.size()};
      for (std::size_t i = 0; i < sequence.size; ++i) {
        sequence.ranges[i] = {static_cast<uint8_t>(start_bytes[i]),
                              static_cast<uint8_t>(end_bytes[i])};
      }
      emit(sequence);
      break;
    }
  }
}

}  // namespace


AutomatonSize Utf8ClassSizes::measure(const std::vector<CodePointRange>& ranges,
                                      uint64_t first_state) {
  struct Node {
    std::vector<Transition> transitions;
    std::optional<ByteRange> last;
  };
  if (cache_.empty()) cache_.resize(kCacheCapacity);  // only once a class needs it
  ++version_;
  AutomatonSize size;
  uint64_t next_state = first_state;
  const uint64_t target = next_state++;
  size.states = 1;
  std::vector<Node> uncompiled(1);

  // A node's transitions become a sparse state unless the cache holds an equal one.
  const auto compile = [&](std::vector<Transition> transitions) {
    uint64_t hash = kHashStart;
    for (const Transition& t : transitions) {
      hash = hash_step(hash_step(hash_step(hash, t.start), t.end), t.next);
    }
    Entry& entry = cache_[hash % kCacheCapacity];
    if (entry.version == version_ && entry.key == transitions) return entry.value;
    const uint64_t id = next_state++;
    ++size.states;
    size.transitions += transitions.size();
    entry = Entry{version_, std::move(transitions), id};
    return id;
  };
  const auto freeze_last = [](Node& node, uint64_t next) {
    if (node.last) node.transitions.push_back({node.last->start, node.last->end, next});
    node.last.reset();
  };
  const auto compile_from = [&](std::size_t from) {
    uint64_t next = target;
    while (from + 1 < uncompiled.size()) {
      Node node = std::move(uncompiled.back());
      uncompiled.pop_back();
      freeze_last(node, next);
      next = compile(std::move(node.transitions));
    }
    freeze_last(uncompiled.back(), next);
  };

  for (const CodePointRange& range : ranges) {
    utf8_sequences(range.first, range.last, [&](const Sequence& sequence) {
      std::size_t prefix = 0;
      while (prefix < sequence.size && prefix < uncompiled.size() && uncompiled[prefix].last &&
             *uncompiled[prefix].last == sequence.ranges[prefix]) {
        ++prefix;
      }
      compile_from(prefix);
      uncompiled.back().last = sequence.ranges[prefix];
      for (std::size_t i = prefix + 1; i < sequence.size; ++i) {
        uncompiled.push_back(Node{{}, sequence.ranges[i]});
      }
    });
  }
  compile_from(0);
  Node root = std::move(uncompiled.back());
  compile(std::move(root.transitions));
  return size;
}

AutomatonSize Utf8ReverseClassSizes::measure(const std::vector<CodePointRange>& ranges,
                                             uint64_t first_state) {
  constexpr std::size_t kReverseCacheCapacity = 1000;
  if (cache_.empty()) cache_.resize(kReverseCacheCapacity);
  ++version_;
  // A union to enter each chain, and the shared end every chain leads to.
  AutomatonSize size;
  size.states = 2;
  uint64_t next_state = first_state + 2;
  const uint64_t end_state = first_state + 1;
  for (const CodePointRange& range : ranges) {
    utf8_sequences(range.first, range.last, [&](const Sequence& sequence) {
      uint64_t from = end_state;
      for (std::size_t i = 0; i < sequence.size; ++i) {
        const ByteRange bytes = sequence.ranges[i];
        const uint64_t hash =
            hash_step(hash_step(hash_step(kHashStart, from), bytes.start), bytes.end);
        Entry& entry = cache_[hash % kReverseCacheCapacity];
        if (entry.version == version_ && entry.from == from && entry.start == bytes.start &&
            entry.end == bytes.end) {
          from = entry.value;
          continue;
        }
        ++size.states;
        entry = Entry{version_, from, bytes.start, bytes.end, next_state};
        from = next_state++;
      }
      ++size.alternates;
    });
  }
  return size;
}

AutomatonSize literal_trie_size(const std::vector<std::string>& literals) {
  struct Transition {
    uint8_t byte;
    std::size_t next;
  };
  // Each state's transitions fall into chunks, one per literal ending there (a match).
  struct State {
    std::vector<Transition> transitions;
    std::vector<std::pair<std::size_t, std::size_t>> chunks;
    std::size_t active_start() const { return chunks.empty() ? 0 : chunks.back().second; }
  };
  std::vector<State> states(1);
  for (const std::string& literal : literals) {
    std::size_t at = 0;
    for (const char c : literal) {
      const auto byte = static_cast<uint8_t>(c);
      const std::size_t begin = states[at].active_start();
      auto& transitions = states[at].transitions;
      const auto found = std::lower_bound(
          transitions.begin() + static_cast<std::ptrdiff_t>(begin), transitions.end(), byte,
          [](const Transition& t, uint8_t b) { return t.byte < b; });
      if (found != transitions.end() && found->byte == byte) {
        at = found->next;
        continue;
      }
      const std::size_t next = states.size();
      transitions.insert(found, Transition{byte, next});
      states.emplace_back();
      at = next;
    }
    State& state = states[at];
    if (state.transitions.empty() && !state.chunks.empty()) continue;
    state.chunks.emplace_back(state.active_start(), state.transitions.size());
  }

  // The compiled form: per state, a range or sparse state per chunk, and a union over them.
  AutomatonSize size;
  size.states = 1;  // the shared end
  struct Frame {
    std::size_t state;
    std::size_t chunk;  // the chunk being read; chunks.size() is the active one
    std::size_t transition;
    std::size_t union_size = 0;
    std::size_t sparse_size = 0;
  };
  const auto chunk_bounds = [&](const Frame& f) {
    const State& s = states[f.state];
    if (f.chunk < s.chunks.size()) return s.chunks[f.chunk];
    return std::pair<std::size_t, std::size_t>(s.active_start(), s.transitions.size());
  };
  std::vector<Frame> stack;
  Frame f{0, 0, chunk_bounds(Frame{0, 0, 0}).first};
  while (true) {
    const auto [begin, end] = chunk_bounds(f);
    if (f.transition < end) {
      const Transition t = states[f.state].transitions[f.transition++];
      ++f.sparse_size;
      if (!states[t.next].transitions.empty()) {
        stack.push_back(f);
        f = Frame{t.next, 0, 0};
        f.transition = chunk_bounds(f).first;
      }
      continue;
    }
    if (f.sparse_size > 0) {
      ++size.states;
      if (f.sparse_size > 1) size.transitions += f.sparse_size;
      f.sparse_size = 0;
      ++f.union_size;
    }
    if (f.chunk < states[f.state].chunks.size()) {
      ++f.chunk;
      ++f.union_size;
      f.transition = chunk_bounds(f).first;
      continue;
    }
    ++size.states;
    size.alternates += f.union_size;
    if (stack.empty()) return size;
    f = stack.back();
    stack.pop_back();
  }
}

}  // namespace vyr::search
