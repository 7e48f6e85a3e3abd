// Fuzz target: whatever the pattern reader accepts, RE2 compiles, with a line form that finds
// every matching line, and what it refuses is marked inside the pattern. The input is the
// pattern.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/utf8.hpp"
#include "lookups/search/expression.hpp"
#include "lookups/search/pattern/re2_pattern.hpp"
#include "lookups/search/pattern/regex_error.hpp"

namespace {

constexpr std::size_t kMaxPattern = 256;

bool within(const vyr::search::PatternSpan& span, std::size_t size) {
  return span.begin <= span.end && span.end <= size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string pattern = vyr::utf8_lossy(
      std::string_view(reinterpret_cast<const char*>(data), std::min(size, kMaxPattern)));
  const auto written = vyr::search::read_pattern(pattern);
  if (!written) {
    const auto& error = written.error();
    if (!error.too_large && (!within(error.span, pattern.size()) ||
                             (error.original && !within(*error.original, pattern.size())))) {
      std::abort();
    }
    return 0;
  }
  // The size was decided by the library's measure: what it takes, RE2 takes too.
  const auto compiled = vyr::search::compile_expression(pattern);
  if (!compiled) std::abort();
  // Searching a whole text with the line form finds every line the pattern matches alone,
  // boundaries written out and all.
  const std::string texts[] = {"foo bar\n\xC3\xA9\xE4\xB8\xAD x_1 \xD9\xA3\n(a) -b-\n\nend", pattern};
  for (const std::string& text : texts) {
    for (std::size_t start = 0; start <= text.size();) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      const re2::StringPiece line(text.data() + start, end - start);
      if (re2::RE2::PartialMatch(line, *compiled->exact) &&
          !re2::RE2::PartialMatch(text, *compiled->line_candidates)) {
        std::abort();
      }
      start = end + 1;
    }
  }
  return 0;
}
