#include "json/record_reader.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vyr::json {
namespace {

TEST(RecordReader, NamesUnexpectedScalarsAsErrorTextsShowThem) {
  struct Case {
    Value value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {nullptr, "null"},
      {true, "boolean `true`"},
      {false, "boolean `false`"},
      {std::uint64_t{18446744073709551615u}, "integer `18446744073709551615`"},
      {std::int64_t{-5}, "integer `-5`"},
      {std::numeric_limits<std::int64_t>::min(), "integer `-9223372036854775808`"},
      // Floats: positional while short, exponent form (signed) beyond that.
      {1.0, "floating point `1.0`"},
      {-0.0, "floating point `-0.0`"},
      {1.5, "floating point `1.5`"},
      {0.1, "floating point `0.1`"},
      {0.00001, "floating point `0.00001`"},
      {0.000001, "floating point `1e-6`"},
      {1.5e-7, "floating point `1.5e-7`"},
      {1e15, "floating point `1000000000000000.0`"},
      {1e16, "floating point `1e+16`"},
      {1e17, "floating point `1e+17`"},
      {123456789012345678.0, "floating point `1.2345678901234568e+17`"},
      {1234.5678, "floating point `1234.5678`"},
      {18446744073709551616.0, "floating point `1.8446744073709552e+19`"},
      {5e-324, "floating point `5e-324`"},
      {-1.7976931348623157e308, "floating point `-1.7976931348623157e+308`"},
      // Strings are quoted with their quotes, backslashes and control characters escaped.
      {"cfg", "string \"cfg\""},
      {"a\"b\\c\nd\te\x01\x7f \xC3\xA9", "string \"a\\\"b\\\\c\\nd\\te\\u{1}\\u{7f} \xC3\xA9\""},
      // Unicode escapes for what is invisible or combines with the character before:
      // U+200B, U+FEFF, U+0301, U+00AD, U+2028, U+E000, U+E0001, U+0378 (unassigned), U+00A0;
      // letters, symbols and the apostrophe stay as they are.
      {"\xE2\x80\x8B\xEF\xBB\xBF\xCC\x81\xC2\xAD\xE2\x80\xA8\xEE\x80\x80"
       "\xF3\xA0\x80\x81\xCD\xB8\xC2\xA0",
       "string \"\\u{200b}\\u{feff}\\u{301}\\u{ad}\\u{2028}\\u{e000}\\u{e0001}\\u{378}\\u{a0}\""},
      {"'\xCE\xB1\xF0\x9F\x98\x80\xE4\xB8\xAD", "string \"'\xCE\xB1\xF0\x9F\x98\x80\xE4\xB8\xAD\""},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(describe_unexpected(value), text) << value.dump();
  }
}

TEST(RecordReader, InvalidTypePointsPastScalarsAndAtContainers) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {" 42 ", "invalid type: integer `42`, expected a string at line 1 column 3"},
      {"[1, 2]", "invalid type: sequence, expected a string at line 1 column 0"},
      {"\n  {\"a\": 1}", "invalid type: map, expected a string at line 2 column 2"},
      // Malformed text keeps the reader's own error.
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"@", "expected value at line 1 column 1"},
      {"\"open", "EOF while parsing a string at line 1 column 5"},
  };
  for (const auto& [text, message] : cases) {
    Reader reader(text);
    EXPECT_EQ(invalid_type(reader, "a string").error().message, message) << text;
  }
}

TEST(RecordReader, OptionalFieldsTakeNullAsAbsent) {
  Reader text_reader("null \"x\" \"\" 7");
  EXPECT_EQ(read_optional_string_field(text_reader).value(), std::nullopt);
  EXPECT_EQ(read_optional_string_field(text_reader).value(), "x");
  EXPECT_EQ(read_optional_string_field(text_reader).value(), "");
  EXPECT_EQ(read_optional_string_field(text_reader).error().message,
            "invalid type: integer `7`, expected a string at line 1 column 13");

  Reader value_reader("null {} \"\" [null]");
  EXPECT_EQ(read_optional_value_field(value_reader).value(), std::nullopt);
  EXPECT_EQ(read_optional_value_field(value_reader).value(), Value::object());
  EXPECT_EQ(read_optional_value_field(value_reader).value(), Value(""));
  EXPECT_EQ(read_optional_value_field(value_reader).value(), Value::array({nullptr}));
}

TEST(RecordReader, Int64FieldsTakeSignedSixtyFourBitIntegersOnly) {
  Reader in_range("9223372036854775807 -9223372036854775808 0");
  EXPECT_EQ(read_int64_field(in_range).value(), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(read_int64_field(in_range).value(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(read_int64_field(in_range).value(), 0);

  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"9223372036854775808", "invalid value: integer out of range for i64 at line 1 column 19"},
      {"-9223372036854775809",
       "invalid type: floating point `-9.223372036854776e+18`, expected i64 at line 1 column 20"},
      {"7.0", "invalid type: floating point `7.0`, expected i64 at line 1 column 3"},
      {"\"7\"", "invalid type: string \"7\", expected i64 at line 1 column 3"},
      {"null", "invalid type: null, expected i64 at line 1 column 4"},
      {" [7]", "invalid type: sequence, expected i64 at line 1 column 1"},
  };
  for (const auto& [text, message] : cases) {
    Reader reader(text);
    EXPECT_EQ(read_int64_field(reader).error().message, message) << text;
  }
}

}  // namespace
}  // namespace vyr::json
