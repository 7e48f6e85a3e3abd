#include "lookups/search/expression.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/utf8.hpp"

namespace {

using vyr::search::compile_expression;
using vyr::search::glob_to_regex;

TEST(GlobToRegex, EscapesDotsTurnsStarsIntoAnyTextAndAnchorsTheEnd) {
  const std::pair<std::string, std::string> cases[] = {
      {"*.py", ".*\\.py$"},    {"", "$"},
      {"a.b.c", "a\\.b\\.c$"}, {"**", ".*.*$"},
      {"test_?", "test_?$"},   {"[ab]*.txt", "[ab].*\\.txt$"},
      {"src/*", "src/.*$"},    {"\\*", "\\.*$"},
  };
  for (const auto& [glob, regex] : cases) EXPECT_EQ(glob_to_regex(glob), regex) << glob;
}

struct FilterCase {
  std::string file_pattern;
  std::string path;
  bool admitted;
};

TEST(GlobToRegex, MatchesAnywhereInThePathButAtItsEnd) {
  const FilterCase cases[] = {
      {"*.py", "a.py", true},
      {"*.py", "dir/sub/a.py", true},
      {"*.py", "a.pyc", false},
      {"*.py", "apy", false},
      {"", "anything/at.all", true},
      {"tests", "src/tests", true},
      {"tests", "tests/a.py", false},
      {"test_*", "dir/test_a.py", true},
      {"test_*", "test_dir/a.py", true},
      {"*.py", "caf\xC3\xA9.py", true},
  };
  for (const auto& [file_pattern, path, admitted] : cases) {
    auto compiled = compile_expression(glob_to_regex(file_pattern));
    ASSERT_TRUE(compiled) << compiled.error().message;
    EXPECT_EQ(re2::RE2::PartialMatch(path, *compiled->exact), admitted)
        << file_pattern << " on " << path;
  }
}

struct MatchCase {
  std::string pattern;
  std::string text;
  bool matches;
};

TEST(Expression, ReadsPerlClassesAndEscapesTheUnicodeWay) {
  const MatchCase cases[] = {
      {"^\\w+$", "caf\xC3\xA9", true},        // é is a word character
      {"^\\w+$", "\xD0\xB4\xD0\xB0", true},   // Cyrillic
      {"^\\W$", "\xC3\xA9", false},           //
      {"^\\d$", "\xD9\xA3", true},            // Arabic-Indic digit three
      {"^\\D$", "\xD9\xA3", false},           //
      {"^\\s$", "\xC2\xA0", true},            // no-break space
      {"^\\S$", "\xE3\x80\x80", false},       // ideographic space
      {"^[\\w-]+$", "na\xC3\xAFve-x", true},  // inside a class
      {"^[^\\s]+$",
       "a\xC2\xA0"
       "b",
       false},                                  //
      {"^[\\S]+$", "\xC3\xA9t\xC3\xA9", true},  //
      {"^[\\W_]+$", "\xC2\xBF_", true},         // \W inside a class
      {"^[\\W]$", "\xC3\xA9", false},           //
      {"^[^\\W_]+$",
       "\xC3\xA9\xE4\xB8\xAD"
       "5\xD9\xA3",
       true},                                       // \w but "_", in a negated class
      {"^[^\\W_]$", "_", false},                    //
      {"^[^\\W\\d]$", "\xD9\xA3", false},           //
      {"^\\u00e9$", "\xC3\xA9", true},              // \uXXXX
      {"^\\u{1F600}$", "\xF0\x9F\x98\x80", true},   // \u{...}
      {"^\\U0001F600$", "\xF0\x9F\x98\x80", true},  // \UXXXXXXXX
      {"^[\\u0041-\\u005A]+$", "ABC", true},        // ... inside a class too
      {"^[\\u{e9}\\U0001F600]+$", "\xC3\xA9\xF0\x9F\x98\x80", true},
      {"^(?<word>ab)c$", "abc", true},              // named group
      {"^\\Q.*\\E$", ".*", true},                   // quoted text untouched
      {"^\\p{Greek}+$", "\xCE\xB1\xCE\xB2", true},  // property names untouched
      {"^.$", "\xE2\x82\xAC", true},                // "." is one character
      {"a.b", "a\nb", false},                       // ... but not a line feed
      {"abc$", "abc\n", false},                     // $ only at the very end
      {"^b", "a\nb", false},                        // ^ only at the start
      {"(?m)^b", "a\nb", true},                     // unless asked
      {"ABC", "abc", false},                        // case-sensitive
      {"(?i)\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", true},
  };
  for (const auto& [pattern, text, matches] : cases) {
    auto compiled = compile_expression(pattern);
    ASSERT_TRUE(compiled) << pattern << ": " << compiled.error().message;
    EXPECT_EQ(re2::RE2::PartialMatch(text, *compiled->exact), matches) << pattern;
  }
}

TEST(Expression, NegatedNonWordClassHoldsExactlyTheWordCharacters) {
  const auto negated = compile_expression("[^\\W]");
  const auto word = compile_expression("\\w");
  ASSERT_TRUE(negated && word);
  std::string character;
  for (char32_t code_point = 0; code_point <= 0x10FFFF; ++code_point) {
    if (code_point >= 0xD800 && code_point <= 0xDFFF) continue;
    character.clear();
    vyr::append_utf8(character, code_point);
    ASSERT_EQ(re2::RE2::FullMatch(character, *negated->exact),
              re2::RE2::FullMatch(character, *word->exact))
        << std::hex << static_cast<unsigned>(code_point);
  }
}

TEST(Expression, LineCandidateFormMatchesAtEveryLineBoundary) {
  const MatchCase cases[] = {
      {"^b$", "a\nb\nc", true},
      {"\\Ab\\z", "a\nb\nc", true},
      {"(?-m)^b", "a\nb", true},
      {"^[\\^$]", "x\n$", true},  // inside a class ^ and $ are characters
  };
  for (const auto& [pattern, text, matches] : cases) {
    auto compiled = compile_expression(pattern);
    ASSERT_TRUE(compiled) << compiled.error().message;
    EXPECT_EQ(re2::RE2::PartialMatch(text, *compiled->line_candidates), matches) << pattern;
    EXPECT_FALSE(re2::RE2::PartialMatch(text, *compiled->exact)) << pattern;
  }
}

struct ErrorCase {
  std::string pattern;
  std::string message;
};

TEST(Expression, ErrorShowsThePatternTheFaultyPartAndTheReason) {
  const ErrorCase cases[] = {
      {"(abc", "regex parse error:\n    (abc\n    ^^^^\nerror: missing )"},
      {"abc)", "regex parse error:\n    abc)\n    ^^^^\nerror: unexpected )"},
      {"a\\q", "regex parse error:\n    a\\q\n     ^^\nerror: invalid escape sequence"},
      {"[z-a]", "regex parse error:\n    [z-a]\n     ^^^\nerror: invalid character class range"},
      {"*a", "regex parse error:\n    *a\n    ^\nerror: no argument for repetition operator"},
      {"\xC3\xA9(", "regex parse error:\n    \xC3\xA9(\n    ^^\nerror: missing )"},
      {"\\w\\q", "regex parse error:\n    \\w\\q\n      ^^\nerror: invalid escape sequence"},
      {"a\\.b\\", "regex parse error:\n    a\\.b\\\n        ^\nerror: trailing \\"},
      // Syntax that RE2 reads only after the rewrite does not hide the real fault.
      {"(?<n>a", "regex parse error:\n    (?<n>a\n    ^^^^^^\nerror: missing )"},
      {"\\u00e9(", "regex parse error:\n    \\u00e9(\n    ^^^^^^^\nerror: missing )"},
      {"\\u0041\\q",
       "regex parse error:\n    \\u0041\\q\n          ^^\nerror: invalid escape sequence"},
      {"a\n(b", "regex parse error:\n" + std::string(79, '~') + "\n1: a\n   ^\n2: (b\n   ^^\n" +
                    std::string(79, '~') + "\nerror: missing )"},
  };
  for (const auto& [pattern, message] : cases) {
    auto compiled = compile_expression(pattern);
    ASSERT_FALSE(compiled) << pattern;
    EXPECT_EQ(compiled.error().message, message);
  }
}

TEST(Expression, ProgramOverTenMebibytesIsRefused) {
  std::string pattern;
  for (int i = 0; i < 700000; ++i) pattern += "ab";
  auto compiled = compile_expression(pattern);
  ASSERT_FALSE(compiled);
  EXPECT_EQ(compiled.error().message, "Compiled regex exceeds size limit of 10485760 bytes.");
  pattern.resize(1000000);
  EXPECT_TRUE(compile_expression(pattern));
}

}  // namespace
