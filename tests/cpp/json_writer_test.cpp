#include "json/writer.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/reader.hpp"

namespace vyr::json {
namespace {

struct WriteCase {
  Value value;
  std::string text;
};

TEST(JsonWriter, WritesCompactCanonicalText) {
  using u64 = std::uint64_t;
  using i64 = std::int64_t;
  const std::vector<WriteCase> cases = {
      {nullptr, "null"},
      {true, "true"},
      {false, "false"},
      // Integers in decimal, across the whole 64-bit ranges.
      {u64{0}, "0"},
      {std::numeric_limits<u64>::max(), "18446744073709551615"},
      {std::numeric_limits<i64>::min(), "-9223372036854775808"},
      {i64{-1}, "-1"},
      // Floats always show a point or an exponent.
      {1.0, "1.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {2.0 / 3.0, "0.6666666666666666"},
      {1e100, "1e+100"},
      {1.5e-7, "1.5e-07"},
      {18446744073709551616.0, "1.8446744073709552e+19"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      // Strings: quote and backslash escaped, short forms for the usual controls, lower-case
      // \u00xx for the rest below 0x20; solidus, DEL and non-ASCII stay raw.
      {"", "\"\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {std::string("\x00\x01\x0b\x1b\x1f", 5), "\"\\u0000\\u0001\\u000b\\u001b\\u001f\""},
      {"/\x7f", "\"/\x7f\""},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      {"a\xff", "\"a\xEF\xBF\xBD\""},
      // Containers: no blanks, keys in byte order, keys escaped like strings.
      {Value::array(), "[]"},
      {Value::object(), "{}"},
      {Value::object({{"b", Value::array({u64{1}, Value::object({{"d", nullptr}, {"c", "x"}})})},
                      {"a", true},
                      {"B", -0.5}}),
       "{\"B\":-0.5,\"a\":true,\"b\":[1,{\"c\":\"x\",\"d\":null}]}"},
      {Value::object({{"k\n\x01", u64{1}}}), "{\"k\\n\\u0001\":1}"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(write(value), text) << "value: " << value.dump();
  }
}

// Bit patterns spread over the whole double range, including subnormals and both signs:
// every finite one must come back with the same bits, as a float.
TEST(JsonWriter, FloatsReadBackToTheSameBits) {
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  int checked = 0;
  for (int i = 0; i < 200000; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const std::uint64_t bits = i % 4 == 0 ? state & 0x800FFFFFFFFFFFFFu : state;  // subnormals
    const double number = std::bit_cast<double>(bits);
    if (!std::isfinite(number)) continue;
    const std::string text = write(Value(number));
    ASSERT_NE(text.find_first_of(".e"), std::string::npos) << text;
    const auto back = parse(text);
    ASSERT_TRUE(back.has_value()) << text << ": " << back.error().message;
    ASSERT_TRUE(back->is_number_float()) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back->get<double>()), bits) << text;
    ++checked;
  }
  EXPECT_GT(checked, 150000);
}

}  // namespace
}  // namespace vyr::json
