// The syntax tree of a search pattern, read as the pinned regular-expression dialect reads
// it (Unicode-aware, Perl-style, with verbose mode, class set operations and \p{...}).
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lookups/search/pattern/code_point_set.hpp"
#include "lookups/search/pattern/regex_error.hpp"

namespace vyr::search {

// Why a pattern is refused, and where: `original` is the earlier part it clashes with.
struct PatternError {
  std::string reason;
  PatternSpan span;
  std::optional<PatternSpan> original;
  bool too_large = false;  // the size limit, which has a message of its own
};

namespace flag {
inline constexpr uint8_t kCaseInsensitive = 1;  // i
inline constexpr uint8_t kMultiLine = 2;        // m
inline constexpr uint8_t kDotAll = 4;           // s
inline constexpr uint8_t kSwapGreed = 8;        // U
inline constexpr uint8_t kUnicode = 16;         // u
inline constexpr uint8_t kCrlf = 32;            // R
inline constexpr uint8_t kVerbose = 64;         // x
}  // namespace flag

enum class Assertion : uint8_t {
  kStartLine,  // ^
  kEndLine,    // $
  kStartText,  // \A
  kEndText,    // \z
  kWordBoundary,
  kNotWordBoundary,
  kWordStart,  // \< and \b{start}
  kWordEnd,    // \> and \b{end}
  kWordStartHalf,
  kWordEndHalf,
};

enum class NodeKind : uint8_t {
  kEmpty,
  kLiteral,
  kDot,
  kAssertion,
  kUnicodeClass,       // \pN, \p{...}, \P...
  kPerlClass,          // \d \s \w and their negations
  kAsciiClass,         // [:name:] inside brackets
  kBracketed,          // [...]: one child, the set
  kClassUnion,         // items side by side inside brackets
  kClassRange,         // a-z inside brackets
  kClassSetOperation,  // && -- ~~ (letter '&', '-', '~'): two children
  kRepetition,         // one child
  kGroup,              // one child
  kFlags,              // (?flags) on its own
  kAlternation,
  kConcat,
  kCodePoints,  // a class already read, flags and all (only in trees this module writes)
};

struct PatternNode {
  NodeKind kind = NodeKind::kEmpty;
  PatternSpan span{0, 0};
  char32_t first = 0;        // literal; range start
  char32_t last = 0;         // range end
  bool byte_escape = false;  // a literal written \xHH, a byte outside Unicode mode
  bool negated = false;      // classes
  char letter = 0;           // Perl class (d, s, w); set operation
  Assertion assertion = Assertion::kStartLine;
  std::string name;                  // Unicode or ASCII class
  std::optional<std::string> value;  // \p{name=value}
  uint32_t min = 0;                  // repetition
  std::optional<uint32_t> max;
  bool greedy = true;
  bool capturing = false;  // group
  uint8_t flags_on = 0;    // group or flags
  uint8_t flags_off = 0;
  std::vector<PatternNode> children;
  std::shared_ptr<const CodePointSet> code_points;  // kCodePoints

  PatternNode() = default;
  PatternNode(NodeKind node_kind, PatternSpan node_span) : kind(node_kind), span(node_span) {}
  PatternNode(PatternNode&&) = default;
  PatternNode& operator=(PatternNode&&) = default;
  // Takes deep trees apart without deep recursion.
  ~PatternNode();
};

// The flags in force under a group or a flags node (kGroup, kFlags), given those around it.
inline uint8_t with_flags(uint8_t flags, const PatternNode& node) {
  return static_cast<uint8_t>((flags | node.flags_on) & ~node.flags_off);
}

// The code points a `.` matches under the flags (all but a line feed, and a carriage return in
// CRLF mode, unless `s` is on).
CodePointSet dot_code_points(uint8_t flags);

// Whether some way through the node consumes a character; a part that does not can only
// match the empty text.
bool consumes(const PatternNode& node);

// The tree of the pattern, or the first fault as the dialect reports it: syntax first, then
// nesting deeper than its limit of 250.
std::expected<PatternNode, PatternError> parse_pattern(std::string_view pattern);

}  // namespace vyr::search
