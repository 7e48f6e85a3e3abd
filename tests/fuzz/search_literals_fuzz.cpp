// Fuzz target: the literal scanner must find exactly the occurrences that a plain substring
// search finds. Input: a count byte, then that many strings (a length byte and the bytes),
// then the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "lookups/search/literal_scanner.hpp"

namespace {

constexpr std::size_t kMaxLiterals = 70;
constexpr std::size_t kMaxText = 4096;

// The offsets where one of the strings starts.
std::vector<std::size_t> plain_starts(const std::vector<std::string>& literals,
                                      std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (std::any_of(literals.begin(), literals.end(), [&](const std::string& literal) {
          return text.substr(at).starts_with(literal);
        })) {
      starts.push_back(at);
    }
  }
  return starts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty()) return 0;
  const std::size_t count = static_cast<unsigned char>(input[0]) % kMaxLiterals + 1;
  input.remove_prefix(1);
  std::vector<std::string> literals;
  for (std::size_t i = 0; i < count && !input.empty(); ++i) {
    const std::size_t length = static_cast<unsigned char>(input[0]) % 16 + 1;
    input.remove_prefix(1);
    literals.emplace_back(input.substr(0, length));
    input.remove_prefix(std::min(length, input.size()));
  }
  const std::string_view text = input.substr(0, kMaxText);
  const bool has_empty = std::any_of(literals.begin(), literals.end(),
                                     [](const std::string& literal) { return literal.empty(); });
  const auto scanner = vyr::search::LiteralScanner::build(literals);
  if (literals.empty() || has_empty) {
    if (scanner) std::abort();
    return 0;
  }
  if (!scanner) std::abort();
  const std::vector<std::size_t> expected = plain_starts(literals, text);
  std::vector<std::size_t> found;
  scanner->for_each_start(text, [&](std::size_t start) {
    found.push_back(start);
    return true;
  });
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  if (found != expected) std::abort();
  if (scanner->found_in(text) != !expected.empty()) std::abort();
  return 0;
}
