#include "lookups/search/prefilter.hpp"

#include <algorithm>

#include "lookups/search/pattern/pattern_syntax.hpp"
#include "lookups/search/pattern/required_literals.hpp"

namespace vyr::search {
namespace {

bool starts_at_text_start(const PatternNode& node, uint8_t flags) {
  switch (node.kind) {
    case NodeKind::kAssertion:
      return node.assertion == Assertion::kStartText ||
             (node.assertion == Assertion::kStartLine && !(flags & flag::kMultiLine));
    case NodeKind::kGroup:
      return starts_at_text_start(node.children.front(), with_flags(flags, node));
    case NodeKind::kConcat:
      for (const PatternNode& child : node.children) {
        if (child.kind == NodeKind::kFlags) {
          flags = with_flags(flags, child);
        } else if (child.kind != NodeKind::kEmpty) {
          return starts_at_text_start(child, flags);
        }
      }
      return false;
    case NodeKind::kAlternation:
      return std::all_of(
          node.children.begin(), node.children.end(),
          [&](const PatternNode& branch) { return starts_at_text_start(branch, flags); });
    default:
      return false;
  }
}

}  // namespace

std::optional<Prefilter> build_prefilter(std::string_view pattern) {
  auto tree = parse_pattern(pattern);
  if (!tree) return std::nullopt;
  auto required = required_literals(*tree);
  if (!required) return std::nullopt;
  auto scanner = LiteralScanner::build(required->literals);
  if (!scanner) return std::nullopt;
  return Prefilter{std::move(*scanner), required->complete,
                   starts_at_text_start(*tree, flag::kUnicode)};
}

}  // namespace vyr::search
