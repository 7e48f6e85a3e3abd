#include "lookups/search/pattern/word_boundaries.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lookups/search/pattern/unicode_classes.hpp"

namespace vyr::search {

bool is_word_assertion(const PatternNode& node) {
  if (node.kind != NodeKind::kAssertion) return false;
  switch (node.assertion) {
    case Assertion::kStartLine:
    case Assertion::kEndLine:
    case Assertion::kStartText:
    case Assertion::kEndText:
      return false;
    default:
      return true;
  }
}

uint8_t flags_after(const PatternNode& node, uint8_t flags) {
  switch (node.kind) {
    case NodeKind::kFlags:
      return with_flags(flags, node);
    case NodeKind::kConcat:
    case NodeKind::kAlternation:
      for (const PatternNode& child : node.children) flags = flags_after(child, flags);
      return flags;
    default:
      return flags;
  }
}

std::vector<uint8_t> flags_along(const PatternNode& concat, uint8_t flags) {
  std::vector<uint8_t> at;
  at.reserve(concat.children.size());
  for (const PatternNode& child : concat.children) {
    at.push_back(flags);
    flags = flags_after(child, flags);
  }
  return at;
}

bool word_assertion_holds(Assertion kind, bool word_before, bool word_after) {
  switch (kind) {
    case Assertion::kWordBoundary:
      return word_before != word_after;
    case Assertion::kNotWordBoundary:
      return word_before == word_after;
    case Assertion::kWordStart:
      return !word_before && word_after;
    case Assertion::kWordEnd:
      return word_before && !word_after;
    case Assertion::kWordStartHalf:
      return !word_before;
    default:  // kWordEndHalf
      return !word_after;
  }
}

CodePointSet WordBoundaries::characters(const PatternNode& node, uint8_t flags,
                                        const ClassSet& class_set) {
  const bool unicode = flags & flag::kUnicode;
  if (node.kind == NodeKind::kLiteral) {
    CodePointSet set = CodePointSet::single(node.first);
    if (flags & flag::kCaseInsensitive) {
      close_over_case(set, unicode);
    }
    return set;
  }
  if (node.kind == NodeKind::kCodePoints) return *node.code_points;
  if (node.kind == NodeKind::kDot) return dot_code_points(flags);
  auto set = class_set(node, flags);
  return set ? std::move(*set) : CodePointSet::range(0, kMaxCodePoint);
}

namespace {

// Whether the node can match the empty text inside a character, where the text's character
// is on neither side (no anchor holds, every boundary sees no word character on either side).
bool empty_inside_character(const PatternNode& node) {
  switch (node.kind) {
    case NodeKind::kEmpty:
    case NodeKind::kFlags:
      return true;
    case NodeKind::kAssertion:
      return is_word_assertion(node) && word_assertion_holds(node.assertion, false, false);
    case NodeKind::kRepetition:
      return node.min == 0 || node.max == 0u || empty_inside_character(node.children.front());
    case NodeKind::kGroup:
      return empty_inside_character(node.children.front());
    case NodeKind::kAlternation:
      return std::ranges::any_of(node.children, empty_inside_character);
    case NodeKind::kConcat:
      return std::ranges::all_of(node.children, empty_inside_character);
    default:
      return false;
  }
}

// \B holds inside a character too. The dialect finds an empty match there, skips it, and
// loses with it any match it found across that character.
constexpr std::string_view kEmptyNotBoundary =
    "a \\B at which the whole match can be empty is not supported by this search in a pattern "
    "that can also match text";

// What lies next to a point of the pattern, looking one way: the characters the pattern can
// put there, a text edge (an anchor stands in between), or the end of the match (`open`),
// past which the character is the text's own. `dirty`: a way to the end of the match passes
// another assertion that looks at the text there, which a test consuming that character
// would move away from its place.
struct Reach {
  CodePointSet chars;
  bool edge = false;
  bool open = false;
  bool dirty = false;
};

Reach open_reach(bool dirty = false) {
  return Reach{CodePointSet(), false, true, dirty};
}

Reach chars_reach(CodePointSet chars) {
  return Reach{std::move(chars), false, false, false};
}

Reach edge_reach() {
  return Reach{CodePointSet(), true, false, false};
}

// `near`, and where it lets the view through, `far` beyond it.
Reach through(const Reach& near, const Reach& far) {
  Reach out = near;
  if (!near.open) return out;
  out.chars.add(far.chars);
  out.edge = near.edge || far.edge;
  out.open = far.open;
  out.dirty = far.open && (near.dirty || far.dirty);
  return out;
}

void unite(Reach& into, const Reach& other) {
  into.chars.add(other.chars);
  into.edge = into.edge || other.edge;
  into.open = into.open || other.open;
  into.dirty = into.dirty || other.dirty;
}

// What a node shows a point just before it (its first character) and just after it (its
// last character).
struct Ends {
  Reach first;
  Reach last;
};

// One side of an assertion: which of "not a word character" (bit 0) and "a word character"
// (bit 1) the pattern can put there, and whether it is the text's character instead, which
// a consumed test can choose.
struct Side {
  unsigned values;
  bool testable;
};

constexpr unsigned kBoth = 3;

Side side_of(const Reach& reach, const CodePointSet& word) {
  if (reach.open) return Side{kBoth, !reach.dirty && !reach.edge && reach.chars.empty()};
  CodePointSet inside = reach.chars;
  inside.intersect(word);
  CodePointSet outside = reach.chars;
  outside.subtract(word);
  unsigned values = 0;
  if (!outside.empty() || reach.edge) values |= 1;
  if (!inside.empty()) values |= 2;
  return Side{values, false};
}

// The RE2 texts of one word class: its characters, the others, and the others but a line
// feed (in the line-candidate form a line feed ends the line, as the edge of the text does).
struct WordTexts {
  std::string word;
  std::string non_word;
  std::string non_word_in_line;
};

class Planner {
 public:
  Planner(const WordBoundaries::ClassSet& class_set, const WordBoundaries::ClassText& class_text,
          std::unordered_map<const PatternNode*, BoundaryWriting>& writings,
          std::optional<PatternError>& refusal, std::optional<PatternSpan>& open_neighbours,
          std::vector<Re2Forms>& leading_tests,
          std::vector<Re2Forms>& trailing_tests, bool empty_inside)
      : class_set_(class_set),
        class_text_(class_text),
        writings_(writings),
        refusal_(refusal),
        open_neighbours_(open_neighbours),
        leading_tests_(leading_tests),
        trailing_tests_(trailing_tests),
        empty_inside_(empty_inside) {}

  // Whether the tree holds a word assertion, noting the nodes that hold one.
  bool mark(const PatternNode& node) {
    bool holds_one = is_word_assertion(node);
    for (const PatternNode& child : node.children) holds_one = mark(child) || holds_one;
    if (holds_one) holders_.insert(&node);
    return holds_one;
  }

  // Decides the word assertions below a node, given what lies before and after it.
  void visit(const PatternNode& node, const Reach& before, const Reach& after, uint8_t& flags,
             bool reachable) {
    if (!holders_.contains(&node)) {
      flags = flags_after(node, flags);
      return;
    }
    switch (node.kind) {
      case NodeKind::kAssertion:
        decide(node, before, after, flags, reachable);
        return;
      case NodeKind::kGroup: {
        uint8_t inner = with_flags(flags, node);
        visit(node.children.front(), before, after, inner, reachable);
        return;
      }
      case NodeKind::kRepetition: {
        const PatternNode& child = node.children.front();
        Reach child_before = before;
        Reach child_after = after;
        if (!node.max || *node.max > 1) {  // a round can follow another
          uint8_t copy = flags;
          const Ends ends = ends_of(child, copy);
          unite(child_before, through(ends.last, before));
          unite(child_after, through(ends.first, after));
        }
        visit(child, child_before, child_after, flags, reachable && node.max != 0u);
        return;
      }
      case NodeKind::kAlternation:
        for (const PatternNode& branch : node.children) {
          visit(branch, before, after, flags, reachable);
        }
        return;
      case NodeKind::kConcat:
        visit_concat(node, before, after, flags, reachable);
        return;
      default:
        return;
    }
  }

 private:
  // What lies before and after each child that holds a word assertion: the way from one such
  // child to the next is read once.
  void visit_concat(const PatternNode& node, const Reach& before, const Reach& after,
                    uint8_t& flags, bool reachable) {
    const std::vector<PatternNode>& children = node.children;
    const std::vector<uint8_t> at = flags_along(node, flags);
    std::vector<std::size_t> holding;
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (holders_.contains(&children[i])) holding.push_back(i);
    }
    std::vector<Reach> afters(holding.size());
    for (std::size_t k = holding.size(); k > 0; --k) {
      const bool last = k == holding.size();
      Reach view = open_reach();
      bool joined_next = false;
      for (std::size_t j = holding[k - 1] + 1; j < children.size() && view.open; ++j) {
        uint8_t copy = at[j];
        view = through(view, ends_of(children[j], copy).first);
        if (!last && j == holding[k]) {
          view = through(view, afters[k]);
          joined_next = true;
          break;
        }
      }
      afters[k - 1] = joined_next ? std::move(view) : through(view, after);
    }
    std::vector<Reach> befores(holding.size());
    for (std::size_t k = 0; k < holding.size(); ++k) {
      Reach view = open_reach();
      bool joined_previous = false;
      for (std::size_t j = holding[k]; j > 0 && view.open; --j) {
        uint8_t copy = at[j - 1];
        view = through(view, ends_of(children[j - 1], copy).last);
        if (k > 0 && j - 1 == holding[k - 1]) {
          view = through(view, befores[k - 1]);
          joined_previous = true;
          break;
        }
      }
      befores[k] = joined_previous ? std::move(view) : through(view, before);
    }
    for (std::size_t k = 0; k < holding.size(); ++k) {
      uint8_t child_flags = at[holding[k]];
      visit(children[holding[k]], befores[k], afters[k], child_flags, reachable);
    }
    flags = flags_after(node, flags);
  }

  Ends ends_of(const PatternNode& node, uint8_t& flags) {
    switch (node.kind) {
      case NodeKind::kFlags:
        flags = with_flags(flags, node);
        return Ends{open_reach(), open_reach()};
      case NodeKind::kLiteral:
      case NodeKind::kDot:
      case NodeKind::kUnicodeClass:
      case NodeKind::kPerlClass:
      case NodeKind::kBracketed: {
        Reach chars = chars_reach(WordBoundaries::characters(node, flags, class_set_));
        return Ends{chars, chars};
      }
      case NodeKind::kAssertion:
        switch (node.assertion) {
          case Assertion::kStartLine:
          case Assertion::kStartText:
            return Ends{open_reach(true), edge_reach()};
          case Assertion::kEndLine:
          case Assertion::kEndText:
            return Ends{edge_reach(), open_reach(true)};
          default:
            return Ends{open_reach(true), open_reach(true)};
        }
      case NodeKind::kRepetition: {
        if (node.max == 0u) return Ends{open_reach(), open_reach()};
        Ends ends = ends_of(node.children.front(), flags);
        if (node.min == 0) ends.first.open = ends.last.open = true;
        return ends;
      }
      case NodeKind::kGroup: {
        uint8_t inner = with_flags(flags, node);
        return ends_of(node.children.front(), inner);
      }
      case NodeKind::kAlternation: {
        Ends all;
        for (const PatternNode& branch : node.children) {
          const Ends ends = ends_of(branch, flags);
          unite(all.first, ends.first);
          unite(all.last, ends.last);
        }
        return all;
      }
      case NodeKind::kConcat: {
        const std::vector<PatternNode>& children = node.children;
        const std::vector<uint8_t> at = flags_along(node, flags);
        Ends ends{open_reach(), open_reach()};
        for (std::size_t i = 0; i < children.size() && ends.first.open; ++i) {
          uint8_t copy = at[i];
          ends.first = through(ends.first, ends_of(children[i], copy).first);
        }
        for (std::size_t i = children.size(); i > 0 && ends.last.open; --i) {
          uint8_t copy = at[i - 1];
          ends.last = through(ends.last, ends_of(children[i - 1], copy).last);
        }
        flags = flags_after(node, flags);
        return ends;
      }
      default:  // kEmpty
        return Ends{open_reach(), open_reach()};
    }
  }

  void decide(const PatternNode& node, const Reach& before, const Reach& after, uint8_t flags,
              bool reachable) {
    const bool unicode = flags & flag::kUnicode;
    BoundaryWriting& writing = writings_[&node];
    if (!reachable) {  // under a repetition of zero rounds
      writing.always = true;
      return;
    }
    // RE2's own boundaries are the ASCII ones, and they agree with the dialect's at every
    // character boundary: always for \b, which never holds inside a character; for \B,
    // unless the whole match can be empty (it could fall inside a character).
    const bool native_not_boundary =
        node.assertion == Assertion::kNotWordBoundary && !(before.open && after.open);
    if (!unicode && (node.assertion == Assertion::kWordBoundary || native_not_boundary)) {
      writing.exact = writing.line_candidates =
          node.assertion == Assertion::kWordBoundary ? "\\b" : "\\B";
      return;
    }
    // \B also holds inside a character. The dialect finds an empty match there, skips it,
    // and loses with it any match it found across that character: its answer is not the
    // written meaning when the pattern can match more than the empty text.
    if (node.assertion == Assertion::kNotWordBoundary && before.open && after.open &&
        empty_inside_) {
      refuse(node);
      writing.always = true;
      return;
    }
    const WordTexts& texts = word_texts(unicode);
    const Side left = side_of(before, word_set(unicode));
    const Side right = side_of(after, word_set(unicode));
    // For each character a test could choose on each side: whether the assertion holds,
    // whatever the pattern puts on the other side.
    std::array<std::array<bool, 2>, 2> allowed{};
    for (unsigned chosen_left = 0; chosen_left < 2; ++chosen_left) {
      for (unsigned chosen_right = 0; chosen_right < 2; ++chosen_right) {
        bool seen_true = false;
        bool seen_false = false;
        for (unsigned l = 0; l < 2; ++l) {
          if (left.testable ? l != chosen_left : !(left.values & (1u << l))) continue;
          for (unsigned r = 0; r < 2; ++r) {
            if (right.testable ? r != chosen_right : !(right.values & (1u << r))) continue;
            (word_assertion_holds(node.assertion, l == 1, r == 1) ? seen_true : seen_false) = true;
          }
        }
        if (seen_true && seen_false) {
          if (!open_neighbours_ || node.span.begin < open_neighbours_->begin) {
            open_neighbours_ = node.span;
          }
          writing.always = true;
          return;
        }
        allowed[chosen_left][chosen_right] = !seen_false;
      }
    }
    write(allowed, texts, writing);
  }

  // The tests that let through exactly the allowed characters on each side.
  void write(const std::array<std::array<bool, 2>, 2>& allowed, const WordTexts& texts,
             BoundaryWriting& writing) {
    unsigned left_values = 0;
    unsigned right_values = 0;
    for (unsigned l = 0; l < 2; ++l) {
      for (unsigned r = 0; r < 2; ++r) {
        if (!allowed[l][r]) continue;
        left_values |= 1u << l;
        right_values |= 1u << r;
      }
    }
    bool product = true;
    for (unsigned l = 0; l < 2; ++l) {
      for (unsigned r = 0; r < 2; ++r) {
        const bool in_product = (left_values & (1u << l)) && (right_values & (1u << r));
        product = product && allowed[l][r] == in_product;
      }
    }
    if (left_values == 0) {
      writing.exact = writing.line_candidates = class_text_(CodePointSet());
      return;
    }
    if (product) {
      if (left_values == kBoth && right_values == kBoth) {
        writing.always = true;
        return;
      }
      append_test(writing, left_values, right_values, texts);
      return;
    }
    std::string exact = "(?:";
    std::string line_candidates = "(?:";
    for (unsigned l = 0; l < 2; ++l) {
      for (unsigned r = 0; r < 2; ++r) {
        if (!allowed[l][r]) continue;
        BoundaryWriting pair;
        append_test(pair, 1u << l, 1u << r, texts);
        if (exact.size() > 3) {
          exact += '|';
          line_candidates += '|';
        }
        exact += pair.exact;
        line_candidates += pair.line_candidates;
      }
    }
    writing.exact = exact + ")";
    writing.line_candidates = line_candidates + ")";
  }

  // A test of the character before the match start (or the text's start) and one of the
  // character after the match end (or the text's end); nothing where both kinds are allowed.
  void append_test(BoundaryWriting& writing, unsigned left_values, unsigned right_values,
                   const WordTexts& texts) {
    append_side(writing, left_values, texts, "(?:\\A|" + texts.non_word + ")",
                "(?:(?m:^)|" + texts.non_word_in_line + ")", leading_tests_);
    append_side(writing, right_values, texts, "(?:" + texts.non_word + "|\\z)",
                "(?:" + texts.non_word_in_line + "|(?m:$))", trailing_tests_);
  }

  static void append_side(BoundaryWriting& writing, unsigned values, const WordTexts& texts,
                          const std::string& non_word, const std::string& non_word_in_line,
                          std::vector<Re2Forms>& written) {
    Re2Forms test;
    if (values == 2) {
      test = Re2Forms{texts.word, texts.word};
    } else if (values == 1) {
      test = Re2Forms{non_word, non_word_in_line};
    } else {
      return;
    }
    writing.exact += test.exact;
    writing.line_candidates += test.line_candidates;
    const bool known = std::ranges::any_of(written, [&](const Re2Forms& other) {
      return other.exact == test.exact && other.line_candidates == test.line_candidates;
    });
    if (!known) written.push_back(std::move(test));
  }

  void refuse(const PatternNode& node) {
    if (refusal_ && refusal_->span.begin <= node.span.begin) return;
    refusal_ = PatternError{std::string(kEmptyNotBoundary), node.span, std::nullopt};
  }

  const CodePointSet& word_set(bool unicode) {
    std::optional<CodePointSet>& set = word_sets_[unicode];
    if (!set) set = unicode ? unicode_perl_class('w') : ascii_perl_class('w');
    return *set;
  }

  const WordTexts& word_texts(bool unicode) {
    std::optional<WordTexts>& texts = word_texts_[unicode];
    if (!texts) {
      CodePointSet non_word = word_set(unicode);
      non_word.negate();
      CodePointSet non_word_in_line = non_word;
      non_word_in_line.subtract(CodePointSet::single('\n'));
      texts = WordTexts{class_text_(word_set(unicode)), class_text_(std::move(non_word)),
                        class_text_(std::move(non_word_in_line))};
    }
    return *texts;
  }

  const WordBoundaries::ClassSet& class_set_;
  const WordBoundaries::ClassText& class_text_;
  std::unordered_map<const PatternNode*, BoundaryWriting>& writings_;
  std::optional<PatternError>& refusal_;
  std::optional<PatternSpan>& open_neighbours_;
  std::vector<Re2Forms>& leading_tests_;
  std::vector<Re2Forms>& trailing_tests_;
  std::unordered_set<const PatternNode*> holders_;  // nodes with a word assertion inside
  // Whether the pattern can match a character, and also the empty text inside a character.
  const bool empty_inside_;
  std::array<std::optional<CodePointSet>, 2> word_sets_;
  std::array<std::optional<WordTexts>, 2> word_texts_;
};

}  // namespace

WordBoundaries::WordBoundaries(const PatternNode& tree, uint8_t flags, const ClassSet& class_set,
                               const ClassText& class_text) {
  Planner planner(class_set, class_text, writings_, refusal_, open_neighbours_, leading_tests_,
                  trailing_tests_, consumes(tree) && empty_inside_character(tree));
  if (!planner.mark(tree)) return;
  planner.visit(tree, open_reach(), open_reach(), flags, true);
}

const BoundaryWriting& WordBoundaries::writing(const PatternNode& assertion) const {
  static const BoundaryWriting kAlways{true, {}, {}};
  const auto found = writings_.find(&assertion);
  return found == writings_.end() ? kAlways : found->second;
}

}  // namespace vyr::search

namespace vyr::search {
namespace {

bool begins_with(const Re2Forms& forms, const Re2Forms& piece) {
  return forms.exact.starts_with(piece.exact) &&
         forms.line_candidates.starts_with(piece.line_candidates);
}

bool ends_with(const Re2Forms& forms, const Re2Forms& piece) {
  return forms.exact.ends_with(piece.exact) &&
         forms.line_candidates.ends_with(piece.line_candidates);
}

// Whether the text is one group as a whole, with no alternation of its own: what it holds is
// one sequence. The writing escapes every character other than a letter or a digit, so a
// bare parenthesis or bar is always its own.
bool one_sequence_group(const std::string& text) {
  if (!text.starts_with("(?:") || !text.ends_with(')')) return false;
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '(') {
      ++depth;
    } else if (text[i] == '|' && depth == 1) {
      return false;
    } else if (text[i] == ')' && --depth == 0) {
      return i + 1 == text.size();
    }
  }
  return false;
}

// A branch of an alternation needs no group of its own around it: without it, a test at its
// start or end shows, and can be shared with the other branches.
void unwrap(Re2Forms& branch) {
  while (one_sequence_group(branch.exact) && one_sequence_group(branch.line_candidates)) {
    branch.exact = branch.exact.substr(3, branch.exact.size() - 4);
    branch.line_candidates = branch.line_candidates.substr(3, branch.line_candidates.size() - 4);
  }
}

Re2Forms joined(const std::vector<Re2Forms>& branches) {
  Re2Forms all;
  for (const Re2Forms& branch : branches) {
    if (&branch != &branches.front()) {
      all.exact += '|';
      all.line_candidates += '|';
    }
    all.exact += branch.exact;
    all.line_candidates += branch.line_candidates;
  }
  return all;
}

// Branches that begin (or end) with the same test become one: the test, then the group of
// what follows it in each (or the group of what precedes it, then the test). A test is always a
// whole piece of its branch (one class or one group, never under a repetition of its own), so the
// branch is that piece and the rest. The order of the branches does not matter to whether a text
// matches. Leading tests first; what follows one in its branches may share a trailing test.
std::vector<Re2Forms> factor(std::vector<Re2Forms> branches, const std::vector<Re2Forms>& tests,
                             bool leading, const std::vector<Re2Forms>& trailing_tests) {
  for (Re2Forms& branch : branches) unwrap(branch);
  for (const Re2Forms& test : tests) {
    std::vector<Re2Forms> sharing;
    std::vector<Re2Forms> others;
    for (Re2Forms& branch : branches) {
      const bool shares = leading ? begins_with(branch, test) : ends_with(branch, test);
      (shares ? sharing : others).push_back(std::move(branch));
    }
    if (sharing.size() < 2) {
      others.insert(others.end(), std::make_move_iterator(sharing.begin()),
                    std::make_move_iterator(sharing.end()));
      branches = std::move(others);
      continue;
    }
    for (Re2Forms& branch : sharing) {
      if (leading) {
        branch.exact.erase(0, test.exact.size());
        branch.line_candidates.erase(0, test.line_candidates.size());
      } else {
        branch.exact.resize(branch.exact.size() - test.exact.size());
        branch.line_candidates.resize(branch.line_candidates.size() - test.line_candidates.size());
      }
    }
    if (leading) sharing = factor(std::move(sharing), trailing_tests, false, trailing_tests);
    const Re2Forms rest = joined(sharing);
    Re2Forms merged{"(?:" + rest.exact + ")", "(?:" + rest.line_candidates + ")"};
    if (leading) {
      merged = Re2Forms{test.exact + merged.exact, test.line_candidates + merged.line_candidates};
    } else {
      merged.exact += test.exact;
      merged.line_candidates += test.line_candidates;
    }
    others.push_back(std::move(merged));
    branches = std::move(others);
  }
  return branches;
}

}  // namespace

Re2Forms WordBoundaries::join_branches(std::vector<Re2Forms> branches) const {
  if (leading_tests_.empty() && trailing_tests_.empty()) return joined(branches);
  branches = factor(std::move(branches), leading_tests_, true, trailing_tests_);
  return joined(factor(std::move(branches), trailing_tests_, false, trailing_tests_));
}

}  // namespace vyr::search
