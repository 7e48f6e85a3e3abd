#include "lookups/search/pattern/literal_answers.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/utf8.hpp"
#include "lookups/search/pattern/byte_ranks.hpp"

namespace vyr::search {
namespace {

using Kind = Lowered::Kind;

constexpr std::size_t kLimitClass = 10;
constexpr std::size_t kLimitRepeat = 10;
constexpr std::size_t kLimitLiteralLength = 100;
constexpr std::size_t kLimitTotal = 250;

struct Literal {
  std::string bytes;
  bool exact = true;
};

// The library's sequence of literal prefixes, in order of preference: nothing when it is
// infinite (any text may start a match). Operations follow the library's, including which
// duplicates they drop (only neighbours) and when they give up exactness.
class Sequence {
 public:
  static Sequence infinite() { return Sequence(std::nullopt); }
  static Sequence none() { return Sequence(std::vector<Literal>{}); }
  static Sequence empty_text() { return Sequence(std::vector<Literal>{{std::string(), true}}); }

  bool finite() const { return literals_.has_value(); }
  std::optional<std::size_t> size() const {
    return literals_ ? std::optional(literals_->size()) : std::nullopt;
  }
  bool exact() const {
    return literals_ && std::ranges::all_of(*literals_, &Literal::exact);
  }
  bool inexact() const {
    return !literals_ || std::ranges::none_of(*literals_, &Literal::exact);
  }
  std::optional<std::size_t> shortest() const {
    if (!literals_ || literals_->empty()) return std::nullopt;
    return std::ranges::min(*literals_, {}, [](const Literal& l) { return l.bytes.size(); })
        .bytes.size();
  }
  const std::vector<Literal>& literals() const { return *literals_; }

  void push(Literal literal) {
    if (!literals_) return;
    if (!literals_->empty() && literals_->back().bytes == literal.bytes &&
        literals_->back().exact == literal.exact) {
      return;
    }
    literals_->push_back(std::move(literal));
  }
  void make_infinite() { literals_.reset(); }
  void make_inexact() {
    if (literals_) {
      for (Literal& literal : *literals_) literal.exact = false;
    }
  }
  void keep_first_bytes(std::size_t length) {
    if (!literals_) return;
    for (Literal& literal : *literals_) {
      if (length >= literal.bytes.size()) continue;
      literal.bytes.resize(length);
      literal.exact = false;
    }
  }
  void dedup() {
    if (!literals_) return;
    std::vector<Literal> kept;
    for (Literal& literal : *literals_) {
      if (!kept.empty() && kept.back().bytes == literal.bytes) {
        if (kept.back().exact != literal.exact) kept.back().exact = false;
        continue;
      }
      kept.push_back(std::move(literal));
    }
    *literals_ = std::move(kept);
  }
  void cross_forward(Sequence& other) {
    if (!other.literals_) {
      if (shortest() == 0u) {
        make_infinite();
      } else {
        make_inexact();
      }
      return;
    }
    if (!literals_) return;
    std::vector<Literal> crossed;
    for (Literal& mine : *literals_) {
      if (!mine.exact) {
        crossed.push_back(std::move(mine));
        continue;
      }
      for (const Literal& theirs : *other.literals_) {
        crossed.push_back({mine.bytes + theirs.bytes, theirs.exact});
      }
    }
    *literals_ = std::move(crossed);
    dedup();
  }
  void union_with(Sequence& other) {
    if (!other.literals_) {
      make_infinite();
      return;
    }
    if (!literals_) return;
    for (Literal& literal : *other.literals_) literals_->push_back(std::move(literal));
    dedup();
  }
  // Drops each literal that an earlier one begins (it could never be the first to match).
  void minimize_by_preference() {
    if (!literals_) return;
    std::vector<Literal> kept;
    for (Literal& literal : *literals_) {
      const bool shadowed = std::ranges::any_of(
          kept, [&](const Literal& earlier) { return literal.bytes.starts_with(earlier.bytes); });
      if (!shadowed) kept.push_back(std::move(literal));
    }
    *literals_ = std::move(kept);
  }
  std::string common_prefix() const {
    const std::vector<Literal>& all = *literals_;
    std::string prefix = all.front().bytes;
    for (const Literal& literal : all) {
      const auto [mine, theirs] = std::ranges::mismatch(prefix, literal.bytes);
      prefix.erase(mine, prefix.end());
    }
    return prefix;
  }

 private:
  explicit Sequence(std::optional<std::vector<Literal>> literals)
      : literals_(std::move(literals)) {}

  std::optional<std::vector<Literal>> literals_;
};

std::optional<std::size_t> product(std::optional<std::size_t> a, std::optional<std::size_t> b) {
  if (!a || !b) return std::nullopt;
  return *b != 0 && *a > SIZE_MAX / *b ? SIZE_MAX : *a * *b;
}

// The library's extraction of literal prefixes, with its limits.
class Extractor {
 public:
  Sequence extract(const Lowered& node) const {
    switch (node.kind) {
      case Kind::kEmpty:
      case Kind::kLook:
        return Sequence::empty_text();
      case Kind::kLiteral: {
        Sequence sequence = Sequence::none();
        sequence.push({node.bytes, true});
        sequence.keep_first_bytes(kLimitLiteralLength);
        return sequence;
      }
      case Kind::kClass:
        return extract_class(node);
      case Kind::kCapture:
        return extract(node.children.front());
      case Kind::kConcat: {
        Sequence sequence = Sequence::empty_text();
        for (const Lowered& part : node.children) {
          if (sequence.inexact()) break;
          Sequence next = extract(part);
          sequence = cross(std::move(sequence), next);
        }
        return sequence;
      }
      case Kind::kAlternation: {
        Sequence sequence = Sequence::none();
        for (const Lowered& branch : node.children) {
          if (!sequence.finite()) break;
          Sequence next = extract(branch);
          sequence = union_of(std::move(sequence), next);
        }
        return sequence;
      }
      case Kind::kRepetition:
        return extract_repetition(node);
    }
    return Sequence::infinite();
  }

 private:
  static Sequence extract_class(const Lowered& node) {
    std::size_t count = 0;
    for (const CodePointRange& range : node.ranges) {
      if (count > kLimitClass) return Sequence::infinite();
      count += range.last - range.first + 1;
    }
    if (count > kLimitClass) return Sequence::infinite();
    Sequence sequence = Sequence::none();
    for (const CodePointRange& range : node.ranges) {
      for (char32_t c = range.first; c <= range.last; ++c) {
        std::string bytes;
        append_utf8(bytes, c);
        sequence.push({std::move(bytes), true});
      }
    }
    sequence.keep_first_bytes(kLimitLiteralLength);
    return sequence;
  }

  Sequence extract_repetition(const Lowered& node) const {
    Sequence sub = extract(node.children.front());
    if (node.min == 0) {
      if (node.max != 1u) sub.make_inexact();
      Sequence empty = Sequence::empty_text();
      return node.greedy ? union_of(std::move(sub), empty) : union_of(std::move(empty), sub);
    }
    Sequence sequence = Sequence::empty_text();
    for (uint32_t i = 0; i < std::min<uint32_t>(node.min, kLimitRepeat); ++i) {
      if (sequence.inexact()) break;
      Sequence copy = sub;
      sequence = cross(std::move(sequence), copy);
    }
    if (node.max != node.min || node.min > kLimitRepeat) sequence.make_inexact();
    return sequence;
  }

  static Sequence cross(Sequence first, Sequence& second) {
    if (product(first.size(), second.size()).value_or(0) > kLimitTotal) second.make_infinite();
    first.cross_forward(second);
    first.keep_first_bytes(kLimitLiteralLength);
    return first;
  }

  // Past the limit the library cuts both sides to four bytes and gives up if that is not
  // enough: either way no literal list that is exact throughout comes out of it, and an
  // inexact literal is never dropped again, so giving up at once gives the same answer.
  static Sequence union_of(Sequence first, Sequence& second) {
    if (first.finite() && second.finite() && *first.size() + *second.size() > kLimitTotal) {
      second.make_infinite();
    }
    first.union_with(second);
    return first;
  }
};

// Whether the prefixes stay exact once the library has tuned them for a prefilter.
bool exact_after_tuning(Sequence sequence) {
  if (!sequence.exact() || sequence.size() == 0u || sequence.shortest() == 0u) return false;
  const std::size_t original = *sequence.size();
  sequence.minimize_by_preference();
  const std::string prefix = sequence.common_prefix();
  const auto longest = [&] {
    return std::ranges::max(sequence.literals(), {}, [](const Literal& l) {
             return l.bytes.size();
           }).bytes.size();
  };
  // A short common start that begins with a rare byte is all that is kept.
  constexpr uint8_t kRare = 200;
  if (original > 1 && !prefix.empty() && prefix.size() <= 3 &&
      kByteRanks[static_cast<uint8_t>(prefix.front())] < kRare) {
    return longest() <= 1;
  }
  const bool fast = *sequence.size() <= 16;
  const bool use_prefix = prefix.size() > 4 || (prefix.size() > 1 && !fast);
  if (use_prefix && longest() > prefix.size()) return false;
  // Further trimming only ever keeps the exact literals when the trimmed ones would be short
  // or many; otherwise it cuts them to the first bytes.
  Sequence trimmed = sequence;
  constexpr std::pair<std::size_t, std::size_t> kAttempts[] = {
      {5, 10}, {4, 10}, {3, 64}, {2, 64}, {1, 10}};
  for (const auto& [keep, limit] : kAttempts) {
    if (*trimmed.size() <= limit) break;
    trimmed.keep_first_bytes(keep);
    trimmed.minimize_by_preference();
  }
  return trimmed.shortest().value_or(0) <= 2 || *trimmed.size() > 64 || trimmed.exact();
}

bool has_assertion_or_group(const Lowered& node) {
  return node.kind == Kind::kLook || node.kind == Kind::kCapture ||
         std::ranges::any_of(node.children, has_assertion_or_group);
}

bool plain_literal_alternation(const Lowered& tree) {
  constexpr std::size_t kFewestLiterals = 3000;
  return tree.kind == Kind::kAlternation && tree.children.size() >= kFewestLiterals &&
         std::ranges::all_of(tree.children,
                             [](const Lowered& branch) { return branch.kind == Kind::kLiteral; });
}

}  // namespace

bool answered_without_automaton(const Lowered& tree) {
  if (has_assertion_or_group(tree)) return false;
  return exact_after_tuning(Extractor().extract(tree)) || plain_literal_alternation(tree);
}

}  // namespace vyr::search
