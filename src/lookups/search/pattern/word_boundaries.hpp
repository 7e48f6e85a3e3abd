// Word boundaries (\b \B \< \> \b{start} \b{end} \b{start-half} \b{end-half}) written
// without look-around. A search only asks whether a text matches anywhere, so where the
// pattern itself fixes the character on one side of a boundary (every way through it puts a
// word character there, or every way a non-word one), the boundary becomes a test of the
// character on the other side: outside the match, that character can be consumed. Where the
// pattern fixes both sides, the boundary is always true or never.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lookups/search/pattern/code_point_set.hpp"
#include "lookups/search/pattern/pattern_syntax.hpp"

namespace vyr::search {

// A word assertion in RE2's syntax, in the two forms of Re2Pattern.
struct BoundaryWriting {
  bool always = false;  // true wherever it stands: written as nothing
  std::string exact;
  std::string line_candidates;
};

// A piece of a pattern in RE2's syntax, in the two forms of Re2Pattern.
struct Re2Forms {
  std::string exact;
  std::string line_candidates;
};

bool is_word_assertion(const PatternNode& node);

// Whether a word assertion holds with a word character (or not) before and after it.
bool word_assertion_holds(Assertion kind, bool word_before, bool word_after);

// The flags in force after a node, read the way the translation reads them: a group keeps
// its flags to itself, while flags set in a branch hold for the branches after it.
uint8_t flags_after(const PatternNode& node, uint8_t flags);

// The flags in force at each child of a concatenation.
std::vector<uint8_t> flags_along(const PatternNode& concat, uint8_t flags);

class WordBoundaries {
 public:
  // The code points of a class node under the given flags.
  using ClassSet =
      std::function<std::expected<CodePointSet, PatternError>(const PatternNode&, uint8_t)>;
  // A set as an RE2 class.
  using ClassText = std::function<std::string(CodePointSet)>;

  // Decides every word assertion of the tree, read with the given starting flags.
  WordBoundaries(const PatternNode& tree, uint8_t flags, const ClassSet& class_set,
                 const ClassText& class_text);

  // The characters a literal, a dot or a class matches under the given flags; every
  // character when the class is refused (the pattern is refused for that reason then).
  static CodePointSet characters(const PatternNode& node, uint8_t flags,
                                 const ClassSet& class_set);

  // What a word assertion of the tree is written as.
  const BoundaryWriting& writing(const PatternNode& assertion) const;

  // The first word assertion, in the pattern's order, that this search cannot run, as the
  // reason to refuse the pattern.
  const std::optional<PatternError>& refusal() const { return refusal_; }

  // The first word assertion, in the pattern's order, whose neighbours the pattern does not
  // fix: the pattern has to be written out way by way (boundary_paths.hpp).
  const std::optional<PatternSpan>& open_neighbours() const { return open_neighbours_; }

  // The branches of an alternation joined with "|", those that begin (or end) with the same
  // test sharing one copy of it: each test holds a whole word class, and a pattern of many
  // `\bname\b` would otherwise repeat it in every branch.
  Re2Forms join_branches(std::vector<Re2Forms> branches) const;

 private:
  std::unordered_map<const PatternNode*, BoundaryWriting> writings_;
  std::optional<PatternError> refusal_;
  std::optional<PatternSpan> open_neighbours_;
  // Every test written before a match and after one, each once.
  std::vector<Re2Forms> leading_tests_;
  std::vector<Re2Forms> trailing_tests_;
};

}  // namespace vyr::search
