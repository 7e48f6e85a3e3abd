#include "lookups/search/pattern/longest_match.hpp"

#include <algorithm>

#include "common/utf8.hpp"
#include "lookups/search/pattern/re2_pattern.hpp"
#include "lookups/search/pattern/unicode_classes.hpp"

namespace vyr::search {
namespace {

// Beyond any text this module reads; sums and products saturate here.
constexpr uint64_t kUnbounded = uint64_t{1} << 62;

uint64_t saturating_add(uint64_t a, uint64_t b) {
  return std::min(a + b, kUnbounded);
}

uint64_t saturating_multiply(uint64_t a, uint64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > kUnbounded / b ? kUnbounded : a * b;
}

// The longest UTF-8 encoding among the code points of a set; none for an empty set.
uint64_t longest_encoding(const CodePointSet& set) {
  if (set.empty()) return 0;
  return utf8_length(set.ranges().back().last);
}

// Whether a part is anchored at each end, in one of two senses (lines or whole texts).
struct Anchoring {
  bool start = false;
  bool end = false;
};

class Measure {
 public:
  explicit Measure(bool line_mode) : line_mode_(line_mode) {}

  // The longest match of the part in bytes (kUnbounded for none), and its anchoring; `flags`
  // changes as flag groups such as (?i) are read, as for the rest of the enclosing group.
  uint64_t longest(const PatternNode& node, uint8_t& flags, Anchoring& anchoring) const {
    anchoring = Anchoring{};
    switch (node.kind) {
      case NodeKind::kFlags:
        flags = with_flags(flags, node);
        return 0;
      case NodeKind::kEmpty:
        return 0;
      case NodeKind::kAssertion:
        anchoring.start = is_start_anchor(node.assertion, flags);
        anchoring.end = is_end_anchor(node.assertion, flags);
        return 0;
      case NodeKind::kLiteral: {
        if (!(flags & flag::kCaseInsensitive)) return utf8_length(node.first);
        CodePointSet folded = CodePointSet::single(node.first);
        close_over_case(folded, flags & flag::kUnicode);
        return longest_encoding(folded);
      }
      case NodeKind::kDot:
        return 4;
      case NodeKind::kCodePoints:
        return longest_encoding(*node.code_points);
      case NodeKind::kUnicodeClass:
      case NodeKind::kPerlClass:
      case NodeKind::kBracketed: {
        auto set = class_code_points(node, flags);
        return set ? longest_encoding(*set) : kUnbounded;
      }
      case NodeKind::kGroup: {
        uint8_t inner = with_flags(flags, node);
        return longest(node.children.front(), inner, anchoring);
      }
      case NodeKind::kRepetition: {
        Anchoring child;
        const uint64_t each = longest(node.children.front(), flags, child);
        if (node.min > 0) anchoring = child;
        if (each == 0) return 0;
        return node.max ? saturating_multiply(each, *node.max) : kUnbounded;
      }
      case NodeKind::kAlternation:
        return alternation(node, flags, anchoring);
      case NodeKind::kConcat:
        return concatenation(node, flags, anchoring);
      default:
        return kUnbounded;
    }
  }

 private:
  uint64_t alternation(const PatternNode& node, uint8_t& flags, Anchoring& anchoring) const {
    uint64_t most = 0;
    anchoring = Anchoring{true, true};
    for (const PatternNode& branch : node.children) {
      Anchoring each;
      most = std::max(most, longest(branch, flags, each));
      anchoring.start = anchoring.start && each.start;
      anchoring.end = anchoring.end && each.end;
    }
    return most;
  }

  // Anchored at the start when its first part that is not a flag group (or empty) is; at the
  // end likewise with its last part.
  uint64_t concatenation(const PatternNode& node, uint8_t& flags, Anchoring& anchoring) const {
    uint64_t total = 0;
    bool first = true;
    for (const PatternNode& child : node.children) {
      Anchoring each;
      total = saturating_add(total, longest(child, flags, each));
      if (child.kind == NodeKind::kFlags || child.kind == NodeKind::kEmpty) continue;
      if (first) anchoring.start = each.start;
      anchoring.end = each.end;
      first = false;
    }
    return total;
  }

  bool is_start_anchor(Assertion assertion, uint8_t flags) const {
    return assertion == Assertion::kStartText ||
           (assertion == Assertion::kStartLine && (line_mode_ || !(flags & flag::kMultiLine)));
  }

  bool is_end_anchor(Assertion assertion, uint8_t flags) const {
    return assertion == Assertion::kEndText ||
           (assertion == Assertion::kEndLine && (line_mode_ || !(flags & flag::kMultiLine)));
  }

  bool line_mode_;
};

std::optional<uint64_t> anchored_longest(const PatternNode& tree, bool line_mode) {
  uint8_t flags = flag::kUnicode;
  Anchoring anchoring;
  const uint64_t most = Measure(line_mode).longest(tree, flags, anchoring);
  if (!anchoring.start || !anchoring.end || most >= kUnbounded) return std::nullopt;
  return most;
}

}  // namespace

bool starts_at_text_start(const PatternNode& tree) {
  uint8_t flags = flag::kUnicode;
  Anchoring anchoring;
  Measure(false).longest(tree, flags, anchoring);
  return anchoring.start;
}

LongestMatch longest_match(const PatternNode& tree) {
  return LongestMatch{anchored_longest(tree, true), anchored_longest(tree, false)};
}

}  // namespace vyr::search
