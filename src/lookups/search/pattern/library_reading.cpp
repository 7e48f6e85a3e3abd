#include "lookups/search/pattern/library_reading.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "common/utf8.hpp"
#include "lookups/search/pattern/re2_pattern.hpp"
#include "lookups/search/pattern/unicode_classes.hpp"

namespace vyr::search {
namespace {

using Kind = Lowered::Kind;

std::optional<uint64_t> checked_add(std::optional<uint64_t> a, std::optional<uint64_t> b) {
  if (!a || !b || *a > UINT64_MAX - *b) return std::nullopt;
  return *a + *b;
}

Lowered empty() {
  Lowered node;
  node.min_len = 0;
  node.max_len = 0;
  return node;
}

Lowered literal(std::string bytes) {
  if (bytes.empty()) return empty();
  Lowered node;
  node.kind = Kind::kLiteral;
  node.min_len = node.max_len = bytes.size();
  node.bytes = std::move(bytes);
  return node;
}

// The library's classes hold scalar values only, yet a range written across the surrogates
// (`[\x{D7FF}-\x{E000}]`, or any range a negation leaves there) stays one range, unequal to
// the class of its two ends. Such a range keeps the surrogates here; they add no sequence.
std::vector<CodePointRange> library_ranges(CodePointSet set) {
  constexpr char32_t kBelow = 0xD7FF;
  constexpr char32_t kAbove = 0xE000;
  const bool spans = std::ranges::any_of(set.ranges(), [](const CodePointRange& range) {
    return range.first <= kBelow && range.last >= kAbove;
  });
  set.subtract(CodePointSet::range(kBelow + 1, kAbove - 1));
  std::vector<CodePointRange> ranges = set.ranges();
  if (spans) {
    const auto below = std::ranges::find_if(
        ranges, [](const CodePointRange& range) { return range.last == kBelow; });
    below->last = std::next(below)->last;
    ranges.erase(std::next(below));
  }
  return ranges;
}

Lowered class_of(const CodePointSet& set) {
  std::vector<CodePointRange> ranges = library_ranges(set);
  if (ranges.size() == 1 && ranges.front().first == ranges.front().last) {
    std::string bytes;
    append_utf8(bytes, ranges.front().first);
    return literal(std::move(bytes));
  }
  Lowered node;
  node.kind = Kind::kClass;
  node.ranges = std::move(ranges);
  if (!node.ranges.empty()) {
    node.min_len = utf8_length(node.ranges.front().first);
    node.max_len = utf8_length(node.ranges.back().last);
    node.position_dependent = node.ranges.back().last > 0x7F;
  }
  return node;
}

// An assertion as the library names it: ^ and $ are the text's ends unless multi-line, and
// the word assertions come in a Unicode and an ASCII kind.
Lowered look_of(Assertion assertion, uint8_t flags) {
  constexpr int kStart = 0;
  constexpr int kEnd = 1;
  const bool multi_line = flags & flag::kMultiLine;
  int which = 0;
  switch (assertion) {
    case Assertion::kStartText:
      which = kStart;
      break;
    case Assertion::kEndText:
      which = kEnd;
      break;
    case Assertion::kStartLine:
    case Assertion::kEndLine:
      which = assertion == Assertion::kStartLine ? kStart : kEnd;
      if (multi_line) which += flags & flag::kCrlf ? 4 : 2;
      break;
    default:
      which = 8 + 2 * static_cast<int>(assertion) + ((flags & flag::kUnicode) ? 1 : 0);
  }
  Lowered node = empty();
  node.kind = Kind::kLook;
  node.look = which;
  node.anchored = which == kStart;
  node.anchored_end = which == kEnd;
  return node;
}

Lowered capture(Lowered child) {
  Lowered node;
  node.kind = Kind::kCapture;
  node.min_len = child.min_len;
  node.max_len = child.max_len;
  node.anchored = child.anchored;
  node.anchored_end = child.anchored_end;
  node.position_dependent = child.position_dependent;
  node.children.push_back(std::move(child));
  return node;
}

Lowered repetition(uint32_t min, std::optional<uint32_t> max, bool greedy, Lowered child) {
  if (child.max_len == 0u) {
    min = std::min(min, 1u);
    max = std::min(max.value_or(1), 1u);
  }
  if (min == 0 && max == 0u) return empty();
  if (min == 1 && max == 1u) return child;
  Lowered node;
  node.kind = Kind::kRepetition;
  node.min = min;
  node.max = max;
  node.greedy = greedy;
  if (child.min_len) {
    const uint64_t product = *child.min_len * min;
    node.min_len = min != 0 && product / min != *child.min_len ? UINT64_MAX : product;
  }
  if (max && child.max_len && (*max == 0 || *child.max_len <= UINT64_MAX / *max)) {
    node.max_len = *child.max_len * *max;
  }
  node.anchored = min > 0 && child.anchored;
  node.anchored_end = min > 0 && child.anchored_end;
  node.position_dependent = child.position_dependent;
  node.children.push_back(std::move(child));
  return node;
}

Lowered concat(std::vector<Lowered> parts) {
  std::vector<Lowered> flat;
  std::optional<std::string> pending;
  const auto add = [&](Lowered part) {
    if (part.kind == Kind::kLiteral) {
      if (pending) {
        *pending += part.bytes;
      } else {
        pending = std::move(part.bytes);
      }
      return;
    }
    if (part.kind == Kind::kEmpty) return;
    if (pending) flat.push_back(literal(std::move(*pending)));
    pending.reset();
    flat.push_back(std::move(part));
  };
  for (Lowered& part : parts) {
    if (part.kind == Kind::kConcat) {
      for (Lowered& inner : part.children) add(std::move(inner));
    } else {
      add(std::move(part));
    }
  }
  if (pending) flat.push_back(literal(std::move(*pending)));
  if (flat.empty()) return empty();
  if (flat.size() == 1) return std::move(flat.front());
  Lowered node;
  node.kind = Kind::kConcat;
  node.min_len = node.max_len = 0;
  // An assertion at either end counts as long as only empty parts stand before it.
  for (const Lowered& part : flat) {
    node.anchored = node.anchored || part.anchored;
    if (part.max_len != 0u) break;
  }
  for (auto part = flat.rbegin(); part != flat.rend(); ++part) {
    node.anchored_end = node.anchored_end || part->anchored_end;
    if (part->max_len != 0u) break;
  }
  for (const Lowered& part : flat) {
    if (node.min_len) {
      node.min_len =
          part.min_len
              ? std::optional(*node.min_len + std::min(*part.min_len, UINT64_MAX - *node.min_len))
              : std::nullopt;
    }
    node.max_len = checked_add(node.max_len, part.max_len);
    node.position_dependent = node.position_dependent || part.position_dependent;
  }
  node.children = std::move(flat);
  return node;
}

Lowered alternation(std::vector<Lowered> branches);

// An alternation whose branches all begin with the same parts is those parts followed by
// an alternation of the rest.
std::optional<Lowered> lift_common_prefix(std::vector<Lowered>& branches) {
  if (branches.size() <= 1) return std::nullopt;
  for (const Lowered& branch : branches) {
    if (branch.kind != Kind::kConcat) return std::nullopt;
  }
  std::size_t common = branches.front().children.size();
  for (const Lowered& branch : branches) {
    std::size_t same = 0;
    while (same < common && same < branch.children.size() &&
           branch.children[same] == branches.front().children[same]) {
      ++same;
    }
    common = same;
    if (common == 0) return std::nullopt;
  }
  std::vector<Lowered> prefix;
  std::vector<Lowered> suffixes;
  for (Lowered& branch : branches) {
    std::vector<Lowered> rest(
        std::make_move_iterator(branch.children.begin() + static_cast<std::ptrdiff_t>(common)),
        std::make_move_iterator(branch.children.end()));
    branch.children.resize(common);
    if (prefix.empty()) prefix = std::move(branch.children);
    suffixes.push_back(concat(std::move(rest)));
  }
  prefix.push_back(alternation(std::move(suffixes)));
  return concat(std::move(prefix));
}

Lowered alternation(std::vector<Lowered> branches) {
  std::vector<Lowered> flat;
  for (Lowered& branch : branches) {
    if (branch.kind == Kind::kAlternation) {
      for (Lowered& inner : branch.children) flat.push_back(std::move(inner));
    } else {
      flat.push_back(std::move(branch));
    }
  }
  if (flat.empty()) return class_of(CodePointSet());
  if (flat.size() == 1) return std::move(flat.front());
  // Single characters, or classes, side by side are one class.
  const bool singletons = std::ranges::all_of(flat, [](const Lowered& branch) {
    if (branch.kind != Kind::kLiteral) return false;
    const DecodedChar decoded = decode_utf8_at(branch.bytes, 0);
    return decoded.code_point != kInvalidCodePoint && decoded.length == branch.bytes.size();
  });
  const bool classes =
      std::ranges::all_of(flat, [](const Lowered& branch) { return branch.kind == Kind::kClass; });
  if (singletons || classes) {
    CodePointSet set;
    for (const Lowered& branch : flat) {
      if (singletons) {
        const char32_t c = decode_utf8_at(branch.bytes, 0).code_point;
        set.add(c, c);
      } else {
        for (const CodePointRange& range : branch.ranges) set.add(range.first, range.last);
      }
    }
    return class_of(std::move(set));
  }
  if (auto lifted = lift_common_prefix(flat)) return std::move(*lifted);
  Lowered node;
  node.kind = Kind::kAlternation;
  bool min_poisoned = false;
  bool max_poisoned = false;
  bool first = true;
  for (const Lowered& branch : flat) {
    if (!min_poisoned) {
      if (!branch.min_len) {
        node.min_len.reset();
        min_poisoned = true;
      } else if (!node.min_len || *branch.min_len < *node.min_len) {
        node.min_len = branch.min_len;
      }
    }
    if (!max_poisoned) {
      if (!branch.max_len) {
        node.max_len.reset();
        max_poisoned = true;
      } else if (!node.max_len || *branch.max_len > *node.max_len) {
        node.max_len = branch.max_len;
      }
    }
    node.anchored = first ? branch.anchored : node.anchored && branch.anchored;
    node.anchored_end = first ? branch.anchored_end : node.anchored_end && branch.anchored_end;
    first = false;
    node.position_dependent = node.position_dependent || branch.position_dependent;
  }
  node.children = std::move(flat);
  return node;
}

// Reads the pattern tree the way the library's translator does.
class Lowering {
 public:
  Lowered lower(const PatternNode& node, uint8_t& flags) {
    const bool unicode = flags & flag::kUnicode;
    switch (node.kind) {
      case NodeKind::kFlags:
        flags = with_flags(flags, node);
        return empty();
      case NodeKind::kLiteral:
        return lower_literal(node, flags);
      case NodeKind::kDot: {
        CodePointSet any = dot_code_points(flags);
        if (!unicode) any.intersect(CodePointSet::range(0, 0xFF));
        return class_of(std::move(any));
      }
      case NodeKind::kAssertion:
        return look_of(node.assertion, flags);
      case NodeKind::kUnicodeClass:
      case NodeKind::kPerlClass:
      case NodeKind::kBracketed: {
        auto set = class_code_points(node, flags);
        return class_of(set ? std::move(*set) : CodePointSet());
      }
      case NodeKind::kRepetition: {
        Lowered child = lower(node.children.front(), flags);
        const bool greedy = node.greedy != static_cast<bool>(flags & flag::kSwapGreed);
        return repetition(node.min, node.max, greedy, std::move(child));
      }
      case NodeKind::kGroup: {
        uint8_t inner = with_flags(flags, node);
        Lowered child = lower(node.children.front(), inner);
        return node.capturing ? capture(std::move(child)) : child;
      }
      case NodeKind::kAlternation: {
        std::vector<Lowered> branches;
        for (const PatternNode& child : node.children) branches.push_back(lower(child, flags));
        return alternation(std::move(branches));
      }
      case NodeKind::kConcat: {
        // Literals side by side are joined as they come, which keeps long texts cheap.
        std::vector<Lowered> parts;
        for (const PatternNode& child : node.children) {
          Lowered part = lower(child, flags);
          if (part.kind == Kind::kLiteral && !parts.empty() &&
              parts.back().kind == Kind::kLiteral) {
            parts.back().bytes += part.bytes;
          } else {
            parts.push_back(std::move(part));
          }
        }
        return concat(std::move(parts));
      }
      default:
        return empty();
    }
  }

 private:
  static Lowered lower_literal(const PatternNode& node, uint8_t flags) {
    const bool unicode = flags & flag::kUnicode;
    if (flags & flag::kCaseInsensitive) {
      CodePointSet folded = CodePointSet::single(node.first);
      close_over_case(folded, unicode);
      return class_of(std::move(folded));
    }
    std::string bytes;
    if (!unicode && node.byte_escape) {
      bytes += static_cast<char>(node.first);
    } else {
      append_utf8(bytes, node.first);
    }
    return literal(std::move(bytes));
  }
};

}  // namespace

Lowered library_reading(const PatternNode& tree) {
  uint8_t flags = flag::kUnicode;
  return Lowering().lower(tree, flags);
}

}  // namespace vyr::search
