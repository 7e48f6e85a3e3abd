#include "lookups/search/pattern/pattern_syntax.hpp"

#include <utility>

#include "common/utf8.hpp"
#include "lookups/search/pattern/unicode_classes.hpp"

namespace vyr::search {

PatternNode::~PatternNode() {
  if (children.empty()) return;
  std::vector<PatternNode> pending = std::move(children);
  while (!pending.empty()) {
    PatternNode node = std::move(pending.back());
    pending.pop_back();
    for (PatternNode& child : node.children) pending.push_back(std::move(child));
    node.children.clear();
  }
}

CodePointSet dot_code_points(uint8_t flags) {
  CodePointSet any = CodePointSet::range(0, kMaxCodePoint);
  if (!(flags & flag::kDotAll)) {
    any.subtract(CodePointSet::single('\n'));
    if (flags & flag::kCrlf) any.subtract(CodePointSet::single('\r'));
  }
  return any;
}

bool consumes(const PatternNode& node) {
  switch (node.kind) {
    case NodeKind::kLiteral:
    case NodeKind::kDot:
    case NodeKind::kUnicodeClass:
    case NodeKind::kPerlClass:
    case NodeKind::kBracketed:
    case NodeKind::kCodePoints:
      return true;
    case NodeKind::kRepetition:
      return node.max != 0u && consumes(node.children.front());
    default:
      for (const PatternNode& child : node.children) {
        if (consumes(child)) return true;
      }
      return false;
  }
}

namespace {

// The dialect's own texts for each kind of fault.
constexpr std::string_view kClassEscapeInvalid = "invalid escape sequence found in character class";
constexpr std::string_view kClassRangeInvalid =
    "invalid character class range, the start must be <= the end";
constexpr std::string_view kClassRangeLiteral = "invalid range boundary, must be a literal";
constexpr std::string_view kClassUnclosed = "unclosed character class";
constexpr std::string_view kDecimalInvalid = "decimal literal invalid";
constexpr std::string_view kEscapeHexEmpty = "hexadecimal literal empty";
constexpr std::string_view kEscapeHexInvalid = "hexadecimal literal is not a Unicode scalar value";
constexpr std::string_view kEscapeHexInvalidDigit = "invalid hexadecimal digit";
constexpr std::string_view kEscapeUnexpectedEof =
    "incomplete escape sequence, reached end of pattern prematurely";
constexpr std::string_view kEscapeUnrecognized = "unrecognized escape sequence";
constexpr std::string_view kFlagDanglingNegation = "dangling flag negation operator";
constexpr std::string_view kFlagDuplicate = "duplicate flag";
constexpr std::string_view kFlagRepeatedNegation = "flag negation operator repeated";
constexpr std::string_view kFlagUnexpectedEof = "expected flag but got end of regex";
constexpr std::string_view kFlagUnrecognized = "unrecognized flag";
constexpr std::string_view kGroupNameDuplicate = "duplicate capture group name";
constexpr std::string_view kGroupNameEmpty = "empty capture group name";
constexpr std::string_view kGroupNameInvalid = "invalid capture group character";
constexpr std::string_view kGroupNameUnexpectedEof = "unclosed capture group name";
constexpr std::string_view kGroupUnclosed = "unclosed group";
constexpr std::string_view kGroupUnopened = "unopened group";
constexpr std::string_view kNestLimitExceeded =
    "exceed the maximum number of nested parentheses/brackets (250)";
constexpr std::string_view kRepetitionCountInvalid =
    "invalid repetition count range, the start must be <= the end";
constexpr std::string_view kRepetitionCountDecimalEmpty =
    "repetition quantifier expects a valid decimal";
constexpr std::string_view kRepetitionCountUnclosed = "unclosed counted repetition";
constexpr std::string_view kRepetitionMissing = "repetition operator missing expression";
constexpr std::string_view kSpecialWordBoundaryUnclosed =
    "special word boundary assertion is either unclosed or contains an invalid character";
constexpr std::string_view kSpecialWordBoundaryUnrecognized =
    "unrecognized special word boundary assertion, valid choices are: start, end, start-half "
    "or end-half";
constexpr std::string_view kSpecialWordOrRepetitionUnexpectedEof =
    "found either the beginning of a special word boundary or a bounded repetition on a \\b "
    "with an opening brace, but no closing brace";
constexpr std::string_view kUnicodeClassInvalid = "invalid Unicode character class";
constexpr std::string_view kUnsupportedBackreference = "backreferences are not supported";
constexpr std::string_view kUnsupportedLookAround =
    "look-around, including look-ahead and look-behind, is not supported";

constexpr std::size_t kNestLimit = 250;

template <class T>
using Parsed = std::expected<T, PatternError>;

bool is_meta_character(char32_t c) {
  return std::u32string_view(U"\\.+*?()|[]{}^$#&-~").find(c) != std::u32string_view::npos;
}

bool is_escapeable_character(char32_t c) {
  if (is_meta_character(c)) return true;
  if (c > 0x7F) return false;
  const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return !alnum && c != '<' && c != '>';
}

bool is_hex(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hex_value(char32_t c) {
  if (c <= '9') return static_cast<int>(c - '0');
  return static_cast<int>((c | 0x20) - 'a' + 10);
}

bool is_capture_char(char32_t c, bool first) {
  if (first) return c == '_' || is_alphabetic(c);
  return c == '_' || c == '.' || c == '[' || c == ']' || is_alphanumeric(c);
}

bool is_scalar_value(uint64_t value) {
  return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

// A concatenation, alternation or class union of one item is that item; of none, empty.
PatternNode collapse(PatternNode node) {
  if (node.children.size() == 1) return std::move(node.children.front());
  if (node.children.empty()) return PatternNode(NodeKind::kEmpty, node.span);
  return node;
}

struct GroupState {
  bool alternation;
  PatternNode concat;  // for a group: what came before it
  PatternNode node;    // the group, or the alternation
  bool ignore_whitespace;
};

struct ClassState {
  bool operation;
  PatternNode items;  // for a bracket: the enclosing union; for an operation: its left side
  PatternNode set;    // for a bracket: the class being read
  char op;
};

struct CaptureName {
  std::u32string name;
  PatternSpan span;
};

class Parser {
 public:
  explicit Parser(std::string_view pattern) {
    for (std::size_t i = 0; i < pattern.size();) {
      const DecodedChar decoded = decode_utf8_at(pattern, i);
      offsets_.push_back(i);
      chars_.push_back(decoded.code_point == kInvalidCodePoint ? 0xFFFD : decoded.code_point);
      i += decoded.length;
    }
    offsets_.push_back(pattern.size());
  }

  Parsed<PatternNode> parse() {
    PatternNode concat(NodeKind::kConcat, here());
    while (true) {
      bump_space();
      if (eof()) break;
      Parsed<void> step;
      switch (ch()) {
        case '(':
          step = push_group(concat);
          break;
        case ')':
          step = pop_group(concat);
          break;
        case '|':
          push_alternate(concat);
          break;
        case '[': {
          auto bracketed = parse_set_class();
          if (!bracketed) return std::unexpected(std::move(bracketed.error()));
          concat.children.push_back(std::move(*bracketed));
          break;
        }
        case '?':
          step = uncounted_repetition(concat, 0, 1);
          break;
        case '*':
          step = uncounted_repetition(concat, 0, std::nullopt);
          break;
        case '+':
          step = uncounted_repetition(concat, 1, std::nullopt);
          break;
        case '{':
          step = counted_repetition(concat);
          break;
        default: {
          auto primitive = parse_primitive();
          if (!primitive) return std::unexpected(std::move(primitive.error()));
          concat.children.push_back(std::move(*primitive));
        }
      }
      if (!step) return std::unexpected(std::move(step.error()));
    }
    auto tree = pop_group_end(std::move(concat));
    if (!tree) return tree;
    if (auto deep = check_nesting(*tree, 0)) return std::unexpected(std::move(*deep));
    return tree;
  }

 private:
  // Reading position.
  bool eof() const { return pos_ >= chars_.size(); }
  char32_t ch() const { return chars_[pos_]; }
  std::optional<char32_t> peek() const {
    return pos_ + 1 < chars_.size() ? std::optional(chars_[pos_ + 1]) : std::nullopt;
  }
  bool bump() {
    if (eof()) return false;
    ++pos_;
    return !eof();
  }
  bool bump_if(std::u32string_view prefix) {
    if (std::u32string_view(chars_).substr(pos_).starts_with(prefix)) {
      pos_ += prefix.size();
      return true;
    }
    return false;
  }
  bool is_prefix(std::u32string_view prefix) const {
    return std::u32string_view(chars_).substr(pos_).starts_with(prefix);
  }
  // In verbose mode, skips blanks and comments.
  void bump_space() {
    if (!ignore_whitespace_) return;
    while (!eof()) {
      if (is_white_space(ch())) {
        bump();
      } else if (ch() == '#') {
        while (!eof()) {
          const char32_t c = ch();
          bump();
          if (c == '\n') break;
        }
      } else {
        break;
      }
    }
  }
  bool bump_and_bump_space() {
    if (!bump()) return false;
    bump_space();
    return !eof();
  }
  // The next character, past blanks and comments in verbose mode.
  std::optional<char32_t> peek_space() const {
    if (!ignore_whitespace_) return peek();
    std::size_t at = pos_ + 1;
    bool in_comment = false;
    for (; at < chars_.size(); ++at) {
      const char32_t c = chars_[at];
      if (in_comment) {
        if (c == '\n') in_comment = false;
      } else if (c == '#') {
        in_comment = true;
      } else if (!is_white_space(c)) {
        return c;
      }
    }
    return std::nullopt;
  }

  // Spans, in bytes of the pattern.
  PatternSpan span(std::size_t from, std::size_t to) const {
    return PatternSpan{offsets_[from], offsets_[to]};
  }
  PatternSpan here() const { return span(pos_, pos_); }
  PatternSpan span_char() const { return span(pos_, eof() ? pos_ : pos_ + 1); }
  static std::unexpected<PatternError> error(PatternSpan where, std::string_view reason) {
    return std::unexpected(PatternError{std::string(reason), where, std::nullopt});
  }

  // Groups and alternations.
  Parsed<void> push_group(PatternNode& concat) {
    auto group = parse_group();
    if (!group) return std::unexpected(std::move(group.error()));
    if (group->kind == NodeKind::kFlags) {
      if (group->flags_on & flag::kVerbose) ignore_whitespace_ = true;
      if (group->flags_off & flag::kVerbose) ignore_whitespace_ = false;
      concat.children.push_back(std::move(*group));
      return {};
    }
    const bool old_ignore_whitespace = ignore_whitespace_;
    if (group->flags_on & flag::kVerbose) ignore_whitespace_ = true;
    if (group->flags_off & flag::kVerbose) ignore_whitespace_ = false;
    groups_.push_back(
        GroupState{false, std::move(concat), std::move(*group), old_ignore_whitespace});
    concat = PatternNode(NodeKind::kConcat, here());
    return {};
  }

  Parsed<PatternNode> parse_group() {
    const std::size_t open = pos_;
    const PatternSpan open_span = span_char();
    bump();
    bump_space();
    if (is_prefix(U"?=") || is_prefix(U"?!") || is_prefix(U"?<=") || is_prefix(U"?<!")) {
      const std::size_t opening = is_prefix(U"?<") ? 3 : 2;  // marked whole
      return error(span(open, pos_ + opening), kUnsupportedLookAround);
    }
    const PatternSpan inner_span = here();
    PatternNode group(NodeKind::kGroup, open_span);
    if (bump_if(U"?P<") || bump_if(U"?<")) {
      if (auto named = parse_capture_name(); !named) return std::unexpected(named.error());
      group.capturing = true;
      return group;
    }
    if (bump_if(U"?")) {
      if (eof()) return error(open_span, kGroupUnclosed);
      if (auto flags = parse_flags(group); !flags) return std::unexpected(flags.error());
      const char32_t end = ch();
      bump();
      if (end == ')') {
        if (group.flags_on == 0 && group.flags_off == 0) {
          return error(inner_span, kRepetitionMissing);
        }
        group.kind = NodeKind::kFlags;
        group.span.end = offsets_[pos_];
      }
      return group;
    }
    group.capturing = true;
    return group;
  }

  Parsed<void> parse_capture_name() {
    if (eof()) return error(here(), kGroupNameUnexpectedEof);
    const std::size_t start = pos_;
    while (true) {
      if (ch() == '>') break;
      if (!is_capture_char(ch(), pos_ == start)) return error(span_char(), kGroupNameInvalid);
      if (!bump()) break;
    }
    const std::size_t end = pos_;
    if (eof()) return error(here(), kGroupNameUnexpectedEof);
    bump();
    if (end == start) return error(span(start, start), kGroupNameEmpty);
    CaptureName name{std::u32string(chars_.begin() + static_cast<std::ptrdiff_t>(start),
                                    chars_.begin() + static_cast<std::ptrdiff_t>(end)),
                     span(start, end)};
    for (const CaptureName& earlier : capture_names_) {
      if (earlier.name == name.name) {
        return std::unexpected(
            PatternError{std::string(kGroupNameDuplicate), name.span, earlier.span});
      }
    }
    capture_names_.push_back(std::move(name));
    return {};
  }

  // Flags up to ":" or ")", which is left current.
  Parsed<void> parse_flags(PatternNode& group) {
    struct Item {
      char32_t flag;  // '-' for the negation
      PatternSpan span;
    };
    std::vector<Item> items;
    std::optional<PatternSpan> last_negation;
    bool negated = false;
    while (ch() != ':' && ch() != ')') {
      const char32_t c = ch();
      if (c != '-') {
        static constexpr std::u32string_view kFlags = U"imsUuRx";
        if (kFlags.find(c) == std::u32string_view::npos)
          return error(span_char(), kFlagUnrecognized);
      }
      for (const Item& item : items) {
        if (item.flag == c) {
          return std::unexpected(
              PatternError{std::string(c == '-' ? kFlagRepeatedNegation : kFlagDuplicate),
                           span_char(), item.span});
        }
      }
      items.push_back({c, span_char()});
      if (c == '-') {
        last_negation = span_char();
        negated = true;
      } else {
        last_negation.reset();
        const uint8_t bit = flag_bit(c);
        if (negated) {
          group.flags_off |= bit;
        } else {
          group.flags_on |= bit;
        }
      }
      if (!bump()) return error(here(), kFlagUnexpectedEof);
    }
    if (last_negation) return error(*last_negation, kFlagDanglingNegation);
    return {};
  }

  static uint8_t flag_bit(char32_t c) {
    switch (c) {
      case 'i':
        return flag::kCaseInsensitive;
      case 'm':
        return flag::kMultiLine;
      case 's':
        return flag::kDotAll;
      case 'U':
        return flag::kSwapGreed;
      case 'u':
        return flag::kUnicode;
      case 'R':
        return flag::kCrlf;
      default:
        return flag::kVerbose;
    }
  }

  Parsed<void> pop_group(PatternNode& group_concat) {
    if (groups_.empty()) return error(span_char(), kGroupUnopened);
    std::optional<PatternNode> alternation;
    if (groups_.back().alternation) {
      alternation = std::move(groups_.back().node);
      groups_.pop_back();
      if (groups_.empty() || groups_.back().alternation) return error(span_char(), kGroupUnopened);
    }
    GroupState state = std::move(groups_.back());
    groups_.pop_back();
    ignore_whitespace_ = state.ignore_whitespace;
    group_concat.span.end = offsets_[pos_];
    bump();
    PatternNode group = std::move(state.node);
    group.span.end = offsets_[pos_];
    if (alternation) {
      alternation->span.end = group_concat.span.end;
      alternation->children.push_back(collapse(std::move(group_concat)));
      group.children.push_back(collapse(std::move(*alternation)));
    } else {
      group.children.push_back(collapse(std::move(group_concat)));
    }
    group_concat = std::move(state.concat);
    group_concat.children.push_back(std::move(group));
    return {};
  }

  void push_alternate(PatternNode& concat) {
    concat.span.end = offsets_[pos_];
    if (!groups_.empty() && groups_.back().alternation) {
      groups_.back().node.children.push_back(collapse(std::move(concat)));
    } else {
      PatternNode alternation(NodeKind::kAlternation, concat.span);
      alternation.children.push_back(collapse(std::move(concat)));
      groups_.push_back(GroupState{true, PatternNode(), std::move(alternation), false});
    }
    bump();
    concat = PatternNode(NodeKind::kConcat, here());
  }

  Parsed<PatternNode> pop_group_end(PatternNode concat) {
    concat.span.end = offsets_[pos_];
    PatternNode tree;
    if (groups_.empty()) return collapse(std::move(concat));
    if (!groups_.back().alternation) return error(groups_.back().node.span, kGroupUnclosed);
    PatternNode alternation = std::move(groups_.back().node);
    groups_.pop_back();
    alternation.span.end = offsets_[pos_];
    alternation.children.push_back(collapse(std::move(concat)));
    if (!groups_.empty()) return error(groups_.back().node.span, kGroupUnclosed);
    return collapse(std::move(alternation));
  }

  // Repetitions.
  Parsed<void> uncounted_repetition(PatternNode& concat, uint32_t min,
                                    std::optional<uint32_t> max) {
    if (concat.children.empty() || concat.children.back().kind == NodeKind::kEmpty ||
        concat.children.back().kind == NodeKind::kFlags) {
      return error(here(), kRepetitionMissing);
    }
    PatternNode repetition(NodeKind::kRepetition, concat.children.back().span);
    repetition.min = min;
    repetition.max = max;
    if (bump() && ch() == '?') {
      repetition.greedy = false;
      bump();
    }
    repetition.span.end = offsets_[pos_];
    repetition.children.push_back(std::move(concat.children.back()));
    concat.children.back() = std::move(repetition);
    return {};
  }

  // A decimal, blanks around it allowed; empty is its own fault.
  struct Decimal {
    std::optional<uint32_t> value;
    std::optional<PatternError> fault;
  };
  Decimal parse_decimal() {
    while (!eof() && is_white_space(ch())) bump();
    const std::size_t start = pos_;
    uint64_t value = 0;
    bool overflow = false;
    bool any = false;
    while (!eof() && ch() >= '0' && ch() <= '9') {
      any = true;
      value = value * 10 + (ch() - '0');
      if (value > UINT32_MAX) {
        overflow = true;
        value = UINT32_MAX;
      }
      bump_and_bump_space();
    }
    const PatternSpan digits = span(start, pos_);
    while (!eof() && is_white_space(ch())) bump_and_bump_space();
    if (!any)
      return {std::nullopt,
              PatternError{std::string(kRepetitionCountDecimalEmpty), digits, std::nullopt}};
    if (overflow)
      return {std::nullopt, PatternError{std::string(kDecimalInvalid), digits, std::nullopt}};
    return {static_cast<uint32_t>(value), std::nullopt};
  }

  Parsed<void> counted_repetition(PatternNode& concat) {
    const std::size_t start = pos_;
    if (concat.children.empty() || concat.children.back().kind == NodeKind::kEmpty ||
        concat.children.back().kind == NodeKind::kFlags) {
      return error(here(), kRepetitionMissing);
    }
    if (!bump_and_bump_space()) return error(span(start, pos_), kRepetitionCountUnclosed);
    Decimal count_start = parse_decimal();
    if (eof()) return error(span(start, pos_), kRepetitionCountUnclosed);
    uint32_t min = 0;
    std::optional<uint32_t> max;
    if (ch() == ',') {
      if (!bump_and_bump_space()) return error(span(start, pos_), kRepetitionCountUnclosed);
      if (ch() != '}') {
        if (count_start.fault) return std::unexpected(std::move(*count_start.fault));
        Decimal count_end = parse_decimal();
        if (count_end.fault) return std::unexpected(std::move(*count_end.fault));
        min = *count_start.value;
        max = *count_end.value;
      } else {
        if (count_start.fault) return std::unexpected(std::move(*count_start.fault));
        min = *count_start.value;
      }
    } else {
      if (count_start.fault) return std::unexpected(std::move(*count_start.fault));
      min = *count_start.value;
      max = min;
    }
    if (eof() || ch() != '}') return error(span(start, pos_), kRepetitionCountUnclosed);
    bool greedy = true;
    if (bump_and_bump_space() && ch() == '?') {
      greedy = false;
      bump();  // blanks after a lazy marker are not part of the repetition
    }
    if (max && min > *max) return error(span(start, pos_), kRepetitionCountInvalid);
    PatternNode repetition(NodeKind::kRepetition, concat.children.back().span);
    repetition.span.end = offsets_[pos_];
    repetition.min = min;
    repetition.max = max;
    repetition.greedy = greedy;
    repetition.children.push_back(std::move(concat.children.back()));
    concat.children.back() = std::move(repetition);
    return {};
  }

  // Single items.
  Parsed<PatternNode> parse_primitive() {
    const std::size_t start = pos_;
    switch (ch()) {
      case '\\':
        return parse_escape();
      case '.':
        bump();
        return PatternNode(NodeKind::kDot, span(start, start + 1));
      case '^':
      case '$': {
        PatternNode anchor(NodeKind::kAssertion, span(start, start + 1));
        anchor.assertion = ch() == '^' ? Assertion::kStartLine : Assertion::kEndLine;
        bump();
        return anchor;
      }
      default:
        return literal_here();
    }
  }

  PatternNode literal_here() {
    PatternNode literal(NodeKind::kLiteral, span_char());
    literal.first = ch();
    bump();
    return literal;
  }

  Parsed<PatternNode> parse_escape() {
    const std::size_t start = pos_;
    if (!bump()) return error(span(start, pos_), kEscapeUnexpectedEof);
    const char32_t c = ch();
    if (c >= '0' && c <= '9') return error(span(start, pos_ + 1), kUnsupportedBackreference);
    if (c == 'x' || c == 'u' || c == 'U') {
      auto literal = parse_hex();
      if (literal) literal->span.begin = offsets_[start];
      return literal;
    }
    if (c == 'p' || c == 'P') {
      auto unicode = parse_unicode_class();
      if (unicode) unicode->span.begin = offsets_[start];
      return unicode;
    }
    if (c == 'd' || c == 's' || c == 'w' || c == 'D' || c == 'S' || c == 'W') {
      bump();
      PatternNode perl(NodeKind::kPerlClass, span(start, pos_));
      perl.letter = static_cast<char>(c | 0x20);
      perl.negated = c < 'a';
      return perl;
    }
    bump();
    const PatternSpan escape = span(start, pos_);
    if (is_escapeable_character(c)) {
      PatternNode literal(NodeKind::kLiteral, escape);
      literal.first = c;
      return literal;
    }
    const auto special = [&](char32_t value) {
      PatternNode literal(NodeKind::kLiteral, escape);
      literal.first = value;
      return literal;
    };
    const auto assertion = [&](Assertion kind) {
      PatternNode node(NodeKind::kAssertion, escape);
      node.assertion = kind;
      return node;
    };
    switch (c) {
      case 'a':
        return special(0x07);
      case 'f':
        return special(0x0C);
      case 't':
        return special('\t');
      case 'n':
        return special('\n');
      case 'r':
        return special('\r');
      case 'v':
        return special(0x0B);
      case 'A':
        return assertion(Assertion::kStartText);
      case 'z':
        return assertion(Assertion::kEndText);
      case 'B':
        return assertion(Assertion::kNotWordBoundary);
      case '<':
        return assertion(Assertion::kWordStart);
      case '>':
        return assertion(Assertion::kWordEnd);
      case 'b': {
        PatternNode boundary = assertion(Assertion::kWordBoundary);
        if (!eof() && ch() == '{') {
          auto special_kind = special_word_boundary(start);
          if (!special_kind) return std::unexpected(std::move(special_kind.error()));
          if (*special_kind) {
            boundary.assertion = **special_kind;
            boundary.span.end = offsets_[pos_];
          }
        }
        return boundary;
      }
      default:
        return error(escape, kEscapeUnrecognized);
    }
  }

  // \b{start} and the like; nothing when the brace opens a counted repetition instead.
  Parsed<std::optional<Assertion>> special_word_boundary(std::size_t boundary_start) {
    const auto is_valid_char = [](char32_t c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
    };
    const std::size_t start = pos_;
    if (!bump_and_bump_space()) {
      return error(span(boundary_start, pos_), kSpecialWordOrRepetitionUnexpectedEof);
    }
    const std::size_t contents = pos_;
    if (!is_valid_char(ch())) {
      pos_ = start;
      return std::optional<Assertion>();
    }
    std::u32string name;
    while (!eof() && is_valid_char(ch())) {
      name += ch();
      bump_and_bump_space();
    }
    if (eof() || ch() != '}') return error(span(start, pos_), kSpecialWordBoundaryUnclosed);
    const std::size_t end = pos_;
    bump();
    if (name == U"start") return std::optional(Assertion::kWordStart);
    if (name == U"end") return std::optional(Assertion::kWordEnd);
    if (name == U"start-half") return std::optional(Assertion::kWordStartHalf);
    if (name == U"end-half") return std::optional(Assertion::kWordEndHalf);
    return error(span(contents, end), kSpecialWordBoundaryUnrecognized);
  }

  Parsed<PatternNode> parse_hex() {
    const std::size_t digits = ch() == 'x' ? 2 : ch() == 'u' ? 4 : 8;
    if (!bump_and_bump_space()) return error(here(), kEscapeUnexpectedEof);
    if (ch() == '{') return parse_hex_brace();
    const std::size_t start = pos_;
    uint64_t value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
      if (i > 0 && !bump_and_bump_space()) return error(here(), kEscapeUnexpectedEof);
      if (!is_hex(ch())) return error(span_char(), kEscapeHexInvalidDigit);
      value = value * 16 + static_cast<uint64_t>(hex_value(ch()));
    }
    bump_and_bump_space();
    if (!is_scalar_value(value)) return error(span(start, pos_), kEscapeHexInvalid);
    PatternNode literal(NodeKind::kLiteral, span(start, pos_));
    literal.first = static_cast<char32_t>(value);
    literal.byte_escape = digits == 2;
    return literal;
  }

  Parsed<PatternNode> parse_hex_brace() {
    const std::size_t brace = pos_;
    const std::size_t start = pos_ + 1;
    uint64_t value = 0;
    bool any = false;
    while (bump_and_bump_space() && ch() != '}') {
      if (!is_hex(ch())) return error(span_char(), kEscapeHexInvalidDigit);
      any = true;
      value = std::min<uint64_t>(value * 16 + static_cast<uint64_t>(hex_value(ch())),
                                 uint64_t{1} << 40);
    }
    if (eof()) return error(span(brace, pos_), kEscapeUnexpectedEof);
    const std::size_t end = pos_;
    bump_and_bump_space();
    if (!any) return error(span(brace, pos_), kEscapeHexEmpty);
    if (!is_scalar_value(value)) return error(span(start, end), kEscapeHexInvalid);
    PatternNode literal(NodeKind::kLiteral, span(start, pos_));
    literal.first = static_cast<char32_t>(value);
    return literal;
  }

  Parsed<PatternNode> parse_unicode_class() {
    const bool negated = ch() == 'P';
    if (!bump_and_bump_space()) return error(here(), kEscapeUnexpectedEof);
    PatternNode unicode(NodeKind::kUnicodeClass, here());
    unicode.negated = negated;
    if (ch() == '{') {
      std::string text;
      while (bump_and_bump_space() && ch() != '}') append_utf8(text, ch());
      if (eof()) return error(here(), kEscapeUnexpectedEof);
      bump();
      if (const std::size_t at = text.find("!="); at != std::string::npos) {
        unicode.name = text.substr(0, at);
        unicode.value = text.substr(at + 2);
        unicode.negated = !unicode.negated;
      } else if (const std::size_t colon = text.find(':'); colon != std::string::npos) {
        unicode.name = text.substr(0, colon);
        unicode.value = text.substr(colon + 1);
      } else if (const std::size_t equal = text.find('='); equal != std::string::npos) {
        unicode.name = text.substr(0, equal);
        unicode.value = text.substr(equal + 1);
      } else {
        unicode.name = std::move(text);
      }
    } else {
      if (ch() == '\\') return error(span_char(), kUnicodeClassInvalid);
      append_utf8(unicode.name, ch());
      bump_and_bump_space();
    }
    unicode.span.end = offsets_[pos_];
    return unicode;
  }

  // Bracketed classes.
  Parsed<PatternNode> parse_set_class() {
    PatternNode items(NodeKind::kClassUnion, here());
    while (true) {
      bump_space();
      if (eof()) return unclosed_class_error();
      switch (ch()) {
        case '[': {
          if (!classes_.empty()) {
            if (auto ascii = maybe_ascii_class()) {
              items.children.push_back(std::move(*ascii));
              continue;
            }
          }
          auto opened = open_class(std::move(items));
          if (!opened) return std::unexpected(std::move(opened.error()));
          items = std::move(*opened);
          break;
        }
        case ']': {
          auto closed = close_class(std::move(items));
          if (closed.kind == NodeKind::kBracketed) return closed;
          items = std::move(closed);
          break;
        }
        case '&':
        case '-':
        case '~':
          if (peek() == ch()) {
            const char op = static_cast<char>(ch());
            pos_ += 2;
            items = push_class_operation(op, std::move(items));
            break;
          }
          [[fallthrough]];
        default: {
          auto range = parse_set_class_range();
          if (!range) return std::unexpected(std::move(range.error()));
          items.children.push_back(std::move(*range));
        }
      }
    }
  }

  std::unexpected<PatternError> unclosed_class_error() const {
    for (auto state = classes_.rbegin(); state != classes_.rend(); ++state) {
      if (!state->operation) return error(state->set.span, kClassUnclosed);
    }
    return error(here(), kClassUnclosed);
  }

  Parsed<PatternNode> open_class(PatternNode parent_items) {
    const std::size_t start = pos_;
    if (!bump_and_bump_space()) return error(span(start, pos_), kClassUnclosed);
    PatternNode set(NodeKind::kBracketed, here());
    if (ch() == '^') {
      set.negated = true;
      if (!bump_and_bump_space()) return error(span(start, pos_), kClassUnclosed);
    }
    PatternNode items(NodeKind::kClassUnion, here());
    while (ch() == '-') {
      items.children.push_back(literal_char_node());
      if (!bump_and_bump_space()) return error(span(start, start), kClassUnclosed);
    }
    if (items.children.empty() && ch() == ']') {
      items.children.push_back(literal_char_node());
      if (!bump_and_bump_space()) return error(span(start, pos_), kClassUnclosed);
    }
    set.span = span(start, pos_);
    classes_.push_back(ClassState{false, std::move(parent_items), std::move(set), 0});
    return items;
  }

  PatternNode literal_char_node() const {
    PatternNode literal(NodeKind::kLiteral, span_char());
    literal.first = ch();
    return literal;
  }

  // The bracketed class when the outermost bracket closes, else the enclosing union.
  PatternNode close_class(PatternNode items) {
    items.span.end = offsets_[pos_];
    PatternNode set = pop_class_operation(collapse(std::move(items)));
    ClassState state = std::move(classes_.back());
    classes_.pop_back();
    bump();
    state.set.span.end = offsets_[pos_];
    state.set.children.push_back(std::move(set));
    if (classes_.empty()) return std::move(state.set);
    state.items.children.push_back(std::move(state.set));
    return std::move(state.items);
  }

  PatternNode push_class_operation(char op, PatternNode items) {
    PatternNode lhs = pop_class_operation(collapse(std::move(items)));
    classes_.push_back(ClassState{true, std::move(lhs), PatternNode(), op});
    return PatternNode(NodeKind::kClassUnion, here());
  }

  PatternNode pop_class_operation(PatternNode rhs) {
    if (classes_.empty() || !classes_.back().operation) return rhs;
    ClassState state = std::move(classes_.back());
    classes_.pop_back();
    PatternNode operation(NodeKind::kClassSetOperation,
                          PatternSpan{state.items.span.begin, rhs.span.end});
    operation.letter = state.op;
    operation.children.push_back(std::move(state.items));
    operation.children.push_back(std::move(rhs));
    return operation;
  }

  Parsed<PatternNode> parse_set_class_range() {
    auto first = parse_set_class_item();
    if (!first) return first;
    bump_space();
    if (eof()) return unclosed_class_error();
    if (ch() != '-' || peek_space() == U']' || peek_space() == U'-') {
      return as_class_item(std::move(*first));
    }
    if (!bump_and_bump_space()) return unclosed_class_error();
    auto second = parse_set_class_item();
    if (!second) return second;
    if (first->kind != NodeKind::kLiteral) return error(first->span, kClassRangeLiteral);
    if (second->kind != NodeKind::kLiteral) return error(second->span, kClassRangeLiteral);
    PatternNode range(NodeKind::kClassRange, PatternSpan{first->span.begin, second->span.end});
    range.first = first->first;
    range.last = second->first;
    if (range.first > range.last) return error(range.span, kClassRangeInvalid);
    // Its ends, each checked on its own where a mode limits what they may be.
    range.children.push_back(std::move(*first));
    range.children.push_back(std::move(*second));
    return range;
  }

  Parsed<PatternNode> parse_set_class_item() {
    if (ch() == '\\') return parse_escape();
    return literal_here();
  }

  static Parsed<PatternNode> as_class_item(PatternNode item) {
    if (item.kind == NodeKind::kAssertion) return error(item.span, kClassEscapeInvalid);
    return item;
  }

  // [:name:] or [:^name:]; nothing (and the position unchanged) when it is not one.
  std::optional<PatternNode> maybe_ascii_class() {
    const std::size_t start = pos_;
    const auto back_up = [&] {
      pos_ = start;
      return std::nullopt;
    };
    if (!bump() || ch() != ':') return back_up();
    if (!bump()) return back_up();
    bool negated = false;
    if (ch() == '^') {
      negated = true;
      if (!bump()) return back_up();
    }
    const std::size_t name_start = pos_;
    while (ch() != ':' && bump()) {
    }
    if (eof()) return back_up();
    std::string name;
    for (std::size_t i = name_start; i < pos_; ++i) append_utf8(name, chars_[i]);
    if (!bump_if(U":]")) return back_up();
    if (!ascii_class(name)) return back_up();
    PatternNode ascii(NodeKind::kAsciiClass, span(start, pos_));
    ascii.name = std::move(name);
    ascii.negated = negated;
    return ascii;
  }

  // The first node nested deeper than the limit, in the order the pattern is read.
  static std::optional<PatternError> check_nesting(const PatternNode& node, std::size_t depth) {
    switch (node.kind) {
      case NodeKind::kBracketed:
      case NodeKind::kClassUnion:
      case NodeKind::kClassSetOperation:
      case NodeKind::kRepetition:
      case NodeKind::kGroup:
      case NodeKind::kAlternation:
      case NodeKind::kConcat:
        if (++depth > kNestLimit) {
          return PatternError{std::string(kNestLimitExceeded), node.span, std::nullopt};
        }
        break;
      default:
        break;
    }
    for (const PatternNode& child : node.children) {
      if (auto deep = check_nesting(child, depth)) return deep;
    }
    return std::nullopt;
  }

  std::u32string chars_;
  std::vector<std::size_t> offsets_;
  std::size_t pos_ = 0;
  bool ignore_whitespace_ = false;
  std::vector<GroupState> groups_;
  std::vector<ClassState> classes_;
  std::vector<CaptureName> capture_names_;
};

}  // namespace

std::expected<PatternNode, PatternError> parse_pattern(std::string_view pattern) {
  return Parser(pattern).parse();
}

}  // namespace vyr::search
