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
};

// The prefilter of a pattern that compiles; none when no useful set of strings is required.
std::optional<Prefilter> build_prefilter(std::string_view pattern);

}  // namespace vyr::search
