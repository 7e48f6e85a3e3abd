#include "lookups/search/pattern/boundary_paths.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lookups/search/pattern/pattern_ends.hpp"
#include "lookups/search/pattern/unicode_classes.hpp"

namespace vyr::search {
namespace {

// What is known at a point of a way through the pattern: the kind of the last character
// (`prev`), or that nothing was consumed yet and the character before the match is still the
// text's own (kOpen), or that nothing after looks at it (kAny); and which kinds the next
// character may have (`need`, a bit per kind), as a boundary passed on the way demands.
constexpr int kOpen = -1;
constexpr int kAny = -2;

struct State {
  int prev;
  unsigned need;
  auto operator<=>(const State&) const = default;
};

// The tree of each way through a part, by the state it ends in.
using Ways = std::map<State, PatternNode>;

constexpr std::string_view kTooLarge =
    "this word boundary is not supported by this search: written out without look-around, the "
    "pattern would grow too large";

PatternNode node_of(NodeKind kind) {
  return PatternNode(kind, PatternSpan{0, 0});
}

PatternNode clone(const PatternNode& node) {
  PatternNode copy(node.kind, node.span);
  copy.first = node.first;
  copy.last = node.last;
  copy.byte_escape = node.byte_escape;
  copy.negated = node.negated;
  copy.letter = node.letter;
  copy.assertion = node.assertion;
  copy.name = node.name;
  copy.value = node.value;
  copy.min = node.min;
  copy.max = node.max;
  copy.greedy = node.greedy;
  copy.flags_on = node.flags_on;
  copy.flags_off = node.flags_off;
  copy.code_points = node.code_points;
  copy.children.reserve(node.children.size());
  for (const PatternNode& child : node.children) copy.children.push_back(clone(child));
  return copy;
}

PatternNode assertion_node(Assertion kind) {
  PatternNode node = node_of(NodeKind::kAssertion);
  node.assertion = kind;
  return node;
}

// ^ and $ of multi-line mode keep their flag; elsewhere they are the text's ends.
PatternNode line_anchor(Assertion kind, uint8_t flags) {
  const bool start = kind == Assertion::kStartLine || kind == Assertion::kStartText;
  const bool multi_line = (flags & flag::kMultiLine) &&
                          (kind == Assertion::kStartLine || kind == Assertion::kEndLine);
  if (!multi_line) return assertion_node(start ? Assertion::kStartText : Assertion::kEndText);
  PatternNode group = node_of(NodeKind::kGroup);
  group.flags_on = flag::kMultiLine;
  group.children.push_back(assertion_node(kind));
  return group;
}

void append(PatternNode& concat, PatternNode part) {
  if (part.kind == NodeKind::kEmpty) return;
  if (part.kind == NodeKind::kConcat) {
    for (PatternNode& child : part.children) concat.children.push_back(std::move(child));
  } else {
    concat.children.push_back(std::move(part));
  }
}

PatternNode sequence(PatternNode first, PatternNode second) {
  if (first.kind == NodeKind::kEmpty) return second;
  if (second.kind == NodeKind::kEmpty) return first;
  PatternNode concat = node_of(NodeKind::kConcat);
  append(concat, std::move(first));
  append(concat, std::move(second));
  return concat;
}

PatternNode either(PatternNode first, PatternNode second) {
  PatternNode alternation = node_of(NodeKind::kAlternation);
  for (PatternNode* part : {&first, &second}) {
    if (part->kind == NodeKind::kAlternation) {
      for (PatternNode& branch : part->children) alternation.children.push_back(std::move(branch));
    } else {
      alternation.children.push_back(std::move(*part));
    }
  }
  return alternation;
}

bool same(const PatternNode& a, const PatternNode& b) {
  if (a.kind != b.kind || a.assertion != b.assertion || a.min != b.min || a.max != b.max ||
      a.flags_on != b.flags_on || a.flags_off != b.flags_off ||
      a.children.size() != b.children.size()) {
    return false;
  }
  if (a.code_points != b.code_points &&
      (!a.code_points || !b.code_points || *a.code_points != *b.code_points)) {
    return false;
  }
  for (std::size_t i = 0; i < a.children.size(); ++i) {
    if (!same(a.children[i], b.children[i])) return false;
  }
  return true;
}

PatternNode parts_of(std::vector<PatternNode>& children, std::size_t begin, std::size_t end) {
  PatternNode concat = node_of(NodeKind::kConcat);
  for (std::size_t i = begin; i < end; ++i) concat.children.push_back(std::move(children[i]));
  if (concat.children.empty()) return node_of(NodeKind::kEmpty);
  if (concat.children.size() == 1) return std::move(concat.children.front());
  return concat;
}

// Two ways into one state: what they begin and end with alike is written once, around the
// alternation of what differs (ways split by the kind of a character often meet again).
PatternNode joined_ways(PatternNode first, PatternNode second) {
  if (first.kind != NodeKind::kConcat || second.kind != NodeKind::kConcat) {
    return either(std::move(first), std::move(second));
  }
  std::vector<PatternNode>& a = first.children;
  std::vector<PatternNode>& b = second.children;
  const std::size_t shortest = std::min(a.size(), b.size());
  std::size_t lead = 0;
  while (lead < shortest && same(a[lead], b[lead])) ++lead;
  std::size_t trail = 0;
  while (trail < shortest - lead && same(a[a.size() - 1 - trail], b[b.size() - 1 - trail])) {
    ++trail;
  }
  if (lead == 0 && trail == 0) return either(std::move(first), std::move(second));
  PatternNode middle = either(parts_of(a, lead, a.size() - trail),
                              parts_of(b, lead, b.size() - trail));
  PatternNode joined = parts_of(a, 0, lead);
  joined = sequence(std::move(joined), std::move(middle));
  return sequence(std::move(joined), parts_of(a, a.size() - trail, a.size()));
}

void add_way(Ways& ways, State state, PatternNode tree) {
  auto [at, inserted] = ways.try_emplace(state);
  at->second = inserted ? std::move(tree) : joined_ways(std::move(at->second), std::move(tree));
}

PatternNode repeated(PatternNode body, uint32_t min, std::optional<uint32_t> max) {
  if (max == 0u) return node_of(NodeKind::kEmpty);
  if (min == 1 && max == 1u) return body;
  PatternNode repetition = node_of(NodeKind::kRepetition);
  repetition.min = min;
  repetition.max = max;
  repetition.children.push_back(std::move(body));
  return repetition;
}

std::size_t size_of(const PatternNode& node) {
  std::size_t size = 1;
  for (const PatternNode& child : node.children) size += size_of(child);
  return size;
}

// The ranges of the classes of a written tree, which is what RE2 takes time to compile.
std::size_t ranges_of(const PatternNode& node) {
  std::size_t ranges = node.code_points ? node.code_points->ranges().size() : 0;
  for (const PatternNode& child : node.children) ranges += ranges_of(child);
  return ranges;
}

class Writer {
 public:
  Writer(const PatternNode& tree, const WordBoundaries::ClassSet& class_set)
      : class_set_(class_set),
        budget_(std::min(kBoundaryGrowthLimit * size_of(tree) + 64, kBoundaryPartLimit)) {
    read_kinds(tree, flag::kUnicode);
    mark(tree);
    note_follow(tree, false);
  }

  std::optional<PatternNode> write(const PatternNode& tree) {
    uint8_t flags = flag::kUnicode;
    Ways ways = split(tree, State{kOpen, all_kinds()}, flags);
    std::optional<PatternNode> written;
    for (auto& [state, way] : ways) {
      PatternNode with_test = sequence(std::move(way), trailing_test(state.need));
      written = written ? joined_ways(std::move(*written), std::move(with_test))
                        : std::move(with_test);
    }
    if (over_limit_) return std::nullopt;
    if (!written) return set_node(CodePointSet());  // no way through: matches nothing
    return written;
  }

 private:
  // The kinds of character the pattern's boundaries tell apart: the ASCII word characters,
  // the other word characters, and the rest (where the text's ends belong too), as far as
  // boundaries of each mode occur.
  void read_kinds(const PatternNode& node, uint8_t flags) {
    std::array<bool, 2> modes{};  // ASCII, Unicode
    note_modes(node, flags, modes);
    const CodePointSet ascii = ascii_perl_class('w');
    const CodePointSet unicode = unicode_perl_class('w');
    CodePointSet rest = CodePointSet::range(0, kMaxCodePoint);
    if (modes[0]) {
      kinds_.push_back(ascii);
      rest.subtract(ascii);
    }
    if (modes[1]) {
      CodePointSet others = unicode;
      if (modes[0]) others.subtract(ascii);
      kinds_.push_back(std::move(others));
      rest.subtract(unicode);
    }
    kinds_.push_back(std::move(rest));
    const unsigned count = static_cast<unsigned>(kinds_.size());
    non_word_ = count - 1;
    words_[0] = modes[0] ? 1u : 0u;
    words_[1] = modes[0] ? 3u : 1u;
  }

  void note_modes(const PatternNode& node, uint8_t& flags, std::array<bool, 2>& modes) {
    if (is_word_assertion(node)) modes[(flags & flag::kUnicode) ? 1 : 0] = true;
    if (node.kind == NodeKind::kFlags) flags = with_flags(flags, node);
    uint8_t inner = node.kind == NodeKind::kGroup ? with_flags(flags, node) : flags;
    for (const PatternNode& child : node.children) note_modes(child, inner, modes);
    if (node.kind == NodeKind::kConcat || node.kind == NodeKind::kAlternation) flags = inner;
  }

  unsigned all_kinds() const { return (1u << kinds_.size()) - 1; }
  unsigned non_word_bit() const { return 1u << non_word_; }

  // Whether the node holds an assertion of any kind.
  bool mark(const PatternNode& node) {
    bool holds_one = node.kind == NodeKind::kAssertion;
    for (const PatternNode& child : node.children) holds_one = mark(child) || holds_one;
    if (holds_one) holders_[&node] = true;
    return holds_one;
  }
  bool holds_assertion(const PatternNode& node) const { return holders_.contains(&node); }

  static bool passable(const PatternNode& node) { return matches_empty(node, true); }

  // Whether a word assertion can be met from the node's start before a character is consumed.
  static bool starts_with_boundary(const PatternNode& node) {
    switch (node.kind) {
      case NodeKind::kAssertion:
        return is_word_assertion(node);
      case NodeKind::kRepetition:
        return node.max != 0u && starts_with_boundary(node.children.front());
      case NodeKind::kGroup:
        return starts_with_boundary(node.children.front());
      case NodeKind::kAlternation:
        for (const PatternNode& branch : node.children) {
          if (starts_with_boundary(branch)) return true;
        }
        return false;
      case NodeKind::kConcat:
        for (const PatternNode& child : node.children) {
          if (starts_with_boundary(child)) return true;
          if (!passable(child)) return false;
        }
        return false;
      default:
        return false;
    }
  }

  // Notes for each node whether a word assertion can be met after it before a character is
  // consumed: only then does the kind of its last character matter.
  void note_follow(const PatternNode& node, bool followed) {
    if (followed) followed_[&node] = true;
    switch (node.kind) {
      case NodeKind::kConcat: {
        bool after = followed;
        for (std::size_t i = node.children.size(); i > 0; --i) {
          const PatternNode& child = node.children[i - 1];
          note_follow(child, after);
          after = starts_with_boundary(child) || (passable(child) && after);
        }
        return;
      }
      case NodeKind::kRepetition: {
        const PatternNode& child = node.children.front();
        const bool again = !node.max || *node.max > 1;
        note_follow(child, followed || (again && starts_with_boundary(child)));
        return;
      }
      default:
        for (const PatternNode& child : node.children) note_follow(child, followed);
    }
  }
  bool followed(const PatternNode& node) const { return followed_.contains(&node); }

  // Whether what is known of the last character matters to the node.
  bool looks_back(const PatternNode& node) const {
    return starts_with_boundary(node) || (passable(node) && followed(node));
  }

  // Past the limit the writing goes on with empty copies, and its result is not used.
  bool spend(std::size_t nodes, std::size_t ranges = 0) {
    if (nodes > budget_ || ranges > range_budget_) over_limit_ = true;
    budget_ = over_limit_ ? 0 : budget_ - nodes;
    range_budget_ = over_limit_ ? 0 : range_budget_ - ranges;
    return !over_limit_;
  }

  PatternNode copy(const PatternNode& tree) {
    if (over_limit_) return node_of(NodeKind::kEmpty);
    return spend(size_of(tree), ranges_of(tree)) ? clone(tree) : node_of(NodeKind::kEmpty);
  }

  PatternNode set_node(CodePointSet set) {
    spend(1, set.ranges().size());
    PatternNode node = node_of(NodeKind::kCodePoints);
    node.code_points = std::make_shared<const CodePointSet>(std::move(set));
    return node;
  }

  PatternNode kind_class(unsigned mask) { return set_node(kind_set(mask)); }

  // The character just before the match, of the given kind (the text's start counting as a
  // character of the last kind).
  PatternNode leading_test(unsigned kind) {
    PatternNode test = kind_class(1u << kind);
    if (kind != non_word_) return test;
    return either(assertion_node(Assertion::kStartText), std::move(test));
  }

  PatternNode trailing_test(unsigned need) {
    if (need == all_kinds()) return node_of(NodeKind::kEmpty);
    PatternNode test = kind_class(need);
    if (!(need & non_word_bit())) return test;
    return either(std::move(test), assertion_node(Assertion::kEndText));
  }

  CodePointSet kind_set(unsigned mask) const {
    CodePointSet set;
    for (unsigned k = 0; k < kinds_.size(); ++k) {
      if (mask & (1u << k)) set.add(kinds_[k]);
    }
    return set;
  }

  // Ways through a node.
  Ways split(const PatternNode& node, State in, uint8_t& flags) {
    if (!holds_assertion(node)) return plain(node, in, flags);
    switch (node.kind) {
      case NodeKind::kAssertion:
        return assertion(node, in, flags);
      case NodeKind::kGroup: {
        uint8_t inner = with_flags(flags, node);
        return split(node.children.front(), in, inner);
      }
      case NodeKind::kAlternation: {
        Ways ways;
        for (const PatternNode& branch : node.children) {
          for (auto& [state, way] : split(branch, in, flags)) add_way(ways, state, std::move(way));
        }
        return ways;
      }
      case NodeKind::kConcat: {
        const std::vector<uint8_t> at = flags_along(node, flags);
        Ways ways;
        ways.emplace(in, node_of(NodeKind::kEmpty));
        for (std::size_t i = 0; i < node.children.size(); ++i) {
          uint8_t child_flags = at[i];
          ways = then(std::move(ways), node.children[i], child_flags);
        }
        flags = flags_after(node, flags);
        return ways;
      }
      case NodeKind::kRepetition:
        return repetition(node, in, flags);
      default:
        return plain(node, in, flags);
    }
  }

  // The ways so far, each followed by the ways through `node`.
  Ways then(Ways ways, const PatternNode& node, uint8_t flags) {
    if (over_limit_) return {};
    if (!looks_back(node)) {  // what came last is forgotten: ways that need the same merge
      Ways merged;
      for (auto& [state, way] : ways) add_way(merged, State{kAny, state.need}, std::move(way));
      ways = std::move(merged);
    }
    Ways next;
    for (auto& [state, way] : ways) {
      uint8_t node_flags = flags;
      Ways after = split(node, state, node_flags);
      std::size_t left = after.size();
      for (auto& [end, part] : after) {
        PatternNode before = --left == 0 ? std::move(way) : copy(way);
        add_way(next, end, sequence(std::move(before), std::move(part)));
      }
    }
    return next;
  }

  Ways assertion(const PatternNode& node, State in, uint8_t flags) {
    Ways ways;
    switch (node.assertion) {
      case Assertion::kStartLine:
      case Assertion::kStartText:
        // The character before is a line feed or the text's start.
        if (in.prev >= 0 && static_cast<unsigned>(in.prev) != non_word_) return ways;
        ways.emplace(State{static_cast<int>(non_word_), in.need},
                     line_anchor(node.assertion, flags));
        return ways;
      case Assertion::kEndLine:
      case Assertion::kEndText: {
        const unsigned need = in.need & non_word_bit();
        if (need == 0) return ways;
        if (in.prev == kOpen && followed(node)) {
          // Tested before the anchor, which stands where the test leaves the match.
          for (unsigned k = 0; k < kinds_.size(); ++k) {
            spend(2);
            ways.emplace(State{static_cast<int>(k), need},
                         sequence(leading_test(k), line_anchor(node.assertion, flags)));
          }
          return ways;
        }
        ways.emplace(State{in.prev, need}, line_anchor(node.assertion, flags));
        return ways;
      }
      default:
        break;
    }
    const unsigned words = words_[(flags & flag::kUnicode) ? 1 : 0];
    const auto pass = [&](unsigned kind, PatternNode test) {
      const bool word_before = words & (1u << kind);
      unsigned allowed = 0;
      for (unsigned k = 0; k < kinds_.size(); ++k) {
        if (word_assertion_holds(node.assertion, word_before, words & (1u << k))) {
          allowed |= 1u << k;
        }
      }
      const unsigned need = in.need & allowed;
      if (need != 0) add_way(ways, State{static_cast<int>(kind), need}, std::move(test));
    };
    if (in.prev == kOpen) {
      for (unsigned k = 0; k < kinds_.size(); ++k) {
        spend(2);
        pass(k, leading_test(k));
      }
    } else if (in.prev == kAny) {
      over_limit_ = true;  // not reached: a boundary always looks back
    } else {
      pass(static_cast<unsigned>(in.prev), node_of(NodeKind::kEmpty));
    }
    return ways;
  }

  Ways repetition(const PatternNode& node, State in, uint8_t flags) {
    const PatternNode& body = node.children.front();
    Ways ways;
    ways.emplace(in, node_of(NodeKind::kEmpty));
    const uint32_t unrolled = node.max ? *node.max : node.min;
    if (unrolled > kBoundaryRoundLimit) {
      over_limit_ = true;
      return ways;
    }
    for (uint32_t i = 0; i < node.min; ++i) ways = then(std::move(ways), body, flags);
    if (node.max == node.min) return ways;
    if (!node.max) return loop(body, std::move(ways), flags);
    Ways all;
    for (const auto& [state, way] : ways) add_way(all, state, copy(way));
    for (uint32_t i = node.min; i < *node.max; ++i) {
      ways = then(std::move(ways), body, flags);
      for (const auto& [state, way] : ways) add_way(all, state, copy(way));
    }
    return all;
  }

  // Any number of further rounds: the states the rounds can pass through are few, and the
  // ways between them are joined as an automaton's are (state by state, with loops starred).
  Ways loop(const PatternNode& body, Ways from, uint8_t flags) {
    std::vector<State> states;
    for (const auto& [state, way] : from) states.push_back(state);
    std::vector<std::vector<std::optional<PatternNode>>> step;
    for (std::size_t i = 0; i < states.size(); ++i) {
      uint8_t body_flags = flags;
      Ways after = split(body, states[i], body_flags);
      step.emplace_back(states.size());
      for (auto& [end, part] : after) {
        std::size_t j = 0;
        while (j < states.size() && states[j] != end) ++j;
        if (j == states.size()) {
          if (states.size() >= kBoundaryRoundLimit) {
            over_limit_ = true;
            return from;
          }
          states.push_back(end);
          for (auto& row : step) row.resize(states.size());
        }
        step[i][j] = std::move(part);
      }
    }
    const std::size_t n = states.size();
    for (auto& row : step) row.resize(n);
    // Paths from i to j through states up to k.
    for (std::size_t k = 0; k < n; ++k) {
      std::optional<PatternNode> cycle;
      if (step[k][k]) cycle = repeated(copy(*step[k][k]), 0, std::nullopt);
      std::vector<std::vector<std::optional<PatternNode>>> next(n);
      for (std::size_t i = 0; i < n; ++i) {
        next[i].resize(n);
        for (std::size_t j = 0; j < n; ++j) {
          if (step[i][j]) next[i][j] = copy(*step[i][j]);
          if (i == k && j != k && step[k][j] && cycle) {
            next[k][j] = sequence(copy(*cycle), std::move(*next[k][j]));
          }
          if (i == k || j == k || !step[i][k] || !step[k][j]) continue;
          PatternNode through = copy(*step[i][k]);
          if (cycle) through = sequence(std::move(through), copy(*cycle));
          through = sequence(std::move(through), copy(*step[k][j]));
          next[i][j] = next[i][j] ? either(std::move(*next[i][j]), std::move(through))
                                  : std::move(through);
        }
        if (i != k && step[i][k] && cycle) {
          next[i][k] = sequence(std::move(*next[i][k]), copy(*cycle));
        }
      }
      if (cycle) {
        next[k][k] = sequence(copy(*step[k][k]), std::move(*cycle));
      }
      step = std::move(next);
    }
    Ways ways;
    for (auto& [state, way] : from) {
      std::size_t i = 0;
      while (states[i] != state) ++i;
      add_way(ways, state, copy(way));
      for (std::size_t j = 0; j < n; ++j) {
        if (!step[i][j]) continue;
        add_way(ways, states[j], sequence(copy(way), copy(*step[i][j])));
      }
    }
    return ways;
  }

  // A part with no assertion in it: what only its first and last characters decide.
  Ways plain(const PatternNode& node, State in, uint8_t& flags) {
    Ways ways;
    uint8_t node_flags = flags;
    const bool track = followed(node);
    if (in.need == all_kinds() && !track) {
      ways.emplace(State{kAny, in.need}, flat(node, node_flags));
      flags = flags_after(node, flags);
      return ways;
    }
    if (passable(node)) ways.emplace(in, node_of(NodeKind::kEmpty));
    if (track) {
      for (unsigned k = 0; k < kinds_.size(); ++k) {
        uint8_t copy_flags = flags;
        if (auto way = ends(node, copy_flags, in.need, 1u << k)) {
          add_way(ways, State{static_cast<int>(k), all_kinds()}, std::move(*way));
        }
      }
    } else {
      uint8_t copy_flags = flags;
      if (auto way = ends(node, copy_flags, in.need, all_kinds())) {
        add_way(ways, State{kAny, all_kinds()}, std::move(*way));
      }
    }
    flags = flags_after(node, flags);
    return ways;
  }

  // The part as it is, its flags applied.
  PatternNode flat(const PatternNode& node, uint8_t& flags) {
    spend(1);
    switch (node.kind) {
      case NodeKind::kFlags:
        flags = with_flags(flags, node);
        return node_of(NodeKind::kEmpty);
      case NodeKind::kEmpty:
        return node_of(NodeKind::kEmpty);
      case NodeKind::kAssertion:
        return line_anchor(node.assertion, flags);
      case NodeKind::kGroup: {
        uint8_t inner = with_flags(flags, node);
        return flat(node.children.front(), inner);
      }
      case NodeKind::kRepetition: {
        uint8_t inner = flags;
        return repeated(flat(node.children.front(), inner), node.min, node.max);
      }
      case NodeKind::kConcat:
      case NodeKind::kAlternation: {
        PatternNode out = node_of(node.kind);
        for (const PatternNode& child : node.children) out.children.push_back(flat(child, flags));
        return out;
      }
      default:
        return set_node(WordBoundaries::characters(node, flags, class_set_));
    }
  }

  // The non-empty texts of a part with no assertion whose first character is of a kind in
  // `first` and whose last one of a kind in `last`; none when there are none.
  std::optional<PatternNode> ends(const PatternNode& node, uint8_t& flags, unsigned first,
                                  unsigned last) {
    spend(1);
    switch (node.kind) {
      case NodeKind::kFlags:
        flags = with_flags(flags, node);
        return std::nullopt;
      case NodeKind::kEmpty:
      case NodeKind::kAssertion:
        return std::nullopt;
      case NodeKind::kGroup: {
        uint8_t inner = with_flags(flags, node);
        return ends(node.children.front(), inner, first, last);
      }
      case NodeKind::kAlternation: {
        std::optional<PatternNode> all;
        for (const PatternNode& branch : node.children) {
          auto way = ends(branch, flags, first, last);
          if (!way) continue;
          all = all ? either(std::move(*all), std::move(*way)) : std::move(*way);
        }
        return all;
      }
      case NodeKind::kConcat:
        return concat_ends(node, flags, first, last);
      case NodeKind::kRepetition:
        return repetition_ends(node, flags, first, last);
      default: {
        CodePointSet set = WordBoundaries::characters(node, flags, class_set_);
        set.intersect(kind_set(first & last));
        if (set.empty()) return std::nullopt;
        return set_node(set);
      }
    }
  }

  // The first character comes from the first part that consumes one, the last from the last.
  std::optional<PatternNode> concat_ends(const PatternNode& node, uint8_t& flags, unsigned first,
                                         unsigned last) {
    const std::vector<PatternNode>& children = node.children;
    const std::vector<uint8_t> at = flags_along(node, flags);
    flags = flags_after(node, flags);
    std::optional<PatternNode> all;
    for (std::size_t i = 0; i < children.size(); ++i) {
      for (std::size_t j = children.size(); j > i; --j) {
        std::optional<PatternNode> way;
        uint8_t first_flags = at[i];
        if (j - 1 == i) {
          way = ends(children[i], first_flags, first, last);
        } else {
          auto opening = ends(children[i], first_flags, first, all_kinds());
          uint8_t last_flags = at[j - 1];
          auto closing = opening ? ends(children[j - 1], last_flags, all_kinds(), last)
                                 : std::nullopt;
          if (opening && closing) {
            PatternNode middle = node_of(NodeKind::kConcat);
            for (std::size_t m = i + 1; m + 1 < j; ++m) {
              uint8_t middle_flags = at[m];
              append(middle, flat(children[m], middle_flags));
            }
            way = sequence(sequence(std::move(*opening), std::move(middle)), std::move(*closing));
          }
        }
        if (way) all = all ? either(std::move(*all), std::move(*way)) : std::move(*way);
        if (!passable(children[j - 1])) break;
      }
      if (!passable(children[i])) break;
    }
    return all;
  }

  // One round consumes, or a first and a last one with any rounds between them.
  std::optional<PatternNode> repetition_ends(const PatternNode& node, uint8_t flags,
                                             unsigned first, unsigned last) {
    if (node.max == 0u) return std::nullopt;
    const PatternNode& body = node.children.front();
    const bool empty_rounds = passable(body);
    const uint32_t least = empty_rounds ? 1 : std::max<uint32_t>(node.min, 1);
    if (first == all_kinds() || last == all_kinds()) {  // one end restricted: one round
      uint8_t body_flags = flags;
      auto restricted = ends(body, body_flags, first, last);
      if (!restricted) return std::nullopt;
      body_flags = flags;
      std::optional<uint32_t> others_max;
      if (node.max) others_max = *node.max - 1;
      PatternNode others = repeated(flat(body, body_flags), least - 1, others_max);
      return last == all_kinds() ? sequence(std::move(*restricted), std::move(others))
                                 : sequence(std::move(others), std::move(*restricted));
    }
    std::optional<PatternNode> all;
    if (least <= 1) {
      uint8_t body_flags = flags;
      all = ends(body, body_flags, first, last);
    }
    if (!node.max || *node.max >= 2) {
      uint8_t body_flags = flags;
      auto opening = ends(body, body_flags, first, all_kinds());
      body_flags = flags;
      auto closing = opening ? ends(body, body_flags, all_kinds(), last) : std::nullopt;
      if (opening && closing) {
        body_flags = flags;
        const uint32_t between_min = least >= 2 ? least - 2 : 0;
        std::optional<uint32_t> between_max;
        if (node.max) between_max = *node.max - 2;
        PatternNode between = repeated(flat(body, body_flags), between_min, between_max);
        PatternNode way =
            sequence(sequence(std::move(*opening), std::move(between)), std::move(*closing));
        all = all ? either(std::move(*all), std::move(way)) : std::move(way);
      }
    }
    return all;
  }

  const WordBoundaries::ClassSet& class_set_;
  std::size_t budget_;
  std::size_t range_budget_ = kBoundaryRangeLimit;
  bool over_limit_ = false;
  std::vector<CodePointSet> kinds_;
  unsigned non_word_ = 0;
  std::array<unsigned, 2> words_{};  // the word kinds of ASCII and of Unicode boundaries
  std::unordered_map<const PatternNode*, bool> holders_;
  std::unordered_map<const PatternNode*, bool> followed_;
};

}  // namespace

std::expected<PatternNode, PatternError> write_out_boundaries(
    const PatternNode& tree, const WordBoundaries::ClassSet& class_set, PatternSpan first_open) {
  Writer writer(tree, class_set);
  std::optional<PatternNode> written = writer.write(tree);
  if (!written) return std::unexpected(PatternError{std::string(kTooLarge), first_open, std::nullopt});
  return std::move(*written);
}

}  // namespace vyr::search
