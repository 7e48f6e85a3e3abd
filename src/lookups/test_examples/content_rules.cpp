#include "lookups/test_examples/content_rules.hpp"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <memory>

#include "lookups/test_examples/records.hpp"

namespace vyr::lookups {
namespace {

struct CaseMapCloser {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// Unicode's default full lower-case mapping, context rules included; the text unchanged
// should the case map be unavailable.
std::string lower_case(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UCaseMap, CaseMapCloser> map(ucasemap_open("", 0, &status));
  if (U_FAILURE(status)) return std::string(text);
  const auto length = static_cast<std::int32_t>(text.size());
  std::string lowered(text.size() * 3 + 1, '\0');
  auto capacity = static_cast<std::int32_t>(lowered.size());
  std::int32_t needed =
      ucasemap_utf8ToLower(map.get(), lowered.data(), capacity, text.data(), length, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    lowered.resize(static_cast<std::size_t>(needed));
    needed = ucasemap_utf8ToLower(map.get(), lowered.data(), needed, text.data(), length, &status);
  }
  if (U_FAILURE(status)) return std::string(text);
  lowered.resize(static_cast<std::size_t>(needed));
  return lowered;
}

}  // namespace

bool is_usable_test_content(std::string_view text) {
  if (text.size() >= MAX_TEST_FILE_BYTES) return false;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t offset = 0;
  while (offset < length) {
    UChar32 character = 0;
    U8_NEXT(bytes, offset, length, character);
    if (character < 0 || !u_isUWhiteSpace(character)) return true;
  }
  return false;
}

std::string preferred_test_file_name(std::string_view class_name) {
  return lower_case(class_name) + "_test.py";
}

}  // namespace vyr::lookups
