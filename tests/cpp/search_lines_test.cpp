#include "lookups/search/line_search.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../support/search_line_reference.hpp"

namespace {

using vyr::search::compile_expression;
using vyr::search::first_chars;
using vyr::search::for_each_matching_line;
using Lines = NumberedLines;

using vyr::search::Expression;

Lines matching_lines(const Expression& expression, const std::string& text) {
  Lines lines;
  for_each_matching_line(text, expression, [&](std::size_t number, std::string_view line) {
    lines.emplace_back(number, std::string(line));
  });
  return lines;
}

Lines matching_lines(const std::string& pattern, const std::string& text) {
  auto expression = compile_expression(pattern);
  EXPECT_TRUE(expression) << expression.error().message;
  return matching_lines(*expression, text);
}

struct LineCase {
  std::string pattern;
  std::string text;
  Lines expected;
};

TEST(MatchingLines, SplitsAtLineFeedsAndNumbersEveryLine) {
  const std::string a1500(1500, 'a');
  const LineCase cases[] = {
      {"", "a\nb\n", {{1, "a"}, {2, "b"}}},
      {"", "a\nb", {{1, "a"}, {2, "b"}}},
      {"", "", {}},
      {"", "a\n\nb", {{1, "a"}, {2, ""}, {3, "b"}}},
      {"", "\n", {{1, ""}}},
      {"", "a\r\nb\r\n", {{1, "a"}, {2, "b"}}},
      {"", "a\r\nb\r", {{1, "a"}, {2, "b\r"}}},  // no line feed: the \r stays
      {"b$", "ab\r\nb\r\nc", {{1, "ab"}, {2, "b"}}},
      {"o", "foo boo zoo\nbar", {{1, "foo boo zoo"}}},  // one hit however many matches
      {"^c", "abc\nxbc\ncd\n", {{3, "cd"}}},
      {"\\Ac", "abc\ncd", {{2, "cd"}}},
      {"b\\z", "ab\nb\nc", {{1, "ab"}, {2, "b"}}},
      {"$", "a\n\n", {{1, "a"}, {2, ""}}},
      {"x\\s*y", "x\ny\nx y", {{3, "x y"}}},  // never across lines
      {"a[^z]*c|b", "a\nb\nc", {{2, "b"}}},   // a match across lines hides none
      {"(?s)a.*", "a\nb\na", {{1, "a"}, {3, "a"}}},
      {"\\n", "a\nb", {}},
      {"(?-u:\\b)x(?-u:\\b)", "x\nax\nx", {{1, "x"}, {3, "x"}}},
      {"^$", "a\n\nb\n", {{2, ""}}},
      {"^$", "a\r\n\r\nb", {{2, ""}}},
      {"ab", "xab\nab ab\nba", {{1, "xab"}, {2, "ab ab"}}},  // plain text
      {"a\nb", "a\nb", {}},                                  // plain text across lines
      // the prefilter: case variants, repeated strings, and strings across its windows
      {"(?i)hello", "HELLO", {{1, "HELLO"}}},
      {"x(?:ab)*y", "xababy", {{1, "xababy"}}},
      {"needle|pin",
       std::string(262141, 'a') + "needle\nneedle\n",
       {{1, std::string(262141, 'a') + "needle"}, {2, "needle"}}},
      // A line longer than any match of a pattern anchored at both of its ends.
      {"^a{0,3}$", "aaa\naaaa\na", {{1, "aaa"}, {3, "a"}}},
      {"(?m)^[ab]{0,2}$", "abb\nab\r\nb", {{2, "ab"}, {3, "b"}}},
      {"^a{0,1500}$", a1500 + "\n" + a1500 + "a\n", {{1, a1500}}},
      {"^(?:a{0,100}){0,15}$", a1500 + "a\n" + a1500, {{2, a1500}}},
      {"^a{1500,2000}b", a1500 + "\n" + a1500 + "b\n", {{2, a1500 + "b"}}},
  };
  for (const auto& [pattern, text, expected] : cases) {
    EXPECT_EQ(matching_lines(pattern, text), expected) << "pattern " << pattern;
  }
}

// The whole-text search must find exactly the lines that matching each line alone finds.
TEST(MatchingLines, AgreeWithMatchingEachLineAlone) {
  std::vector<std::string> patterns = {
      "",        "a",          "^a",          "a$",         "^$",        "ab|^b",
      "a\\s+b",  "[^x]+",      "(?-u:\\b)ab", "b(?-u:\\b)", "(?s).a",    "\\Ab|c\\z",
      "(?m)^a$", "a(?:\\n|b)", "(?-m)a$",     "x*",         "\\w\\W\\w", "[ab]{3,}",
      "a.*b",    "ab",         "a\nb",        "b a",
      // Anchored at both ends, so longer lines are skipped; counts beyond RE2's.
      "^a{0,3}$", "(?m)^[ab]{0,2}$", "^(?:a|b ){0,2}$", "^[ab]{0,1200}$", "a{2,1200}x",
  };
  // Word boundaries, whose tests consume the characters around a match.
  for (const char* boundary : {"\\bab\\b", "\\Bb", "a\\B", "\\<a", "b\\>", "\\b", "\\B", "(?-u)\\B",
                               "\\b{start-half}a", "b\\b{end-half}", "^\\bx|a\\b$"}) {
    patterns.emplace_back(boundary);
  }
  std::vector<Expression> expressions;
  for (const std::string& pattern : patterns) expressions.push_back(*compile_expression(pattern));
  std::mt19937 random(7);
  const char alphabet[] = {'a', 'b', 'x', ' ', '\n', '\n', '\r'};
  for (int round = 0; round < 400; ++round) {
    std::string text(random() % 40, ' ');
    for (char& c : text) c = alphabet[random() % (round % 2 ? 7 : 6)];
    for (std::size_t i = 0; i < expressions.size(); ++i) {
      ASSERT_EQ(matching_lines(expressions[i], text), each_line_alone(expressions[i], text))
          << "pattern " << patterns[i] << " text [" << text << "]";
    }
  }
}

TEST(FirstChars, CutsAtCharactersNotBytes) {
  EXPECT_EQ(first_chars(std::string(250, 'x'), 200), std::string(200, 'x'));
  std::string accented;
  for (int i = 0; i < 200; ++i) accented += "\xC3\xA9";
  EXPECT_EQ(first_chars(accented, 200), accented);
  EXPECT_EQ(first_chars(accented + "x", 200), accented);
  EXPECT_EQ(first_chars("short", 200), "short");
}

}  // namespace
