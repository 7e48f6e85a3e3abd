// The literal prefilter of a search pattern: text that holds none of the strings every match
// contains cannot match, so the search skips it without running the pattern.
#pragma once

#include <optional>
#include <string_view>

#include "lookups/search/literal_scanner.hpp"

namespace vyr::search {

struct Prefilter {
  LiteralScanner scanner;
  // Whether holding one of the strings is itself a match (see RequiredLiterals).
  bool complete;
  // Whether every match starts where the whole text starts (\A, or ^ outside multi-line
  // mode, comes first on every way through the pattern): the pattern looks at the text's
  // start alone, which is quicker than scanning it whole for the strings.
  bool at_text_start;
};

// The prefilter of a pattern that compiles; none when no useful set of strings is required.
std::optional<Prefilter> build_prefilter(std::string_view pattern);

}  // namespace vyr::search
