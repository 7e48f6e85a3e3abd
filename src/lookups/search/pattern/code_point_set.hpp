// A set of Unicode code points kept as sorted, disjoint, non-adjacent ranges: the form every
// character class of a pattern takes once its items, set operations and flags are applied.
#pragma once

#include <cstddef>
#include <vector>

namespace vyr::search {

struct CodePointRange {
  char32_t first;
  char32_t last;
  bool operator==(const CodePointRange&) const = default;
};

inline constexpr char32_t kMaxCodePoint = 0x10FFFF;

class CodePointSet {
 public:
  CodePointSet() = default;
  explicit CodePointSet(std::vector<CodePointRange> ranges);

  static CodePointSet single(char32_t code_point) { return range(code_point, code_point); }
  static CodePointSet range(char32_t first, char32_t last);

  void add(char32_t first, char32_t last);
  void add(const CodePointSet& other);
  void intersect(const CodePointSet& other);
  void subtract(const CodePointSet& other);
  void symmetric_difference(const CodePointSet& other);
  void negate();

  bool contains(char32_t code_point) const;
  bool empty() const { return ranges_.empty(); }
  // Whether the set holds exactly one code point.
  bool is_single() const { return ranges_.size() == 1 && ranges_[0].first == ranges_[0].last; }
  bool is_ascii() const { return ranges_.empty() || ranges_.back().last <= 0x7F; }
  const std::vector<CodePointRange>& ranges() const { return ranges_; }
  bool operator==(const CodePointSet&) const = default;

 private:
  void normalize();

  std::vector<CodePointRange> ranges_;
};

}  // namespace vyr::search
