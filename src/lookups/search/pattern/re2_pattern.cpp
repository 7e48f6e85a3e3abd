#include "lookups/search/pattern/re2_pattern.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "common/utf8.hpp"
#include "lookups/search/pattern/boundary_paths.hpp"
#include "lookups/search/pattern/code_point_set.hpp"
#include "lookups/search/pattern/compiled_size.hpp"
#include "lookups/search/pattern/longest_match.hpp"
#include "lookups/search/pattern/pattern_ends.hpp"
#include "lookups/search/pattern/unicode_classes.hpp"
#include "lookups/search/pattern/word_boundaries.hpp"

namespace vyr::search {
namespace {

constexpr std::string_view kInvalidUtf8 = "pattern can match invalid UTF-8";
constexpr std::string_view kUnicodeNotAllowed = "Unicode not allowed here";
// What this search cannot run: it needs look-around, which a linear-time engine lacks.
constexpr std::string_view kCrlfLineAnchor =
    "line anchors in CRLF mode are not supported by this search";

// RE2 takes counts up to 1000, and nested counts whose product stays within that.
constexpr uint32_t kRepeatBudget = 1000;
// Written-out repetitions longer than this could never fit the program size limit.
constexpr std::size_t kExpansionLimit = 4 * static_cast<std::size_t>(kPatternSizeLimit);

template <class T>
using Translated = std::expected<T, PatternError>;

std::unexpected<PatternError> refuse(PatternSpan where, std::string_view reason) {
  return std::unexpected(PatternError{std::string(reason), where, std::nullopt});
}

const CodePointSet& surrogates() {
  static const CodePointSet set = CodePointSet::range(0xD800, 0xDFFF);
  return set;
}

bool is_ascii_alnum(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void append_escaped(std::string& out, char32_t c) {
  if (is_ascii_alnum(c)) {
    out += static_cast<char>(c);
    return;
  }
  char escape[16];
  std::snprintf(escape, sizeof escape, "\\x{%X}", static_cast<unsigned>(c));
  out += escape;
}

void append_literal(std::string& out, char32_t c) {
  if (c > 0x7F) {
    append_utf8(out, c);
  } else {
    append_escaped(out, c);
  }
}

void append_items(std::string& out, const CodePointSet& set) {
  for (const CodePointRange& range : set.ranges()) {
    append_escaped(out, range.first);
    if (range.last != range.first) {
      out += '-';
      append_escaped(out, range.last);
    }
  }
}

// A class as RE2 reads it, written the shorter way round. Surrogates never occur in UTF-8
// text, so either form means the same.
std::string class_text(CodePointSet set) {
  set.subtract(surrogates());
  if (set.is_single()) {
    std::string text;
    append_literal(text, set.ranges().front().first);
    return text;
  }
  CodePointSet complement = set;
  complement.negate();
  complement.subtract(surrogates());
  if (set.empty()) return "[^\\x{0}-\\x{10FFFF}]";
  std::string text;
  if (!complement.empty() && complement.ranges().size() < set.ranges().size()) {
    text = "[^";
    append_items(text, complement);
  } else {
    text = "[";
    append_items(text, set);
  }
  text += ']';
  return text;
}

struct Fragment {
  std::string exact;
  std::string line_candidates;
  std::optional<std::string> literal;  // when the fragment is plain text

  static Fragment same(std::string text) {
    Fragment fragment{text, text, std::nullopt};
    return fragment;
  }
  static Fragment text(std::string plain) {
    return Fragment{std::string(), std::string(), std::move(plain)}.with_literal_forms();
  }
  Fragment with_literal_forms() {
    for (const char32_t c : utf32()) append_literal(exact, c);
    line_candidates = exact;
    return std::move(*this);
  }
  std::u32string utf32() const {
    std::u32string out;
    const std::string& plain = *literal;
    for (std::size_t i = 0; i < plain.size();) {
      const DecodedChar decoded = decode_utf8_at(plain, i);
      out += decoded.code_point;
      i += decoded.length;
    }
    return out;
  }
  void append(const Fragment& next) {
    exact += next.exact;
    line_candidates += next.line_candidates;
    if (literal && next.literal) {
      *literal += *next.literal;
    } else {
      literal.reset();
    }
  }
  void wrap(std::string_view suffix) {
    exact = "(?:" + exact + ")" + std::string(suffix);
    line_candidates = "(?:" + line_candidates + ")" + std::string(suffix);
    if (!suffix.empty()) literal.reset();
  }
};

// Written between repetitions side by side: RE2 would merge x?x?... into one nested
// repetition, which it compiles in quadratic time; an empty group in between prevents that.
const Fragment kRunSeparator = Fragment::same("(?:)");

// x{0,n} beyond RE2's counts, written so that RE2 compiles it in linear time and its DFA
// stays small: a chain of optional chunks (?:x{c}(?:x{c}(?:x{c})?)?)? then x{0,s}, s < 2c.
// After k copies read from where the run starts, only a few places in it are live (the chunk
// k falls in, and the tail), where copies written side by side (x{0,100}x{0,100}...) would
// have every split of k live at once, too many states for RE2's DFA.
Fragment optional_chain(const Fragment& copy, uint64_t copies, uint32_t chunk,
                        std::string_view lazy) {
  // x{n} or x{0,n}, with the laziness of the run.
  const auto counted = [&](std::string_view opening, uint64_t n) {
    std::string counts(opening);
    counts += std::to_string(n);
    counts += '}';
    counts += lazy;
    Fragment part = copy;
    part.wrap(counts);
    return part;
  };
  const uint64_t chunks = copies < chunk ? 0 : (copies - (chunk - 1)) / chunk;
  Fragment written = Fragment::same("");
  const Fragment opening = Fragment::same("(?:");
  std::string closing_text = ")?";
  closing_text += lazy;
  const Fragment closing = Fragment::same(std::move(closing_text));
  const Fragment one_chunk = chunk == 1 ? copy : counted("{", chunk);
  for (uint64_t i = 0; i < chunks; ++i) {
    written.append(opening);
    written.append(one_chunk);
  }
  for (uint64_t i = 0; i < chunks; ++i) written.append(closing);
  written.append(kRunSeparator);
  if (const uint64_t rest = copies - chunks * chunk; rest > 0) {
    written.append(counted("{0,", rest));
  }
  return written;
}

class Translator {
 public:
  // Without expansion, counts beyond RE2's are read once only: enough to find every fault.
  Translator(const PatternNode& tree, bool expand)
      : boundaries_(tree, flag::kUnicode, class_set, class_text), expand_(expand) {}

  const WordBoundaries& boundaries() const { return boundaries_; }
  bool long_runs() const { return long_runs_; }

  static Translated<CodePointSet> code_points(const PatternNode& node, uint8_t flags) {
    return class_set(node, flags);
  }

  Translated<Fragment> translate(const PatternNode& node, uint8_t& flags, uint32_t budget) {
    const bool unicode = flags & flag::kUnicode;
    switch (node.kind) {
      case NodeKind::kEmpty:
        return Fragment::text("");
      case NodeKind::kFlags:
        flags = with_flags(flags, node);
        return Fragment::text("");
      case NodeKind::kLiteral:
        return literal(node, flags);
      case NodeKind::kDot: {
        if (!unicode) return refuse(node.span, kInvalidUtf8);
        return Fragment::same(class_text(dot_code_points(flags)));
      }
      case NodeKind::kAssertion:
        return assertion(node, flags);
      case NodeKind::kCodePoints:
        return Fragment::same(class_text(*node.code_points));
      case NodeKind::kUnicodeClass:
      case NodeKind::kPerlClass:
      case NodeKind::kBracketed: {
        auto set = class_set(node, flags);
        if (!set) return std::unexpected(std::move(set.error()));
        return Fragment::same(class_text(std::move(*set)));
      }
      case NodeKind::kRepetition:
        return repetition(node, flags, budget);
      case NodeKind::kGroup: {
        uint8_t inner = with_flags(flags, node);
        auto child = translate(node.children.front(), inner, budget);
        if (child) child->wrap("");
        return child;
      }
      case NodeKind::kAlternation: {
        std::vector<Re2Forms> branches;
        for (const PatternNode& child : node.children) {
          auto branch = translate(child, flags, budget);
          if (!branch) return branch;
          branches.push_back(
              Re2Forms{std::move(branch->exact), std::move(branch->line_candidates)});
        }
        Re2Forms joined = boundaries_.join_branches(std::move(branches));
        Fragment alternation{std::move(joined.exact), std::move(joined.line_candidates),
                             std::nullopt};
        alternation.wrap("");
        return alternation;
      }
      case NodeKind::kConcat: {
        Fragment joined = Fragment::text("");
        const PatternNode* previous = nullptr;
        for (const PatternNode& child : node.children) {
          auto part = translate(child, flags, budget);
          if (!part) return part;
          if (previous && previous->kind == NodeKind::kRepetition &&
              child.kind == NodeKind::kRepetition) {
            joined.append(kRunSeparator);
          }
          joined.append(*part);
          previous = &child;
        }
        return joined;
      }
      default:  // class items occur only inside brackets
        return refuse(node.span, kInvalidUtf8);
    }
  }

 private:
  static Translated<Fragment> literal(const PatternNode& node, uint8_t flags) {
    const bool unicode = flags & flag::kUnicode;
    const char32_t c = node.first;
    if (!unicode && node.byte_escape && c > 0x7F) return refuse(node.span, kInvalidUtf8);
    if (!(flags & flag::kCaseInsensitive)) {
      std::string plain;
      append_utf8(plain, c);
      return Fragment::text(std::move(plain));
    }
    CodePointSet folded = CodePointSet::single(c);
    close_over_case(folded, unicode);
    return Fragment::same(class_text(std::move(folded)));
  }

  Translated<Fragment> assertion(const PatternNode& node, uint8_t flags) const {
    const bool multi_line = flags & flag::kMultiLine;
    switch (node.assertion) {
      case Assertion::kStartLine:
        if (!multi_line) return Fragment{"\\A", "(?m:^)", std::nullopt};
        if (flags & flag::kCrlf) return refuse(node.span, kCrlfLineAnchor);
        return Fragment::same("(?m:^)");
      case Assertion::kEndLine:
        if (!multi_line) return Fragment{"\\z", "(?m:$)", std::nullopt};
        if (flags & flag::kCrlf) return refuse(node.span, kCrlfLineAnchor);
        return Fragment::same("(?m:$)");
      case Assertion::kStartText:
        return Fragment{"\\A", "(?m:^)", std::nullopt};
      case Assertion::kEndText:
        return Fragment{"\\z", "(?m:$)", std::nullopt};
      default: {
        const BoundaryWriting& written = boundaries_.writing(node);
        if (written.always) return Fragment::text("");
        return Fragment{written.exact, written.line_candidates, std::nullopt};
      }
    }
  }

  Translated<Fragment> repetition(const PatternNode& node, uint8_t& flags, uint32_t budget) {
    const bool greedy = node.greedy != static_cast<bool>(flags & flag::kSwapGreed);
    const char* lazy = greedy ? "" : "?";
    const uint32_t min = node.min;
    const std::optional<uint32_t> max = node.max;
    const PatternNode& child_node = node.children.front();
    if (max == 0u) {
      // No copy at all is the empty text, as the library reads it; the part is still read for
      // its faults, but never written out.
      const bool expand = std::exchange(expand_, false);
      auto child = translate(child_node, flags, budget);
      expand_ = expand;
      if (!child) return child;
      return Fragment::text("");
    }
    std::string op;
    if (min == 0 && max == 1) {
      op = "?";
    } else if (min == 0 && !max) {
      op = "*";
    } else if (min == 1 && !max) {
      op = "+";
    }
    if (!op.empty()) {
      auto child = translate(child_node, flags, budget);
      if (child) child->wrap(op + lazy);
      return child;
    }
    const uint32_t count = max ? *max : min;
    if (count <= budget) {
      auto child = translate(child_node, flags, count == 0 ? budget : budget / count);
      if (!child) return child;
      char counts[32];
      if (!max) {
        std::snprintf(counts, sizeof counts, "{%u,}%s", min, lazy);
      } else if (*max != min) {
        std::snprintf(counts, sizeof counts, "{%u,%u}%s", min, *max, lazy);
      } else {
        std::snprintf(counts, sizeof counts, "{%u}%s", min, lazy);
      }
      child->wrap(counts);
      return child;
    }
    // Beyond what RE2 counts: runs of at most `run` copies one after the other, each copy with
    // what remains of the budget (only whether a text matches is asked, so x{0,2500} may be
    // read as x{0,1000}x{0,1000}x{0,500}).
    const uint32_t run = std::max<uint32_t>(1, budget / counts_needed(child_node, budget));
    auto child = translate(child_node, flags, budget / run);
    if (!child || !expand_) return child;
    const uint64_t optional = max ? *max - min : 0;
    // Chunks of at most half a run keep the tail within one run.
    const uint32_t chunk = std::max<uint32_t>(1, run / 2);
    const uint64_t pieces = min / run + optional / chunk + 3;
    if (pieces * (child->exact.size() + 24) > kExpansionLimit) {
      PatternError too_large{std::string(), node.span, std::nullopt, true};
      return std::unexpected(std::move(too_large));
    }
    Fragment written = Fragment::same("");
    for (uint64_t copies = min; copies > 0;) {
      const auto n = static_cast<uint32_t>(std::min<uint64_t>(copies, run));
      char counts[32];
      std::snprintf(counts, sizeof counts, "{%u}", n);
      Fragment part = *child;
      part.wrap(counts);
      written.append(part);
      written.append(kRunSeparator);
      copies -= n;
    }
    if (max) {
      // Fixed copies run backwards as well as forwards; optional ones do not.
      long_runs_ = long_runs_ || optional > 0;
      written.append(optional_chain(*child, optional, chunk, lazy));
    } else {
      Fragment rest = *child;
      rest.wrap(std::string("*") + lazy);
      written.append(rest);
    }
    written.literal.reset();
    return written;
  }

  // The largest product of counts along any nesting of repetitions in the part, at most `cap`.
  static uint32_t counts_needed(const PatternNode& node, uint32_t cap) {
    uint64_t needed = 1;
    for (const PatternNode& child : node.children) {
      needed = std::max<uint64_t>(needed, counts_needed(child, cap));
    }
    if (node.kind == NodeKind::kRepetition) {
      needed *= std::max<uint32_t>(1, node.max ? *node.max : node.min);
    }
    return static_cast<uint32_t>(std::min<uint64_t>(needed, cap));
  }

  // Closes a class under case folding when asked, then negates it; without Unicode, a
  // class that reaches past ASCII could match part of a character.
  static Translated<CodePointSet> fold_and_negate(CodePointSet set, const PatternNode& node,
                                                  uint8_t flags) {
    const bool unicode = flags & flag::kUnicode;
    if (flags & flag::kCaseInsensitive) {
      close_over_case(set, unicode);
    }
    if (node.negated) set.negate();
    if (!unicode && !set.is_ascii()) return refuse(node.span, kInvalidUtf8);
    return set;
  }

  static Translated<CodePointSet> class_set(const PatternNode& node, uint8_t flags) {
    const bool unicode = flags & flag::kUnicode;
    switch (node.kind) {
      case NodeKind::kLiteral:
        if (!unicode && node.first > 0x7F) {
          return refuse(node.span, node.byte_escape ? kInvalidUtf8 : kUnicodeNotAllowed);
        }
        return CodePointSet::single(node.first);
      case NodeKind::kClassRange:
        for (const PatternNode& end : node.children) {
          if (auto checked = class_set(end, flags); !checked) return checked;
        }
        return CodePointSet::range(node.first, node.last);
      case NodeKind::kAsciiClass:
        return fold_and_negate(*ascii_class(node.name), node, flags);
      case NodeKind::kUnicodeClass: {
        if (!unicode) return refuse(node.span, kUnicodeNotAllowed);
        auto set =
            node.value ? unicode_property(node.name, *node.value) : unicode_property(node.name);
        if (!set) return refuse(node.span, set.error());
        return fold_and_negate(std::move(*set), node, flags);
      }
      case NodeKind::kPerlClass: {
        CodePointSet set =
            unicode ? unicode_perl_class(node.letter) : ascii_perl_class(node.letter);
        if (node.negated) set.negate();
        if (!unicode && !set.is_ascii()) return refuse(node.span, kInvalidUtf8);
        return set;
      }
      case NodeKind::kBracketed: {
        auto set = class_set(node.children.front(), flags);
        if (!set) return set;
        return fold_and_negate(std::move(*set), node, flags);
      }
      case NodeKind::kClassUnion: {
        CodePointSet all;
        for (const PatternNode& item : node.children) {
          auto set = class_set(item, flags);
          if (!set) return set;
          all.add(*set);
        }
        return all;
      }
      case NodeKind::kClassSetOperation: {
        auto lhs = class_set(node.children[0], flags);
        if (!lhs) return lhs;
        auto rhs = class_set(node.children[1], flags);
        if (!rhs) return rhs;
        if (flags & flag::kCaseInsensitive) {
          close_over_case(*lhs, unicode);
          close_over_case(*rhs, unicode);
        }
        if (node.letter == '&') {
          lhs->intersect(*rhs);
        } else if (node.letter == '-') {
          lhs->subtract(*rhs);
        } else {
          lhs->symmetric_difference(*rhs);
        }
        return lhs;
      }
      default:  // kEmpty
        return CodePointSet();
    }
  }

  WordBoundaries boundaries_;
  bool expand_;
  bool long_runs_ = false;
};

}  // namespace

std::expected<Re2Pattern, PatternError> read_pattern(std::string_view pattern) {
  auto tree = parse_pattern(pattern);
  if (!tree) return std::unexpected(std::move(tree.error()));
  bound_empty_repetitions(*tree);
  // Of the pattern as written, before its ends are dropped or its boundaries written out.
  const LongestMatch longest = longest_match(*tree);
  // The size is decided first but reported last: a fault anywhere in the pattern comes first.
  const bool too_large = compiled_size(*tree, kPatternSizeLimit) > kPatternSizeLimit;
  uint8_t flags = flag::kUnicode;
  std::optional<Translator> translator(std::in_place, *tree, !too_large);
  auto fragment = translator->translate(*tree, flags, kRepeatBudget);
  if (!fragment) return std::unexpected(std::move(fragment.error()));
  if (too_large)
    return std::unexpected(PatternError{std::string(), tree->span, std::nullopt, true});
  // The faults and the size are those of the pattern as written; what is searched can be less.
  if (trim_ends(*tree)) {
    flags = flag::kUnicode;
    translator.emplace(*tree, true);
    fragment = translator->translate(*tree, flags, kRepeatBudget);
    if (!fragment) return std::unexpected(std::move(fragment.error()));
  }
  // The dialect's own refusals come first: it has none for word boundaries.
  if (const auto& refused = translator->boundaries().refusal()) return std::unexpected(*refused);
  if (const auto open = translator->boundaries().open_neighbours()) {
    auto written_out = write_out_boundaries(*tree, Translator::code_points, *open);
    if (!written_out) return std::unexpected(std::move(written_out.error()));
    *tree = std::move(*written_out);
    flags = flag::kUnicode;
    translator.emplace(*tree, true);
    fragment = translator->translate(*tree, flags, kRepeatBudget);
    if (!fragment) return std::unexpected(std::move(fragment.error()));
  }
  Re2Pattern written{std::move(fragment->exact), std::move(fragment->line_candidates),
                     std::nullopt, translator->long_runs(), longest};
  if (fragment->literal && !fragment->literal->empty())
    written.literal = std::move(fragment->literal);
  return written;
}

std::expected<CodePointSet, PatternError> class_code_points(const PatternNode& node,
                                                            uint8_t flags) {
  return Translator::code_points(node, flags);
}

}  // namespace vyr::search
