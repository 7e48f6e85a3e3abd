#include "lookups/search/pattern/required_literals.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "common/utf8.hpp"
#include "lookups/search/pattern/code_point_set.hpp"
#include "lookups/search/pattern/unicode_classes.hpp"

namespace vyr::search {
namespace {

using Strings = std::vector<std::string>;

// Longer strings add little selectivity and make case variants multiply.
constexpr std::size_t kMaxLiteralBytes = 64;
// Beyond this length a string is rare enough; the number of strings decides between two sets.
constexpr std::size_t kLongEnough = 8;

// What is known of the matches of a part of the pattern.
struct Facts {
  // Every match is one of these strings; no value when there are too many to list.
  std::optional<Strings> strings;
  // Whether each of `strings` matches wherever it occurs (false once an assertion takes part).
  bool complete = true;
  // Every match contains one of these; the best set found.
  std::optional<Strings> required;
};

void sort_distinct(Strings& strings) {
  std::sort(strings.begin(), strings.end());
  strings.erase(std::unique(strings.begin(), strings.end()), strings.end());
}

// Each string of `a` followed by each of `b`; none when too many or too long.
std::optional<Strings> product(const Strings& a, const Strings& b) {
  if (a.size() * b.size() > kMaxRequiredLiterals) return std::nullopt;
  Strings joined;
  joined.reserve(a.size() * b.size());
  for (const std::string& head : a) {
    for (const std::string& tail : b) {
      if (head.size() + tail.size() > kMaxLiteralBytes) return std::nullopt;
      joined.push_back(head + tail);
    }
  }
  sort_distinct(joined);
  return joined;
}

std::optional<Strings> merged(const Strings& a, const Strings& b) {
  Strings all = a;
  all.insert(all.end(), b.begin(), b.end());
  sort_distinct(all);
  if (all.size() > kMaxRequiredLiterals) return std::nullopt;
  return all;
}

bool is_usable(const Strings& strings) {
  return !strings.empty() &&
         std::none_of(strings.begin(), strings.end(), [](const auto& s) { return s.empty(); });
}

std::size_t shortest(const Strings& strings) {
  std::size_t length = kMaxLiteralBytes;
  for (const std::string& s : strings) length = std::min(length, s.size());
  return length;
}

// Longer strings first (they occur less often), then fewer of them.
bool is_better(const Strings& candidate, const Strings& best) {
  const std::size_t candidate_length = std::min(shortest(candidate), kLongEnough);
  const std::size_t best_length = std::min(shortest(best), kLongEnough);
  if (candidate_length != best_length) return candidate_length > best_length;
  return candidate.size() < best.size();
}

void consider(std::optional<Strings>& best, const std::optional<Strings>& candidate) {
  if (!candidate || !is_usable(*candidate)) return;
  if (!best || is_better(*candidate, *best)) best = candidate;
}

// The strings repeated as many times in a row as fit, at most `count` times; none for a
// count of 0. Strings that are not empty make each round longer, so the rounds are few.
std::optional<Strings> longest_power(const Strings& strings, uint32_t count) {
  std::optional<Strings> power;
  Strings next = strings;
  for (uint32_t round = 1; round <= count; ++round) {
    power = std::move(next);
    if (round == count) break;
    auto longer = product(*power, strings);
    if (!longer) break;
    next = std::move(*longer);
  }
  return power;
}

Facts known_strings(Strings strings, bool complete) {
  Facts facts{std::move(strings), complete, std::nullopt};
  consider(facts.required, facts.strings);
  return facts;
}

// Drops each string that contains another: text holding it holds the other too.
void drop_longer_forms(Strings& strings) {
  Strings kept;
  for (const std::string& s : strings) {
    const bool has_part = std::any_of(strings.begin(), strings.end(), [&](const auto& other) {
      return other.size() < s.size() && s.find(other) != std::string::npos;
    });
    if (!has_part) kept.push_back(s);
  }
  strings = std::move(kept);
}

// A byte that a text of code holds on almost every line.
bool is_common_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= 'a' && byte <= 'z') || byte == ' ' || byte == '\t' || byte == '_';
}

bool is_worth_scanning(const Strings& strings) {
  return is_usable(strings) && std::none_of(strings.begin(), strings.end(), [](const auto& s) {
           return s.size() == 1 && is_common_byte(s[0]);
         });
}

// Walks the tree with the flags in force at each node, as the pattern's reader applies them.
class Extractor {
 public:
  Facts facts(const PatternNode& node, uint8_t& flags) {
    switch (node.kind) {
      case NodeKind::kEmpty:
        return known_strings({""}, true);
      case NodeKind::kFlags:
        flags = with_flags(flags, node);
        return known_strings({""}, true);
      case NodeKind::kAssertion:
        return known_strings({""}, false);
      case NodeKind::kLiteral:
        return known_strings(literal_forms(node, flags), true);
      case NodeKind::kGroup: {
        uint8_t inner = with_flags(flags, node);
        return facts(node.children.front(), inner);
      }
      case NodeKind::kConcat:
        return concatenation(node, flags);
      case NodeKind::kAlternation:
        return alternation(node, flags);
      case NodeKind::kRepetition:
        return repetition(node, flags);
      default:  // classes and the dot: too many strings to list
        return Facts{std::nullopt, true, std::nullopt};
    }
  }

 private:
  static Strings literal_forms(const PatternNode& node, uint8_t flags) {
    const bool unicode = flags & flag::kUnicode;
    CodePointSet forms = CodePointSet::single(node.first);
    if (flags & flag::kCaseInsensitive) {
      close_over_case(forms, unicode);
    }
    Strings strings;
    for (const CodePointRange& range : forms.ranges()) {
      for (char32_t c = range.first; c <= range.last; ++c) {
        strings.emplace_back();
        append_utf8(strings.back(), c);
      }
    }
    sort_distinct(strings);
    return strings;
  }

  // Runs of parts with known strings multiply into longer strings; a part without them (or
  // one that would make too many) ends the run. Every run, and every part's own required
  // set, is a candidate for the whole.
  Facts concatenation(const PatternNode& node, uint8_t& flags) {
    Facts whole{Strings{""}, true, std::nullopt};
    Strings run{""};
    bool all_known = true;
    for (const PatternNode& child : node.children) {
      Facts part = facts(child, flags);
      consider(whole.required, part.required);
      whole.complete = whole.complete && part.complete;
      std::optional<Strings> longer;
      if (part.strings) longer = product(run, *part.strings);
      if (longer) {
        run = std::move(*longer);
        continue;
      }
      all_known = false;
      consider(whole.required, run);
      run = part.strings ? std::move(*part.strings) : Strings{""};
    }
    consider(whole.required, run);
    if (all_known) {
      whole.strings = std::move(run);
    } else {
      whole.strings.reset();
    }
    return whole;
  }

  Facts alternation(const PatternNode& node, uint8_t& flags) {
    Facts whole{Strings{}, true, Strings{}};
    for (const PatternNode& child : node.children) {
      Facts branch = facts(child, flags);
      whole.complete = whole.complete && branch.complete;
      if (whole.strings) {
        whole.strings = branch.strings ? merged(*whole.strings, *branch.strings) : std::nullopt;
      }
      if (whole.required) {
        whole.required = branch.required ? merged(*whole.required, *branch.required) : std::nullopt;
      }
    }
    // The union of the branches' best sets may be worse than the union of all their strings.
    consider(whole.required, whole.strings);
    return whole;
  }

  // Every count from min to max, when the child's strings are few; a part that repeats at
  // least once requires what the child requires, and as many copies of its strings in a row
  // as fit (x{999} requires 64 x).
  Facts repetition(const PatternNode& node, uint8_t& flags) {
    Facts child = facts(node.children.front(), flags);
    Facts whole{std::nullopt, child.complete, std::nullopt};
    if (node.min > 0) whole.required = child.required;
    if (child.strings && is_usable(*child.strings)) {
      consider(whole.required, longest_power(*child.strings, node.min));
    }
    if (!child.strings || !node.max) return whole;
    if (*child.strings == Strings{""}) return known_strings({""}, child.complete);
    std::optional<Strings> all = Strings{};
    std::optional<Strings> power = Strings{""};
    for (uint32_t count = 0; all && power; ++count) {
      if (count >= node.min) all = merged(*all, *power);
      if (count == *node.max) break;
      power = product(*power, *child.strings);
    }
    if (all && power) {
      whole.strings = std::move(all);
      consider(whole.required, whole.strings);
    }
    return whole;
  }
};

}  // namespace

std::optional<RequiredLiterals> required_literals(const PatternNode& tree) {
  uint8_t flags = flag::kUnicode;
  Facts facts = Extractor().facts(tree, flags);
  RequiredLiterals found;
  if (facts.strings && facts.complete && is_usable(*facts.strings)) {
    found = RequiredLiterals{std::move(*facts.strings), true};
  } else if (facts.required) {
    found = RequiredLiterals{std::move(*facts.required), false};
  } else {
    return std::nullopt;
  }
  drop_longer_forms(found.literals);
  if (!is_worth_scanning(found.literals)) return std::nullopt;
  for (const std::string& literal : found.literals) {
    // A line never holds a line feed; a line's carriage return before it is not its text.
    if (literal.find('\n') != std::string::npos) return std::nullopt;
    if (literal.find('\r') != std::string::npos) found.complete = false;
  }
  return found;
}

}  // namespace vyr::search
