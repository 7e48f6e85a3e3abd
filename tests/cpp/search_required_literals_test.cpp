#include "lookups/search/pattern/required_literals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "lookups/search/expression.hpp"
#include "lookups/search/line_search.hpp"
#include "lookups/search/literal_scanner.hpp"
#include "lookups/search/substring_finder.hpp"

namespace {

using vyr::search::compile_expression;
using vyr::search::LiteralScanner;
using vyr::search::parse_pattern;
using vyr::search::required_literals;
using vyr::search::RequiredLiterals;
using vyr::search::SubstringFinder;

std::optional<RequiredLiterals> literals_of(const std::string& pattern) {
  auto tree = parse_pattern(pattern);
  EXPECT_TRUE(tree) << pattern;
  return tree ? required_literals(*tree) : std::nullopt;
}

std::string repeated(const std::string& text, int count) {
  std::string copies;
  for (int i = 0; i < count; ++i) copies += text;
  return copies;
}

struct LiteralCase {
  std::string pattern;
  std::optional<std::vector<std::string>> literals;  // sorted; none: no prefilter
  bool complete = false;
};

TEST(RequiredLiterals, FindsWhatEveryMatchContains) {
  using Set = std::vector<std::string>;
  const LiteralCase cases[] = {
      // case variants by simple case folding; the Kelvin sign is a k
      {"(?i)\xC3\xA9", Set{"\xC3\x89", "\xC3\xA9"}, true},
      {"(?i)ka",
       Set{"KA", "Ka", "kA", "ka",
           "\xE2\x84\xAA"
           "A",
           "\xE2\x84\xAA"
           "a"},
       true},
      {"(?-u:(?i)ka)", Set{"KA", "Ka", "kA", "ka"}, true},
      {"(?i:ab)cd", Set{"ABcd", "Abcd", "aBcd", "abcd"}, true},
      // flags set inside a group reach the later branches of that group
      {"xy(?i)zz|ww", Set{"WW", "Ww", "wW", "ww", "xyZZ", "xyZz", "xyzZ", "xyzz"}, true},
      {"ValueError|TypeError|KeyError", Set{"KeyError", "TypeError", "ValueError"}, true},
      {"colou?r", Set{"color", "colour"}, true},
      // a string that holds another adds nothing
      {"(?:ab){1,3}", Set{"ab"}, true},
      {"(?:foo)?bar?", Set{"ba"}, true},
      // a repetition requires as many copies in a row as fit in one string
      {"(?:ab){2,}", Set{"abab"}, false},
      {"x{999}", Set{repeated("x", 64)}, false},
      {"(?:ab){100,}c", Set{repeated("ab", 32)}, false},
      // a required inner literal; assertions take no text but make holding it not enough
      {"^\\s*#\\s*include\\s*<[\\w/]+\\.h>", Set{"include"}, false},
      {"^foo$", Set{"foo"}, false},
      {"(?-u:\\b)foo(?-u:\\b)", Set{"foo"}, false},
      {"foo\\d+barbaz", Set{"barbaz"}, false},
      {"a.{0,3}bc", Set{"bc"}, false},
      {"(?:\\d+foo|bar)x", Set{"bar", "foo"}, false},
      {"[ab]cd", Set{"cd"}, false},
      {"a\\rb", Set{"a\rb"}, false},
      // nothing worth skipping to
      {"", std::nullopt},
      {"\\w+", std::nullopt},
      {"(?i)k", std::nullopt},
      {"a+", std::nullopt},
      {"(?:foo)?x?", std::nullopt},
      {"foo|\\d", std::nullopt},
      {"foo|", std::nullopt},
      {"a\\nb", std::nullopt},
      {"(?i)(?:ValueError|TypeError)", std::nullopt},
  };
  for (const auto& [pattern, literals, complete] : cases) {
    const auto found = literals_of(pattern);
    if (!literals) {
      EXPECT_FALSE(found) << pattern << ": " << found->literals.front();
      continue;
    }
    ASSERT_TRUE(found) << pattern;
    EXPECT_EQ(found->literals, *literals) << pattern;
    EXPECT_EQ(found->complete, complete) << pattern;
  }
}

TEST(RequiredLiterals, CaseVariantsBeyondTheLimitLeaveTheLongestPrefixThatFits) {
  const auto word = literals_of("(?i)m\xC3\xBCller");
  ASSERT_TRUE(word);
  EXPECT_EQ(word->literals.size(), 64u);
  EXPECT_TRUE(word->complete);
  const auto longer = literals_of("(?i)abcdefgh");
  ASSERT_TRUE(longer);
  EXPECT_EQ(longer->literals.size(), 64u);
  EXPECT_EQ(longer->literals.back(), "abcdef");
  EXPECT_FALSE(longer->complete);
}

std::vector<std::size_t> starts_of(const LiteralScanner& scanner, std::string_view text) {
  std::vector<std::size_t> starts;
  scanner.for_each_start(text, [&](std::size_t start) {
    starts.push_back(start);
    return true;
  });
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  return starts;
}

TEST(LiteralScanner, FindsEveryOccurrence) {
  const auto scanner = LiteralScanner::build({"ab", "b", "abc"});
  ASSERT_TRUE(scanner);
  EXPECT_EQ(starts_of(*scanner, "xabcab b"), (std::vector<std::size_t>{1, 2, 4, 5, 7}));
  EXPECT_TRUE(starts_of(*scanner, "").empty());
  EXPECT_TRUE(scanner->found_in("..b"));
  EXPECT_FALSE(scanner->found_in("aaa"));
  EXPECT_FALSE(LiteralScanner::build({}));
  EXPECT_FALSE(LiteralScanner::build({"a", ""}));
}

// The finder skips to its needle's rarest byte (or leaves a long needle to memmem); wherever
// that byte sits in the needle, and however often it occurs without the rest (which hands
// the search to memmem), it finds what a plain search finds.
TEST(SubstringFinder, FindsWhatAPlainSearchFinds) {
  const std::string many_false_starts = std::string(5000, 'q') + "zq";
  for (const auto& [needle, text] : std::initializer_list<std::pair<std::string, std::string>>{
           {"zq", many_false_starts},
           {"qz", many_false_starts},
           {"abc", "ab"},
           {"x", ""},
           {repeated("x", 20), repeated("x", 19) + "y" + repeated("x", 20)},  // a long one
           {"import os", "import o import os"},
           {"import os", "import os"}}) {
    EXPECT_EQ(SubstringFinder(needle).find(text), std::string_view(text).find(needle)) << needle;
  }
  std::mt19937 random(11);
  const char alphabet[] = {'a', 'e', ' ', '%', '\xC4', '\xB1', '\n'};
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 300, ' ');
    for (char& c : text) c = alphabet[random() % 7];
    std::string needle(1 + random() % 4, ' ');
    for (char& c : needle) c = alphabet[random() % 7];
    const std::size_t from = random() % (text.size() + 2);
    ASSERT_EQ(SubstringFinder(needle).find(text, from), std::string_view(text).find(needle, from))
        << "needle [" << needle << "] text [" << text << "] from " << from;
  }
}

// All ASCII case variants of a text are matched as one; some of them only as given.
TEST(LiteralScanner, TakesCaseVariantsAsGiven) {
  const auto all =
      LiteralScanner::build({"\xC3\xA9"
                             "a",
                             "\xC3\xA9"
                             "A",
                             "ab", "aB", "Ab", "AB"});
  ASSERT_TRUE(all);
  EXPECT_EQ(starts_of(*all,
                      "\xC3\xA9"
                      "A \xC3\x89"
                      "a aB"),
            (std::vector<std::size_t>{0, 8}));
  const auto some = LiteralScanner::build({"ab", "AB", "ab"});
  ASSERT_TRUE(some);
  EXPECT_EQ(starts_of(*some, "ab Ab aB AB"), (std::vector<std::size_t>{0, 9}));
}

// Holding a literal is not enough for a pattern with assertions or classes: the pattern
// still decides, line by line and for the whole text.
TEST(Prefilter, LeavesTheDecisionToThePatternWhenItIsNotComplete) {
  const auto expression = compile_expression("^\\s*#\\s*include\\s*<[\\w/]+\\.h>");
  ASSERT_TRUE(expression);
  ASSERT_TRUE(expression->prefilter);
  const std::string text = "// include <a.h>\n  #include <sys/x.h>\n#include \"b.h\"\r\n";
  std::vector<std::size_t> lines;
  vyr::search::for_each_matching_line(
      text, *expression, [&](std::size_t number, std::string_view) { lines.push_back(number); });
  EXPECT_EQ(lines, std::vector<std::size_t>{2});
  EXPECT_FALSE(vyr::search::text_matches(text, *expression));  // ^ is the start of the text
  EXPECT_TRUE(vyr::search::text_matches(text.substr(17), *expression));
}

// Every compiled pattern that requires strings carries its prefilter, whether or not its
// line form is a program of its own; a plain literal needs none. A whole text is not scanned
// for the strings when the pattern looks at the text's start alone.
TEST(Prefilter, IsBuiltForEveryFormOfCompiledPattern) {
  const struct {
    const char* pattern;
    bool has_prefilter;
    bool at_text_start = false;
  } cases[] = {
      {"(?i)\xC3\xA9", true},             // no anchors: one program for both forms
      {"^\\s*#\\s*include", true, true},  // anchors: a line form of its own
      {"import os", false},               // found by substring search
      {"\\w{50}", false},                 // nothing required
      {"(?m)^#!", true, false},           // every line start
      {"(?i)(?:\\A#!|^(?:ab)c)", true, true},
      {"^#!|ab", true, false},
      {"(?m:(?-m)^#!)", true, true},
  };
  for (const auto& c : cases) {
    const auto expression = compile_expression(c.pattern);
    ASSERT_TRUE(expression) << c.pattern;
    EXPECT_EQ(expression->prefilter.has_value(), c.has_prefilter) << c.pattern;
    if (expression->prefilter) {
      EXPECT_EQ(expression->prefilter->at_text_start, c.at_text_start) << c.pattern;
    }
  }
}

}  // namespace
