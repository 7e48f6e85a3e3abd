#include "json/reader.hpp"

#include <bit>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/writer.hpp"

namespace vyr::json {
namespace {

using Type = Value::value_t;

// Same type at every level and, for floats, the same bits (so -0.0 differs from 0.0).
bool identical(const Value& a, const Value& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Type::number_float:
      return std::bit_cast<std::uint64_t>(a.get<double>()) ==
             std::bit_cast<std::uint64_t>(b.get<double>());
    case Type::array:
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!identical(a[i], b[i])) return false;
      }
      return true;
    case Type::object: {
      if (a.size() != b.size()) return false;
      for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia.key() != ib.key() || !identical(ia.value(), ib.value())) return false;
      }
      return true;
    }
    default:
      return a == b;
  }
}

std::string nested(int depth, std::string_view open, std::string_view inner,
                   std::string_view close) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += inner;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

struct BadCase {
  std::string text;
  std::string message;
};

std::vector<BadCase> bad_cases() {
  return {
      // Values and literals.
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"tru e", "expected ident at line 1 column 4"},
      {"fals", "EOF while parsing a value at line 1 column 4"},
      {"True", "expected value at line 1 column 1"},
      {"  @", "expected value at line 1 column 3"},
      {"\n\n  x", "expected value at line 3 column 3"},
      // Trailing input.
      {"1x", "trailing characters at line 1 column 2"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"[1] 2", "trailing characters at line 1 column 5"},
      {"{}}", "trailing characters at line 1 column 3"},
      {"\"a\" \n x", "trailing characters at line 2 column 2"},
      // Arrays.
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[1}", "expected `,` or `]` at line 1 column 3"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1,\n]", "trailing comma at line 2 column 1"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[,1]", "expected value at line 1 column 2"},
      // Objects.
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\":1]", "expected `,` or `}` at line 1 column 7"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
      {"{\"a\":1,2}", "key must be a string at line 1 column 8"},
      {"{\n  \"a\": 1,\n  \"b\" 2\n}", "expected `:` at line 3 column 7"},
      // Strings.
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\x01\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\x1f\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 2"},
      {"\"a\nb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\", "EOF while parsing a string at line 1 column 2"},
      {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
      {"\"\\u12g4\"", "invalid escape at line 1 column 7"},
      {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\uD800", "EOF while parsing a string at line 1 column 7"},
      {"\"\\uD800\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\uD800\\", "EOF while parsing a string at line 1 column 8"},
      {"\"\\uD800\\n\"", "unexpected end of hex escape at line 1 column 9"},
      {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\uD800\\uDC0", "EOF while parsing a string at line 1 column 12"},
      {"\"\\uD800\\uZZZZ\"", "invalid escape at line 1 column 13"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
      {"\"ab\xc3\"", "invalid unicode code point at line 1 column 5"},
      {"\"\xed\xa0\x80\\n\"", "invalid unicode code point at line 1 column 7"},
      {"\"\xc3\\u00e9\"", "invalid unicode code point at line 1 column 9"},
      {"{\"\xc3\xa9\xff\":1}", "invalid unicode code point at line 1 column 6"},
      // Numbers.
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"- 1", "invalid number at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"-01", "invalid number at line 1 column 3"},
      {"+1", "expected value at line 1 column 1"},
      {".5", "expected value at line 1 column 1"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"[1.]", "invalid number at line 1 column 4"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+", "EOF while parsing a value at line 1 column 3"},
      {"1ex", "invalid number at line 1 column 3"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"1e400", "number out of range at line 1 column 5"},
      {"-1e400", "number out of range at line 1 column 6"},
      {"0.000001e315", "number out of range at line 1 column 12"},
      {std::string("1").append(400, '0'), "number out of range at line 1 column 401"},
      {std::string("0.1").append(400, '0').append("e400"),
       "number out of range at line 1 column 407"},
      {"1e2147483647", "number out of range at line 1 column 12"},
      // The exponent overflows 32 bits at its tenth digit, before the number ends.
      {"1e99999999999", "number out of range at line 1 column 12"},
      {"0.5E+99999999999", "number out of range at line 1 column 15"},
      // Nesting: the 128th level fails at its own bracket.
      {nested(128, "[", "", "]"), "recursion limit exceeded at line 1 column 128"},
      {nested(128, "{\"a\":", "1", "}"), "recursion limit exceeded at line 1 column 636"},
      {nested(64, "[", nested(64, "{\"a\":", "1", "}"), "]"),
       "recursion limit exceeded at line 1 column 380"},
  };
}

TEST(JsonReader, MalformedTextsGiveExactMessages) {
  for (const auto& [text, message] : bad_cases()) {
    const auto value = parse(text);
    ASSERT_FALSE(value.has_value()) << "input: " << text;
    EXPECT_EQ(value.error().message, message) << "input: " << text;
  }
}

// Skipping is the library's ignoring path: it checks the grammar but not what only reading
// needs (pairs of surrogates, UTF-8, range), and words a few errors its own way.
// Every other malformed text fails as reading does.
TEST(JsonReader, SkippingChecksOnlyTheGrammar) {
  const std::string accepted;
  const std::map<std::string, std::string> skipped_otherwise = {
      {"[1,]", "expected value at line 1 column 4"},
      {"[1,\n]", "expected value at line 2 column 1"},
      {"{\"a\":1,}", "key must be a string at line 1 column 8"},
      {"{\"a\":1,", "EOF while parsing an object at line 1 column 7"},
      // A control character is reported at its own column, not after it.
      {"\"a\x01\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 2"},
      {"\"\x1f\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 1"},
      {"\"a\nb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 2"},
      {"-", "invalid number at line 1 column 1"},
      {"1.", "invalid number at line 1 column 2"},
      {"1e", "invalid number at line 1 column 2"},
      {"1e+", "invalid number at line 1 column 3"},
      {"\"\\uDC00\"", accepted},
      {"\"\\uD800\"", accepted},
      {"\"\\uD800\\n\"", accepted},
      {"\"\\uD800\\u0041\"", accepted},
      {"\"\xff\"", accepted},
      {"\"ab\xc3\"", accepted},
      {"\"\xed\xa0\x80\\n\"", accepted},
      {"\"\xc3\\u00e9\"", accepted},
      {"{\"\xc3\xa9\xff\":1}", accepted},
      {"1e400", accepted},
      {"-1e400", accepted},
      {"0.000001e315", accepted},
      {std::string("1").append(400, '0'), accepted},
      {std::string("0.1").append(400, '0').append("e400"), accepted},
      {"1e2147483647", accepted},
      {"1e99999999999", accepted},
      {"0.5E+99999999999", accepted},
  };
  std::size_t differing = 0;
  for (const auto& [text, read_message] : bad_cases()) {
    const auto otherwise = skipped_otherwise.find(text);
    differing += otherwise != skipped_otherwise.end();
    const std::string& message = otherwise == skipped_otherwise.end() ? read_message
                                                                      : otherwise->second;
    Reader reader(text);
    auto skipped = reader.skip_value();
    if (skipped) skipped = reader.finish();
    if (message.empty()) {
      EXPECT_TRUE(skipped.has_value()) << "input: " << text << " error: "
                                       << skipped.error().message;
    } else {
      ASSERT_FALSE(skipped.has_value()) << "input: " << text;
      EXPECT_EQ(skipped.error().message, message) << "input: " << text;
    }
  }
  // Every row above names one of the reading cases.
  EXPECT_EQ(differing, skipped_otherwise.size());
}

TEST(JsonReader, SkippingCountsDepthAsReadingAndStopsAfterTheValue) {
  const std::string deep = nested(63, "[{\"k\":", "[\"\\udc00x\"]", "}]") + " ,";
  Reader reader(deep);
  ASSERT_TRUE(reader.skip_value().has_value());
  EXPECT_EQ(reader.finish().error().message, "trailing characters at line 1 column 517");
  // Levels left open by a skipped value count; levels closed again do not.
  const std::string level_128 = nested(64, "[{\"k\":", "1", "}]");
  Reader too_deep(level_128);
  EXPECT_EQ(too_deep.skip_value().error().message, "recursion limit exceeded at line 1 column 380");
  const std::string twice_127 =
      "[" + nested(126, "[", "", "]") + "," + nested(126, "[", "", "]") + "]";
  Reader side_by_side(twice_127);
  EXPECT_TRUE(side_by_side.skip_value().has_value());
}

struct GoodCase {
  std::string text;
  Value expected;
};

TEST(JsonReader, ValidTextsGiveTypedValues) {
  using u64 = std::uint64_t;
  using i64 = std::int64_t;
  const std::vector<GoodCase> cases = {
      {"null", nullptr},
      {"true", true},
      {" \n\t\r false \r\n", false},
      // Integers stay exact in 64 bits and overflow into floats.
      {"0", u64{0}},
      {"9007199254740993", u64{9007199254740993}},
      {"18446744073709551615", std::numeric_limits<u64>::max()},
      {"18446744073709551616", 18446744073709551616.0},
      {"-1", i64{-1}},
      {"-9223372036854775808", std::numeric_limits<i64>::min()},
      {"-9223372036854775809", -9223372036854775808.0},
      {"-0", -0.0},
      // A point or an exponent always makes a float, rounded correctly.
      {"1.0", 1.0},
      {"-0.0", -0.0},
      {"1e2", 100.0},
      {"1E+2", 100.0},
      {"25e-2", 0.25},
      {"0.1", 0.1},
      {"9007199254740993.0", 9007199254740992.0},
      {"9007199254740995.0", 9007199254740996.0},
      {"1.00000000000000011102230246251565404236316680908203125", 1.0},
      {"1.000000000000000111022302462515654042363166809082031250001", 1.0000000000000002},
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
      {"4.9e-324", std::numeric_limits<double>::denorm_min()},
      // Underflow is zero with the number's sign.
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"100000e-330", 0.0},
      {std::string("0.").append(400, '0').append("1e50"), 0.0},
      {"0e99999999999", 0.0},
      {"1e-99999999999", 0.0},
      {"-1.5e-99999999999", -0.0},
      // Strings.
      {"\"\"", ""},
      {"\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"", "a\"b\\c/d\b\f\n\r\t"},
      {"\"\\u0041\\u00e9\\u20AC\"", "A\xC3\xA9\xE2\x82\xAC"},
      {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},
      {"\"\\uDBFF\\uDFFF\"", "\xF4\x8F\xBF\xBF"},
      {"\"\\u0000\"", std::string(1, '\0')},
      {"\"/\x7f\xC3\xA9\xF0\x9F\x98\x80\"", "/\x7f\xC3\xA9\xF0\x9F\x98\x80"},
      // Containers.
      {"[]", Value::array()},
      {"{}", Value::object()},
      {" [ 1 , [ -2 , { } ] , \"x\" ] ",
       Value::array({u64{1}, Value::array({i64{-2}, Value::object()}), "x"})},
      {"{\"a\":1,\"a\":{\"b\":2},\"a\":3.5}", Value::object({{"a", 3.5}})},
      {"{\"k\":[1,2],\"k\":[]}", Value::object({{"k", Value::array()}})},
  };
  for (const auto& [text, expected] : cases) {
    const auto value = parse(text);
    ASSERT_TRUE(value.has_value()) << "input: " << text << " error: " << value.error().message;
    EXPECT_TRUE(identical(*value, expected)) << "input: " << text << " got: " << value->dump()
                                             << " (type " << static_cast<int>(value->type()) << ")";
  }
}

TEST(JsonReader, AcceptsDeepestNestingAndRestoresTheBudget) {
  const std::vector<std::string> texts = {
      nested(127, "[", "", "]"),
      nested(127, "{\"a\":", "null", "}"),
      // Two siblings each reaching the limit: leaving a level must give it back.
      nested(1, "[", nested(126, "[", "", "]") + "," + nested(126, "{\"a\":", "0", "}"), "]"),
  };
  for (const auto& text : texts) {
    const auto value = parse(text);
    ASSERT_TRUE(value.has_value()) << value.error().message;
    Reader skipper(text);
    EXPECT_TRUE(skipper.skip_value().has_value());
  }
  const auto deepest = parse(nested(127, "[", "7", "]"));
  ASSERT_TRUE(deepest.has_value());
  const Value* inner = &*deepest;
  for (int i = 0; i < 127; ++i) inner = &(*inner)[0];
  EXPECT_EQ(*inner, 7u);
}

TEST(JsonReader, ObjectKeysComeOutInByteOrder) {
  const auto value = parse(R"({"b":1,"a":2,"B":3,"\u00e9":4,"aa":5})");
  ASSERT_TRUE(value.has_value());
  std::vector<std::string> keys;
  for (const auto& [key, member] : value->items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "aa", "b", "\xC3\xA9"}));
}

// How a typed reader walks a record: member by member, skipping what it does not know,
// raising its own messages at the reader's positions.
TEST(JsonReader, WalksAnObjectMemberByMember) {
  const std::string text = "{\"name\": \"pool\", \"extra\": [1, {\"x\": null}],\n \"size\": 4 }  ";
  Reader reader(text);
  ASSERT_EQ(reader.skip_whitespace(), '{');
  ASSERT_TRUE(reader.enter_nested().has_value());
  reader.advance();
  std::string key;
  std::string name;
  Value size;
  for (bool first = true;; first = false) {
    const auto more = reader.next_key(first, key);
    ASSERT_TRUE(more.has_value()) << more.error().message;
    if (!*more) break;
    ASSERT_TRUE(reader.member_colon().has_value());
    if (key == "name") {
      ASSERT_EQ(reader.skip_whitespace(), '"');
      reader.advance();
      const auto read = reader.read_string();
      ASSERT_TRUE(read.has_value());
      name = *read;
    } else if (key == "size") {
      const auto read = reader.read_value();
      ASSERT_TRUE(read.has_value());
      size = *read;
    } else {
      ASSERT_TRUE(reader.skip_value().has_value());
    }
  }
  reader.leave_nested();
  EXPECT_EQ(name, "pool");
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(reader.error("missing field `mode`").error().message,
            "missing field `mode` at line 2 column 12");
  EXPECT_TRUE(reader.finish().has_value());

  // A custom message at the current index versus at the next byte.
  Reader typed("{\"size\": \"4\"}");
  typed.advance();
  ASSERT_TRUE(typed.next_key(true, key).has_value());
  ASSERT_TRUE(typed.member_colon().has_value());
  EXPECT_EQ(typed.skip_whitespace(), '"');
  EXPECT_EQ(typed.error("invalid type: string, expected u64").error().message,
            "invalid type: string, expected u64 at line 1 column 9");
  EXPECT_EQ(typed.peek_error("invalid type: string, expected u64").error().message,
            "invalid type: string, expected u64 at line 1 column 10");
}

TEST(JsonReader, RoundTripsThroughTheWriter) {
  const std::string text = R"( {
    "version": 3, "ok": true, "missing": null,
    "stats": {"mean": 0.1, "max": 18446744073709551615, "min": -9223372036854775808,
              "zero": -0.0, "big": 1e100, "tiny": 1.5e-7, "ratio": 0.6666666666666666},
    "names": ["plain", "quote\" back\\ slash/", "tab\t nl\n bell\u0007 del\u007f",
              "\u00e9t\u00e9 \ud83d\ude00 \u4e2d"],
    "nested": [[], {}, [[{"z": [1, 2.5, -3]}]]]
  } )";
  const auto value = parse(text);
  ASSERT_TRUE(value.has_value()) << value.error().message;
  const std::string written = write(*value);
  EXPECT_EQ(written,
            "{\"missing\":null,\"names\":[\"plain\",\"quote\\\" back\\\\ slash/\","
            "\"tab\\t nl\\n bell\\u0007 del\x7f\","
            "\"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 \xE4\xB8\xAD\"],"
            "\"nested\":[[],{},[[{\"z\":[1,2.5,-3]}]]],\"ok\":true,"
            "\"stats\":{\"big\":1e+100,\"max\":18446744073709551615,\"mean\":0.1,"
            "\"min\":-9223372036854775808,\"ratio\":0.6666666666666666,\"tiny\":1.5e-07,"
            "\"zero\":-0.0},\"version\":3}");
  const auto again = parse(written);
  ASSERT_TRUE(again.has_value()) << again.error().message;
  EXPECT_TRUE(identical(*again, *value));
  EXPECT_EQ(write(*again), written);
}

}  // namespace
}  // namespace vyr::json
