// Fuzz target: the whole-text line search must report exactly the lines that matching each
// line alone reports, and the whole-text test agree with the pattern run on the text. The
// first input line is the pattern, the rest the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../support/search_line_reference.hpp"
#include "common/utf8.hpp"
#include "lookups/search/line_search.hpp"

namespace {

constexpr std::size_t kMaxPattern = 64;
constexpr std::size_t kMaxText = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = vyr::utf8_lossy(
      std::string_view(reinterpret_cast<const char*>(data), std::min(size, kMaxText)));
  const std::size_t split = input.find('\n');
  if (split == std::string::npos || split > kMaxPattern) return 0;
  const auto expression = vyr::search::compile_expression(input.substr(0, split));
  if (!expression) return 0;
  const std::string_view text = std::string_view(input).substr(split + 1);
  NumberedLines found;
  vyr::search::for_each_matching_line(
      text, *expression,
      [&](std::size_t number, std::string_view line) { found.emplace_back(number, line); });
  if (found != each_line_alone(*expression, text)) std::abort();
  if (vyr::search::text_matches(text, *expression) !=
      vyr::search::matches_anywhere(*expression, text)) {
    std::abort();
  }
  return 0;
}
