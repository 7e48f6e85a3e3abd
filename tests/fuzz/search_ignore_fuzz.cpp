// Fuzz target: the ignore-file reader and its glob matcher, and file patterns through
// glob_to_regex and the expression compiler (with its rewriting and error texts).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lookups/search/expression.hpp"
#include "lookups/search/ignore/ignore_rules.hpp"

namespace {

// Bounds that keep one input fast: ignore files are small, path components short.
constexpr std::size_t kMaxIgnoreFile = 4096;
constexpr std::size_t kMaxPath = 300;
constexpr int kMaxPaths = 16;
constexpr std::size_t kMaxPattern = 512;

void match_lines_as_paths(const vyr::search::IgnoreRules& rules, std::string_view text) {
  int paths = 0;
  std::size_t start = 0;
  while (start <= text.size() && paths++ < kMaxPaths) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view path = text.substr(start, std::min(end - start, kMaxPath));
    const auto as_file = rules.match(path, false);
    const auto as_directory = rules.match(path, true);
    // A rule for directories only can make a directory ignored where a file is not, never
    // the other way round.
    if (as_file == vyr::search::IgnoreMatch::Ignore &&
        as_directory == vyr::search::IgnoreMatch::None) {
      std::abort();
    }
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view ignore_file = text.substr(0, kMaxIgnoreFile);
  match_lines_as_paths(vyr::search::IgnoreRules::parse(ignore_file), ignore_file);

  const std::string_view pattern = text.substr(0, kMaxPattern);
  const std::string regex = vyr::search::glob_to_regex(pattern);
  if (regex.empty() || regex.back() != '$') std::abort();
  const auto compiled = vyr::search::compile_expression(regex);
  if (!compiled && compiled.error().message.empty()) std::abort();
  const auto as_pattern = vyr::search::compile_expression(pattern);
  if (!as_pattern && as_pattern.error().message.empty()) std::abort();
  return 0;
}
