// Fuzz target: whatever the pattern reader accepts, RE2 compiles, and what it refuses is
// marked inside the pattern. The input is the pattern.
#include <cstddef>
#include <cstdint>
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
  if (!vyr::search::compile_expression(pattern)) std::abort();
  return 0;
}
