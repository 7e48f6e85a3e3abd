#include "json/writer.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "json/reader.hpp"

namespace vyr::json {
namespace {

struct WriteCase {
  Value value;
  std::string text;
};

void expect_written(const std::vector<WriteCase>& cases) {
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(write(value), text) << "value: " << value.dump();
  }
}

// Joins pieces with append (GCC 12 warns falsely on "literal" + std::string).
std::string cat(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (const std::string_view piece : pieces) text.append(piece);
  return text;
}

std::string repeated(std::string_view unit, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text.append(unit);
  return text;
}

TEST(JsonWriter, WritesCompactCanonicalText) {
  using u64 = std::uint64_t;
  using i64 = std::int64_t;
  expect_written({
      {nullptr, "null"},
      {true, "true"},
      {false, "false"},
      // Integers in decimal, across the whole 64-bit ranges.
      {u64{0}, "0"},
      {std::numeric_limits<u64>::max(), "18446744073709551615"},
      {std::numeric_limits<i64>::min(), "-9223372036854775808"},
      {std::numeric_limits<i64>::max(), "9223372036854775807"},
      {i64{-1}, "-1"},
      // Strings: quote and backslash escaped, short forms for the usual controls, lower-case
      // \u00xx for the rest below 0x20; solidus, DEL and non-ASCII stay raw.
      {"", "\"\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {std::string("\x00\x01\x0b\x1b\x1f", 5), "\"\\u0000\\u0001\\u000b\\u001b\\u001f\""},
      {"/\x7f", "\"/\x7f\""},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      {"\xEF\xBF\xBD\xF4\x8F\xBF\xBF", "\"\xEF\xBF\xBD\xF4\x8F\xBF\xBF\""},
      {"\"\xC3\xA9\n\\", "\"\\\"\xC3\xA9\\n\\\\\""},
      // Long runs around escapes, past any small buffer.
      {repeated("ab\"\xC3\xA9\n", 5000), cat({"\"", repeated("ab\\\"\xC3\xA9\\n", 5000), "\""})},
      // Containers: no blanks, keys in byte order, keys escaped like strings.
      {Value::array(), "[]"},
      {Value::object(), "{}"},
      {Value::array({Value::array(), Value::object(), Value::array({nullptr})}), "[[],{},[null]]"},
      {Value::object({{"b", Value::array({u64{1}, Value::object({{"d", nullptr}, {"c", "x"}})})},
                      {"a", true},
                      {"B", -0.5}}),
       "{\"B\":-0.5,\"a\":true,\"b\":[1,{\"c\":\"x\",\"d\":null}]}"},
      {Value::object({{"k\n\x01", u64{1}}}), "{\"k\\n\\u0001\":1}"},
  });
}

TEST(JsonWriter, ReplacesEachMaximalInvalidSubpart) {
  constexpr std::string_view fffd = "\xEF\xBF\xBD";
  expect_written({
      {"a\xff", cat({"\"a", fffd, "\""})},
      {"\x80", cat({"\"", fffd, "\""})},
      // A truncated sequence is one subpart, even when text follows.
      {"\xE2\x82", cat({"\"", fffd, "\""})},
      {"\xE2\x82x", cat({"\"", fffd, "x\""})},
      {"\xF0\x9F\x98", cat({"\"", fffd, "\""})},
      // Overlong forms, surrogates and code points above U+10FFFF: one per byte.
      {"\xC0\xAF", cat({"\"", fffd, fffd, "\""})},
      {"\xED\xA0\x80", cat({"\"", fffd, fffd, fffd, "\""})},
      {"\xF4\x90\x80\x80", cat({"\"", fffd, fffd, fffd, fffd, "\""})},
      // Escaping goes on before and after the replaced bytes; valid UTF-8 before them stays.
      {"\n\x01\xC3\xA9\x80/", cat({"\"\\n\\u0001\xC3\xA9", fffd, "/\""})},
      {"\xC3\xA9\xff\"\n", cat({"\"\xC3\xA9", fffd, "\\\"\\n\""})},
      {cat({repeated("\xC3\xA9x", 3000), "\xff\t"}),
       cat({"\"", repeated("\xC3\xA9x", 3000), fffd, "\\t\""})},
      {Value::object({{"k\xff", 1}}), cat({"{\"k", fffd, "\":1}"})},
  });
}

TEST(JsonWriter, WritesFloatsShortestInPythonLayout) {
  expect_written({
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {-2.5, "-2.5"},
      {100.0, "100.0"},
      {0.1, "0.1"},
      {123.456, "123.456"},
      {2.0 / 3.0, "0.6666666666666666"},
      // Positional from 1e-4 up to below 1e16, scientific outside.
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e+16"},
      {-1.25e16, "-1.25e+16"},
      {18446744073709551616.0, "1.8446744073709552e+19"},
      {0.0001, "0.0001"},
      {0.00012345, "0.00012345"},
      {-0.0001, "-0.0001"},
      {0.00001, "1e-05"},
      {9.999e-5, "9.999e-05"},
      {1.5e-7, "1.5e-07"},
      {1e100, "1e+100"},
      // 16 digits suffice here although 17 are often written.
      {2.7183163742986588e+276, "2.718316374298659e+276"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {-std::numeric_limits<double>::denorm_min(), "-5e-324"},
  });
}

// The value cannot come from the reader, but must still give valid JSON.
TEST(JsonWriter, WritesNonFiniteFloatsAsNull) {
  const double inf = std::numeric_limits<double>::infinity();
  const Value value = Value::array({inf, -inf, std::numeric_limits<double>::quiet_NaN()});
  EXPECT_EQ(write(value), "[null,null,null]");
}

// Whether the text reads back, in full, as exactly these bits; out of range reads as no.
bool reads_back_as(std::string_view text, std::uint64_t bits) {
  double number = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() &&
         std::bit_cast<std::uint64_t>(number) == bits;
}

// Digits of `number` rounded to `count` significant digits, without point or exponent.
std::string rounded_digits(double number, int count) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(number),
                                    std::chars_format::scientific, count - 1);
  std::string digits;
  for (const char* p = buffer; p != result.ptr && *p != 'e'; ++p) {
    if (*p != '.') digits.push_back(*p);
  }
  return digits;
}

struct FloatText {
  std::string digits;  // significant digits, no leading or trailing zeros ("0" for zero)
  int exponent = 0;    // of the first significant digit
  bool scientific = false;
};

// Checks the layout Python's repr uses and takes the text apart.
FloatText split_float(std::string_view text) {
  FloatText parts;
  if (text.front() == '-') text.remove_prefix(1);
  const std::size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  const std::size_t point = mantissa.find('.');
  if (e != std::string_view::npos) {
    parts.scientific = true;
    const std::string_view exponent = text.substr(e + 1);
    EXPECT_TRUE(exponent.size() >= 3 && (exponent[0] == '+' || exponent[0] == '-')) << text;
    const std::string_view magnitude = exponent.substr(exponent[0] == '+' ? 1 : 0);
    const auto result =
        std::from_chars(magnitude.data(), magnitude.data() + magnitude.size(), parts.exponent);
    EXPECT_TRUE(result.ec == std::errc() && result.ptr == magnitude.data() + magnitude.size())
        << text;
    EXPECT_TRUE(point == std::string_view::npos || (point == 1 && mantissa.size() > 2)) << text;
    EXPECT_NE(mantissa.back(), '0') << text;
  } else {
    EXPECT_TRUE(point != std::string_view::npos && point + 1 < mantissa.size()) << text;
    const std::string_view fraction = mantissa.substr(point + 1);
    EXPECT_TRUE(fraction == "0" || fraction.back() != '0') << text;
    EXPECT_TRUE(point == 1 || mantissa.front() != '0') << text;
  }
  std::string all;
  for (const char c : mantissa) {
    if (c != '.') all.push_back(c);
  }
  const std::size_t first = all.find_first_not_of('0');
  if (first == std::string::npos) {
    parts.digits = "0";
    return parts;
  }
  if (!parts.scientific) {
    parts.exponent = static_cast<int>(point) - 1 - static_cast<int>(first);
  }
  parts.digits = all.substr(first, all.find_last_not_of('0') + 1 - first);
  return parts;
}

// Bit patterns spread over the whole double range, including subnormals and both signs. Each
// finite one must be written as Python's repr writes it: it reads back to the same bits, no
// shorter digit string does, its digits are the nearest ones of that length, and the exponent
// picks the layout.
TEST(JsonWriter, FloatsAreShortestRoundTripInPythonLayout) {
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
    ASSERT_TRUE(reads_back_as(text, bits)) << text;
    const auto back = parse(text);
    ASSERT_TRUE(back.has_value()) << text << ": " << back.error().message;
    ASSERT_TRUE(back->is_number_float()) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back->get<double>()), bits) << text;

    const FloatText parts = split_float(text);
    ASSERT_FALSE(HasFailure()) << text;
    ASSERT_EQ(parts.scientific, parts.exponent < -4 || parts.exponent >= 16) << text;
    const int count = static_cast<int>(parts.digits.size());
    ASSERT_EQ(parts.digits, rounded_digits(number, count)) << text;
    for (int shorter = 1; shorter < count; ++shorter) {
      char buffer[64];
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, number,
                                        std::chars_format::scientific, shorter - 1);
      const std::string_view candidate(buffer, static_cast<std::size_t>(result.ptr - buffer));
      ASSERT_FALSE(reads_back_as(candidate, bits)) << text << " has a shorter form " << candidate;
    }
    ++checked;
  }
  EXPECT_GT(checked, 150000);
}

}  // namespace
}  // namespace vyr::json
