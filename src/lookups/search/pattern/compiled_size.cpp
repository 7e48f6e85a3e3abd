#include "lookups/search/pattern/compiled_size.hpp"

#include <algorithm>
#include <ranges>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lookups/search/pattern/automaton_size.hpp"
#include "lookups/search/pattern/library_reading.hpp"
#include "lookups/search/pattern/literal_answers.hpp"

namespace vyr::search {
namespace {

using Kind = Lowered::Kind;

enum class Direction : uint8_t { kForward, kReverse };

// Follows the library's compiler state by state, counting instead of building. Each part's
// share is remembered where it does not depend on the numbers of the states before it, so a
// repetition of such a part costs one multiplication.
//
// The reverse automaton (which finds where a match starts) reads each concatenation from its
// end, has no capture states, is anchored by an assertion at the end instead of the start,
// and compiles classes and literal tries the other way round.
class Measure {
 public:
  Measure(uint64_t limit, Direction direction)
      : limit_(limit), reverse_(direction == Direction::kReverse) {}

  uint64_t total(const Lowered& tree) {
    const bool anchored = reverse_ ? tree.anchored_end : tree.anchored;
    // An unanchored search starts with a lazy loop over any byte.
    if (anchored) {
      add_states(1);
    } else {
      add_states(3);
      add_extra(kAlternate + kTransition);
    }
    if (!reverse_) add_states(1);  // the implicit group's start
    const Ref inner = compile(tree);
    add_states(reverse_ ? 1 : 2);  // the group's end (forward only) and the match
    patch(inner.end_union);
    if (!anchored) add_extra(kAlternate);
    return size();
  }

 private:
  static constexpr uint64_t kState = 32;
  static constexpr uint64_t kTransition = 8;
  static constexpr uint64_t kAlternate = 4;

  struct Ref {
    bool end_union = false;
  };
  struct Share {
    uint64_t states;
    uint64_t extra;
    Ref ref;
  };

  uint64_t size() const { return saturating_add(saturating_mul(states_, kState), extra_); }
  bool over() const { return size() > limit_; }
  static uint64_t saturating_add(uint64_t a, uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
  }
  static uint64_t saturating_mul(uint64_t a, uint64_t b) {
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
  }
  void add_states(uint64_t n) { states_ = saturating_add(states_, n); }
  void add_extra(uint64_t n) { extra_ = saturating_add(extra_, n); }
  // Linking from an alternation state adds an alternate to it.
  void patch(bool from_union) {
    if (from_union) add_extra(kAlternate);
  }

  Ref compile(const Lowered& node) {
    if (!node.position_dependent) {
      if (auto known = shares_.find(&node); known != shares_.end()) {
        add_states(known->second.states);
        add_extra(known->second.extra);
        return known->second.ref;
      }
      const uint64_t states = states_;
      const uint64_t extra = extra_;
      const Ref ref = compile_anew(node);
      shares_.emplace(&node, Share{states_ - states, extra_ - extra, ref});
      return ref;
    }
    return compile_anew(node);
  }

  // `count` copies of a part, one after the other; nothing more is counted once over.
  Ref repeat(const Lowered& node, uint64_t count) {
    if (count == 0) {
      add_states(1);
      return Ref{};
    }
    Ref ref = compile(node);
    if (!node.position_dependent) {
      const Share& share = shares_.at(&node);
      add_states(saturating_mul(share.states, count - 1));
      add_extra(saturating_mul(share.extra + (ref.end_union ? kAlternate : 0), count - 1));
      return ref;
    }
    for (uint64_t i = 1; i < count && !over(); ++i) {
      patch(ref.end_union);
      ref = compile(node);
    }
    return ref;
  }

  Ref compile_anew(const Lowered& node) {
    switch (node.kind) {
      case Kind::kEmpty:
      case Kind::kLook:
        add_states(1);
        return Ref{};
      case Kind::kLiteral:
        add_states(node.bytes.size());
        return Ref{};
      case Kind::kClass:
        if (node.ranges.empty() || node.ranges.back().last <= 0x7F) {
          add_states(2);
          add_extra(kTransition * node.ranges.size());
        } else {
          add(reverse_ ? utf8_reverse_.measure(node.ranges, states_)
                       : utf8_.measure(node.ranges, states_));
        }
        return Ref{};
      case Kind::kCapture: {
        if (reverse_) return compile(node.children.front());
        add_states(1);
        const Ref inner = compile(node.children.front());
        add_states(1);
        patch(inner.end_union);
        return Ref{};
      }
      case Kind::kConcat:
        return reverse_ ? concat(node.children | std::views::reverse) : concat(node.children);
      case Kind::kAlternation:
        return alternation(node);
      case Kind::kRepetition:
        return repetition(node);
    }
    return Ref{};
  }

  void add(const AutomatonSize& added) {
    add_states(added.states);
    add_extra(added.transitions * kTransition + added.alternates * kAlternate);
  }

  Ref concat(std::ranges::input_range auto&& parts) {
    Ref last;
    bool first = true;
    for (const Lowered& part : parts) {
      if (!first) patch(last.end_union);
      last = compile(part);
      first = false;
      if (over()) break;
    }
    return last;
  }

  Ref alternation(const Lowered& node) {
    const bool all_literals = std::ranges::all_of(
        node.children, [](const Lowered& branch) { return branch.kind == Kind::kLiteral; });
    if (all_literals) {
      // The reverse trie holds each literal back to front.
      std::vector<std::string> literals;
      for (const Lowered& branch : node.children) {
        literals.push_back(reverse_ ? std::string(branch.bytes.rbegin(), branch.bytes.rend())
                                    : branch.bytes);
      }
      add(literal_trie_size(literals));
      return Ref{};
    }
    // The union and its end come after the first two branches.
    const Ref first = compile(node.children[0]);
    const Ref second = compile(node.children[1]);
    add_states(2);
    add_extra(2 * kAlternate);
    patch(first.end_union);
    patch(second.end_union);
    for (std::size_t i = 2; i < node.children.size() && !over(); ++i) {
      const Ref branch = compile(node.children[i]);
      add_extra(kAlternate);
      patch(branch.end_union);
    }
    return Ref{};
  }

  Ref repetition(const Lowered& node) {
    const Lowered& child = node.children.front();
    const uint32_t min = node.min;
    if (min == 0 && node.max == 1u) {
      add_states(1);
      const Ref inner = compile(child);
      add_states(1);
      add_extra(2 * kAlternate);
      patch(inner.end_union);
      return Ref{};
    }
    if (!node.max) {
      if (min == 0) {
        if (child.min_len && *child.min_len > 0) {
          add_states(1);
          const Ref inner = compile(child);
          add_extra(kAlternate);
          patch(inner.end_union);
          return Ref{true};
        }
        const Ref inner = compile(child);
        add_states(3);
        patch(inner.end_union);
        add_extra(4 * kAlternate);
        return Ref{};
      }
      if (min == 1) {
        const Ref inner = compile(child);
        add_states(1);
        patch(inner.end_union);
        add_extra(kAlternate);
        return Ref{true};
      }
      const Ref prefix = repeat(child, min - 1);
      const Ref last = compile(child);
      add_states(1);
      patch(prefix.end_union);
      patch(last.end_union);
      add_extra(kAlternate);
      return Ref{true};
    }
    const Ref prefix = repeat(child, min);
    if (min == *node.max) return prefix;
    add_states(1);
    const uint64_t optional = *node.max - min;
    Ref previous = prefix;
    if (!child.position_dependent) {
      // Each optional copy: a union, the part, links into and out of the union.
      const Ref inner = compile(child);
      add_states(1);
      add_extra(2 * kAlternate);
      patch(previous.end_union);
      const Share& share = shares_.at(&child);
      const uint64_t step =
          saturating_add(share.extra, 2 * kAlternate + (inner.end_union ? kAlternate : 0));
      add_states(saturating_mul(share.states + 1, optional - 1));
      add_extra(saturating_mul(step, optional - 1));
      patch(inner.end_union);
      return Ref{};
    }
    for (uint64_t i = 0; i < optional && !over(); ++i) {
      add_states(1);
      const Ref inner = compile(child);
      patch(previous.end_union);
      add_extra(2 * kAlternate);
      previous = inner;
    }
    patch(previous.end_union);
    return Ref{};
  }

  uint64_t limit_;
  bool reverse_;
  uint64_t states_ = 0;
  uint64_t extra_ = 0;
  std::unordered_map<const Lowered*, Share> shares_;
  Utf8ClassSizes utf8_;
  Utf8ReverseClassSizes utf8_reverse_;
};

}  // namespace

void bound_empty_repetitions(PatternNode& tree) {
  for (PatternNode& child : tree.children) bound_empty_repetitions(child);
  if (tree.kind != NodeKind::kRepetition || consumes(tree.children.front())) return;
  tree.min = std::min(tree.min, 1u);
  tree.max = std::min(tree.max.value_or(1), 1u);
}

uint64_t compiled_size(const PatternNode& tree, uint64_t limit) {
  const Lowered lowered = library_reading(tree);
  uint64_t size = Measure(limit, Direction::kForward).total(lowered);
  if (size <= limit) size = std::max(size, Measure(limit, Direction::kReverse).total(lowered));
  // Asked only where it matters, since most patterns are not literals.
  if (size > limit && answered_without_automaton(lowered)) return 0;
  return size;
}

}  // namespace vyr::search
