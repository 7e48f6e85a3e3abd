#include "lookups/search/prefilter.hpp"

#include "lookups/search/pattern/longest_match.hpp"
#include "lookups/search/pattern/pattern_syntax.hpp"
#include "lookups/search/pattern/required_literals.hpp"

namespace vyr::search {

std::optional<Prefilter> build_prefilter(std::string_view pattern) {
  auto tree = parse_pattern(pattern);
  if (!tree) return std::nullopt;
  auto required = required_literals(*tree);
  if (!required) return std::nullopt;
  auto scanner = LiteralScanner::build(required->literals);
  if (!scanner) return std::nullopt;
  return Prefilter{std::move(*scanner), required->complete, starts_at_text_start(*tree)};
}

}  // namespace vyr::search
