#include "lookups/search/pattern/end_repetitions.hpp"

#include <cstddef>

namespace vyr::search {
namespace {

// Whether the node takes part in matching: flags and empty parts change nothing at an end.
bool is_part(const PatternNode& node) {
  return node.kind != NodeKind::kEmpty && node.kind != NodeKind::kFlags;
}

// The node stands at the start of the pattern, its end, or both.
bool shorten(PatternNode& node, bool at_start, bool at_end) {
  switch (node.kind) {
    case NodeKind::kRepetition:
      if (node.min == 0 || node.max == node.min) return false;
      node.max = node.min;
      return true;
    case NodeKind::kGroup:
      return shorten(node.children.front(), at_start, at_end);
    case NodeKind::kAlternation: {
      bool shortened = false;
      for (PatternNode& branch : node.children) shortened |= shorten(branch, at_start, at_end);
      return shortened;
    }
    case NodeKind::kConcat: {
      std::size_t first = node.children.size();
      std::size_t last = 0;
      for (std::size_t i = 0; i < node.children.size(); ++i) {
        if (!is_part(node.children[i])) continue;
        if (first == node.children.size()) first = i;
        last = i;
      }
      if (first == node.children.size()) return false;
      if (first == last) return shorten(node.children[first], at_start, at_end);
      const bool start = at_start && shorten(node.children[first], true, false);
      const bool end = at_end && shorten(node.children[last], false, true);
      return start || end;
    }
    default:
      return false;
  }
}

}  // namespace

bool shorten_end_repetitions(PatternNode& tree) {
  return shorten(tree, true, true);
}

}  // namespace vyr::search
