#include "jobs/config.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vyr::jobs {
namespace {

// The two required members, for texts that are about something else.
const std::string kRequired = R"({"api_key":"k","api_url":"u",)";  // 29 bytes
const std::string kTenNulls = "null,null,null,null,null,null,null,null,null,null";

std::string repeated(int count, std::string_view piece) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

struct BadConfig {
  std::string text;
  std::string message;
};

TEST(ParseConfig, RefusesWithExactMessagesAndPositions) {
  const std::vector<BadConfig> cases = {
      // Required members, named in declaration order, reported past the closing brace.
      {"{}", "missing field `api_key` at line 1 column 2"},
      {R"({"api_key":"k"})", "missing field `api_url` at line 1 column 15"},
      {R"({"api_url":"u"})", "missing field `api_key` at line 1 column 15"},
      {"{\n  \"api_url\": \"u\"\n}\n", "missing field `api_key` at line 3 column 1"},
      // Names are exact: capitals, hyphens or a blank make an unknown member.
      {R"({"API_KEY":"k","api-key":"k","api_key ":"k","api_url":"u"})",
       "missing field `api_key` at line 1 column 58"},
      // Duplicates, whatever the values, reported where the colon is due.
      {R"({"api_key":"a","api_key":"a"})", "duplicate field `api_key` at line 1 column 24"},
      {R"({"api_key":"a", "api_key" : "b"})", "duplicate field `api_key` at line 1 column 26"},
      {R"({"framework":null,"framework":"x"})", "duplicate field `framework` at line 1 column 29"},
      {R"({"api_key":"a","api_key":5})", "duplicate field `api_key` at line 1 column 24"},
      {kRequired + R"("machine_info":{},"machine_info":null})",
       "duplicate field `machine_info` at line 1 column 61"},
      // Text fields take strings only; numbers are not turned into text.
      {R"({"api_key":5,"api_url":"u"})",
       "invalid type: integer `5`, expected a string at line 1 column 12"},
      {R"({"api_key":-3})", "invalid type: integer `-3`, expected a string at line 1 column 13"},
      // Floats as the library writes them: a signed exponent beyond sixteen digits.
      {R"({"api_key":1e20})",
       "invalid type: floating point `1e+20`, expected a string at line 1 column 15"},
      {R"({"api_key":1e300})",
       "invalid type: floating point `1e+300`, expected a string at line 1 column 16"},
      {R"({"api_key":1e15})",
       "invalid type: floating point `1000000000000000.0`, expected a string at line 1 column 15"},
      {R"({"api_key":null})", "invalid type: null, expected a string at line 1 column 15"},
      {"{\n  \"api_key\": 5\n}",
       "invalid type: integer `5`, expected a string at line 2 column 14"},
      {kRequired + R"("framework":[1]})",
       "invalid type: sequence, expected a string at line 1 column 41"},
      {kRequired + R"("worker":{}})", "invalid type: map, expected a string at line 1 column 38"},
      {kRequired + R"("orm":true})",
       "invalid type: boolean `true`, expected a string at line 1 column 39"},
      {kRequired + R"("mailer":1.5})",
       "invalid type: floating point `1.5`, expected a string at line 1 column 41"},
      {kRequired + R"("test_directory":0})",
       "invalid type: integer `0`, expected a string at line 1 column 47"},
      // The whole text must be an object or an array.
      {"null", "invalid type: null, expected struct Config at line 1 column 4"},
      {"42", "invalid type: integer `42`, expected struct Config at line 1 column 2"},
      {"true", "invalid type: boolean `true`, expected struct Config at line 1 column 4"},
      {"1e3", "invalid type: floating point `1000.0`, expected struct Config at line 1 column 3"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"\"cfg\"", "invalid type: string \"cfg\", expected struct Config at line 1 column 5"},
      // Quoted strings escape what is invisible or would combine with the character before.
      {R"("cfg\u200b\ufeff\u0301\u00ad\u2028\ue000\udb40\udc01\u00e9'")",
       "invalid type: string \"cfg\\u{200b}\\u{feff}\\u{301}\\u{ad}\\u{2028}\\u{e000}\\u{e0001}"
       "\xC3\xA9'\", expected struct Config at line 1 column 60"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      // Array form: exactly twelve elements.
      {"[]", "invalid length 0, expected struct Config with 12 elements at line 1 column 2"},
      {R"(["k","u"])",
       "invalid length 2, expected struct Config with 12 elements at line 1 column 9"},
      {R"(["k","u",)" + kTenNulls.substr(5) + "]",
       "invalid length 11, expected struct Config with 12 elements at line 1 column 54"},
      {R"([null,"u"])", "invalid type: null, expected a string at line 1 column 5"},
      {R"(["k",7])", "invalid type: integer `7`, expected a string at line 1 column 6"},
      {R"(["k","u",)" + kTenNulls + ",]", "trailing comma at line 1 column 60"},
      {R"(["k","u",)" + kTenNulls + ",null]", "trailing characters at line 1 column 60"},
      {R"(["k","u",)" + kTenNulls + " 1]", "trailing characters at line 1 column 60"},
      {R"(["k","u",)" + kTenNulls + ",", "trailing characters at line 1 column 59"},
      {R"(["k","u",)" + kTenNulls, "EOF while parsing a list at line 1 column 58"},
      // Text after the value.
      {R"({"api_key":"k","api_url":"u"}{})", "trailing characters at line 1 column 30"},
      {R"({"api_key":"k","api_url":"u"} x)", "trailing characters at line 1 column 31"},
      // Nesting: the configuration's own object counts as the first of 127 levels inside a
      // JSON value field or a skipped member alike.
      {kRequired + R"("x":)" + repeated(126, "["), "EOF while parsing a list at line 1 column 159"},
      {kRequired + R"("x":)" + repeated(127, "["), "recursion limit exceeded at line 1 column 160"},
      {kRequired + R"("additional_context":)" + repeated(127, "{\"a\":"),
       "recursion limit exceeded at line 1 column 681"},
      {R"(["k","u",null,null,null,null,null,null,null,null,)" + repeated(127, "["),
       "recursion limit exceeded at line 1 column 176"},
      // Malformed JSON keeps the reader's messages.
      {R"({"api_key" "k"})", "expected `:` at line 1 column 12"},
      {R"({"api_key":"k",})", "trailing comma at line 1 column 16"},
      {R"({"api_key":"k")", "EOF while parsing an object at line 1 column 14"},
      {R"({"api_key":"k" "api_url":"u"})", "expected `,` or `}` at line 1 column 16"},
      {R"({"api_key":"k",)", "EOF while parsing a value at line 1 column 15"},
      {R"({"api_key":"k)", "EOF while parsing a string at line 1 column 13"},
      {R"({1:2})", "key must be a string at line 1 column 2"},
      {R"({"api_key":"\q"})", "invalid escape at line 1 column 14"},
      {"{\"api_key\":\"a\x01\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 14"},
      {R"({"api_key":"\uDC00"})", "lone leading surrogate in hex escape at line 1 column 18"},
      {R"({"api_key":1e400})", "number out of range at line 1 column 16"},
      {R"({"api_key":01})", "invalid number at line 1 column 13"},
      {kRequired + R"("framework":nul})", "expected ident at line 1 column 45"},
      // A skipped member's value is checked for its grammar only, with the library's own words
      // for it there; a control character is reported at its own column.
      {kRequired + R"("x":[1,]})", "expected value at line 1 column 37"},
      {kRequired + R"("x":{"a":1,}})", "key must be a string at line 1 column 41"},
      {kRequired + R"("x":-})", "invalid number at line 1 column 35"},
      {kRequired + R"("x":1.})", "invalid number at line 1 column 36"},
      {kRequired + R"("x":"\u12"})", "invalid escape at line 1 column 40"},
      {kRequired + R"("x":[1e400})", "expected `,` or `]` at line 1 column 40"},
      {"{\"timeout\" : \"\x01\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 14"},
      {"{\"timeout\" : \"\n\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 14"},
      // Read members keep every check.
      {R"({"api_key":"\ud800","x":1})", "unexpected end of hex escape at line 1 column 19"},
      {kRequired + R"("additional_context":{"a" 1}})", "expected `:` at line 1 column 56"},
  };
  for (const auto& [text, message] : cases) {
    const auto config = parse_config(text);
    ASSERT_FALSE(config.has_value()) << "input: " << text;
    EXPECT_EQ(config.error().message, message) << "input: " << text;
  }
}

TEST(ParseConfig, ReadsEveryFieldOfTheObjectForm) {
  const auto config = parse_config(R"( {
    "orm": "sqlalchemy", "api_url": "https://svc/", "framework": "fastapi",
    "test_framework": "unittest", "mock_library": "", "worker": "celery", "mailer": "smtp",
    "fastapi_app_path": "app/main.py", "test_directory": "t\u00e9sts",
    "additional_context": {"z": [1, 2.5], "a": null},
    "machine_info": {"machine_fingerprint": 18446744073709551615},
    "api\u005fkey": "secret"
  } )");
  ASSERT_TRUE(config.has_value()) << config.error().message;
  EXPECT_EQ(config->api_key, "secret");
  EXPECT_EQ(config->api_url, "https://svc/");
  EXPECT_EQ(config->framework, "fastapi");
  EXPECT_EQ(config->test_framework, "unittest");
  EXPECT_EQ(config->mock_library, "");
  EXPECT_EQ(config->worker, "celery");
  EXPECT_EQ(config->mailer, "smtp");
  EXPECT_EQ(config->orm, "sqlalchemy");
  EXPECT_EQ(config->fastapi_app_path, "app/main.py");
  EXPECT_EQ(config->test_directory, "t\xC3\xA9sts");
  EXPECT_EQ(config->additional_context,
            json::Value::object({{"a", nullptr}, {"z", json::Value::array({1u, 2.5})}}));
  ASSERT_TRUE(config->machine_info.has_value());
  const auto& fingerprint = (*config->machine_info)["machine_fingerprint"];
  EXPECT_TRUE(fingerprint.is_number_unsigned());
  EXPECT_EQ(fingerprint.get<std::uint64_t>(), 18446744073709551615u);
}

TEST(ParseConfig, NullIsAbsentButEmptyValuesArePresent) {
  const auto nulls = parse_config(kRequired + R"("framework":null,"additional_context":null,
      "machine_info":null,"test_directory":null})");
  ASSERT_TRUE(nulls.has_value()) << nulls.error().message;
  EXPECT_EQ(nulls->framework, std::nullopt);
  EXPECT_EQ(nulls->test_directory, std::nullopt);
  EXPECT_EQ(nulls->additional_context, std::nullopt);
  EXPECT_EQ(nulls->machine_info, std::nullopt);

  const auto empties =
      parse_config(kRequired + R"("framework":"","additional_context":"","machine_info":{}})");
  ASSERT_TRUE(empties.has_value()) << empties.error().message;
  EXPECT_EQ(empties->framework, "");
  EXPECT_EQ(empties->additional_context, json::Value(""));
  EXPECT_EQ(empties->machine_info, json::Value::object());
}

TEST(ParseConfig, SkipsUnknownMembersWhateverTheyHold) {
  const auto config = parse_config(R"({"timeout": 30, "api_key": "k",
      "test_examples": [{"name": "a", "path": ["x", {"deep": [[[]]]}]}],
      "timeout": "again", "api_url": "u", "extra": {"api_key": 5}})");
  ASSERT_TRUE(config.has_value()) << config.error().message;
  EXPECT_EQ(config->api_key, "k");
  EXPECT_EQ(config->api_url, "u");
  EXPECT_EQ(config->additional_context, std::nullopt);

  // 126 levels inside the configuration's own object are fine, read or skipped.
  const auto deep =
      parse_config(kRequired + R"("x":)" + repeated(126, "[") + repeated(126, "]") +
                   R"(,"machine_info":)" + repeated(126, "[") + repeated(126, "]") + "}");
  EXPECT_TRUE(deep.has_value()) << deep.error().message;

  // What only reading checks: unpaired surrogates, magnitudes, in keys as in values.
  for (const std::string members : {
           R"("note":"\ud800")",
           R"("note":"\udc00x","n":1e400,"m":-1e999)",
           R"("note":{"\ud800":[1e999, "\uDFFF\uD800"]})",
       }) {
    const auto config = parse_config(kRequired + members + "}");
    EXPECT_TRUE(config.has_value()) << members << ": " << config.error().message;
  }
}

TEST(ParseConfig, ReadsTheArrayFormInDeclarationOrder) {
  const auto required_only = parse_config(R"(["k","u",)" + kTenNulls + "]");
  ASSERT_TRUE(required_only.has_value()) << required_only.error().message;
  EXPECT_EQ(required_only->api_key, "k");
  EXPECT_EQ(required_only->api_url, "u");
  EXPECT_EQ(required_only->framework, std::nullopt);
  EXPECT_EQ(required_only->machine_info, std::nullopt);

  const auto full = parse_config(
      R"([ "k", "u", "fw", "tf", "ml", "wk", "ma", "or", "app.py", "tests2", [1], {"os": "x"} ] )");
  ASSERT_TRUE(full.has_value()) << full.error().message;
  EXPECT_EQ(full->framework, "fw");
  EXPECT_EQ(full->test_framework, "tf");
  EXPECT_EQ(full->mock_library, "ml");
  EXPECT_EQ(full->worker, "wk");
  EXPECT_EQ(full->mailer, "ma");
  EXPECT_EQ(full->orm, "or");
  EXPECT_EQ(full->fastapi_app_path, "app.py");
  EXPECT_EQ(full->test_directory, "tests2");
  EXPECT_EQ(full->additional_context, json::Value::array({1u}));
  EXPECT_EQ(full->machine_info, json::Value::object({{"os", "x"}}));
}

}  // namespace
}  // namespace vyr::jobs
