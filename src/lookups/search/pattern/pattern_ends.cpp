#include "lookups/search/pattern/pattern_ends.hpp"

#include <utility>

namespace vyr::search {
namespace {

bool holds_assertion(const PatternNode& node) {
  if (node.kind == NodeKind::kAssertion) return true;
  for (const PatternNode& child : node.children) {
    if (holds_assertion(child)) return true;
  }
  return false;
}

bool droppable(const PatternNode& node) {
  return node.kind != NodeKind::kFlags && node.kind != NodeKind::kEmpty &&
         matches_empty(node, false) && !holds_assertion(node);
}

// Trims one end of the node (its start when `leading`).
bool trim_end(PatternNode& node, bool leading) {
  if (droppable(node)) {
    node = PatternNode(NodeKind::kEmpty, PatternSpan{node.span.begin, node.span.begin});
    return true;
  }
  switch (node.kind) {
    case NodeKind::kRepetition:
      if (node.min == 0 || node.max == node.min) return false;
      node.max = node.min;
      return true;
    case NodeKind::kGroup:
      return trim_end(node.children.front(), leading);
    case NodeKind::kAlternation: {
      bool dropped = false;
      for (PatternNode& branch : node.children) dropped = trim_end(branch, leading) || dropped;
      return dropped;
    }
    case NodeKind::kConcat: {
      std::vector<PatternNode>& children = node.children;
      bool dropped = false;
      // Flags met on the way are kept: they hold for what follows them.
      const auto skipped = [](const PatternNode& child) {
        return child.kind == NodeKind::kFlags || child.kind == NodeKind::kEmpty;
      };
      if (leading) {
        std::size_t i = 0;
        while (i < children.size() && (skipped(children[i]) || droppable(children[i]))) {
          if (droppable(children[i])) {
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
            dropped = true;
          } else {
            ++i;
          }
        }
        if (i < children.size()) dropped = trim_end(children[i], leading) || dropped;
      } else {
        std::size_t i = children.size();
        while (i > 0 && (skipped(children[i - 1]) || droppable(children[i - 1]))) {
          if (droppable(children[i - 1])) {
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(i - 1));
            dropped = true;
          }
          --i;
        }
        if (i > 0) dropped = trim_end(children[i - 1], leading) || dropped;
      }
      return dropped;
    }
    default:
      return false;
  }
}

}  // namespace

bool matches_empty(const PatternNode& node, bool through_assertions) {
  switch (node.kind) {
    case NodeKind::kEmpty:
    case NodeKind::kFlags:
      return true;
    case NodeKind::kAssertion:
      return through_assertions;
    case NodeKind::kRepetition:
      return node.min == 0 || node.max == 0u ||
             matches_empty(node.children.front(), through_assertions);
    case NodeKind::kGroup:
      return matches_empty(node.children.front(), through_assertions);
    case NodeKind::kAlternation:
      for (const PatternNode& branch : node.children) {
        if (matches_empty(branch, through_assertions)) return true;
      }
      return false;
    case NodeKind::kConcat:
      for (const PatternNode& child : node.children) {
        if (!matches_empty(child, through_assertions)) return false;
      }
      return true;
    default:
      return false;
  }
}

bool trim_ends(PatternNode& tree) {
  const bool leading = trim_end(tree, true);
  const bool trailing = trim_end(tree, false);
  return leading || trailing;
}

}  // namespace vyr::search
