#include "common/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LossyCase {
  std::string bytes;
  std::string text;
};

TEST(Utf8, ReplacesEachMaximalInvalidSubpartAndTellsValidText) {
  const std::string fffd = "\xEF\xBF\xBD";
  const LossyCase cases[] = {
      {"plain/path.py", "plain/path.py"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"caf\xE9.py", "caf" + fffd + ".py"},              // Latin-1 byte
      {"\xC0\xAF", fffd + fffd},                         // overlong lead
      {"\xE2\x82", fffd},                                // truncated at the end
      {"\xE2\x82x", fffd + "x"},                         // truncated before ASCII
      {"\xED\xA0\x80", fffd + fffd + fffd},              // encoded surrogate
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},   // beyond U+10FFFF
      {"\xF0\x9F\x98", fffd},                            // three of four bytes
      {"\x80\xBF", fffd + fffd},                         // lone continuations
      {std::string("a\0b", 3), std::string("a\0b", 3)},  // NUL is valid text
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(vyr::utf8_lossy(bytes), text) << "input of " << bytes.size() << " bytes";
    EXPECT_EQ(vyr::is_valid_utf8(bytes), bytes == text) << "input of " << bytes.size() << " bytes";
  }
}

}  // namespace
