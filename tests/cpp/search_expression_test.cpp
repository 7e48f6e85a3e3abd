#include "lookups/search/expression.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/utf8.hpp"

namespace {

using vyr::search::compile_expression;
using vyr::search::glob_to_regex;
using vyr::search::matches_anywhere;
using vyr::search::matches_line;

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
      {"^\\w$", "\xE2\x83\x9D", true},        // an enclosing mark (U+20DD)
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

TEST(Expression, ReadsWhatTheDialectAcceptsAsItMeansIt) {
  const std::string a1009(1009, 'a');
  const std::string a1010(1010, 'a');
  std::string ab1500;
  for (int i = 0; i < 1500; ++i) ab1500 += "ab";
  const MatchCase cases[] = {
      // A repetition of a repetition.
      {"^a**$", "aaa", true},
      {"^a{2}{3}$", "aaaaaa", true},
      {"^a{2}{3}$", "aaaaa", false},
      {"^a{2}{3}$", "aaaaaaa", false},
      {"^a*?+$", "aaa", true},
      {"^(?:a{10}){101}$", a1010, true},  // each count within the limit
      {"^(?:a{10}){101}$", a1009, false},
      {"^(?:ab){1001,}$", std::string(2002, 'a'), false},
      // Counts beyond RE2's, written out: each length at its bounds and one past them.
      {"^a{0,2500}$", std::string(2500, 'a'), true},
      {"^a{0,2500}$", std::string(2501, 'a'), false},
      {"^a{0,2500}$", std::string(1999, 'a'), true},
      {"^a{1200,2500}$", std::string(1199, 'a'), false},
      {"^a{1200,2500}$", std::string(1200, 'a'), true},
      {"^a{1200,2500}$", std::string(1600, 'a'), true},
      {"^a{0,2500}?b$", std::string(2500, 'a') + "b", true},
      {"^[ab]{0,2001}$", std::string(2001, 'b'), true},
      {"^[ab]{0,2001}$", std::string(2002, 'b'), false},
      {"^(?:ab){0,1500}$", ab1500, true},
      {"^(?:ab){0,1500}$", ab1500 + "ab", false},
      {"^(?:ab){0,1500}$", ab1500 + "a", false},
      {"^(?:a{0,100}){0,30}$", std::string(3000, 'a'), true},
      {"^(?:a{0,100}){0,30}$", std::string(3001, 'a'), false},
      // Blanks around the counts.
      {"^a{ 2 }$", "aa", true},
      {"^a{ 1 , 2 }$", "aa", true},
      // Verbose mode drops blanks and comments, but not escaped or bracketed blanks.
      {"(?x) a b # comment\n c", "abc", true},
      {"(?x)a\\ b", "a b", true},
      {"(?x)a b", "a b", false},
      {"(?x:a b)c d", "abc d", true},
      {"(?x)a{ 1 2 }", std::string(12, 'a'), true},
      {"(?x)(?-x)a b", "a b", true},  // a flags-only group turns it off again
      {"(?x)(?-x)a b", "ab", false},
      // Class set operations.
      {"^[\\w&&\\p{Greek}]$", "\xCE\xB1", true},
      {"^[\\w&&\\p{Greek}]$", "a", false},
      {"^[a-z--aeiou]+$", "bcd", true},
      {"^[a-z--aeiou]$", "e", false},
      {"^[a-c~~b-d]+$", "ad", true},
      {"^[a-c~~b-d]$", "b", false},
      {"^[a-z&&[^x]--[y]]+$", "abz", true},
      {"^[a-z&&[^x]--[y]]$", "x", false},
      {"[\\w--\\d]", "a", true},  // a single item before the operator
      {"[\\w--\\d]", "1", false},
      {"(?i)[A-Z--a]", "b", true},  // case folding applies to both sides first
      {"(?i)[A-Z--a]", "a", false},
      {"(?i)[A-Z--a]", "A", false},
      {"^[a-a]$", "a", true},  // a range of one character
      {"^[a-a]$", "b", false},
      {"[^\\x{E000}-\\x{10FFFE}]", "\xF4\x8F\xBF\xBF", true},  // negation reaches U+10FFFF
      {"^[]a]+$", "]a", true},
      {"^[a-]+$", "-a", true},
      {"^[[:alpha:][:digit:]]+$", "a1", true},
      {"^[[:^digit:]]$", "\xC3\xA9", true},
      {"^[:alpha:]+$", "pal:", true},  // outside brackets only a class of the characters
      // Properties by their long names and values.
      {"^\\p{Letter}+$",
       "\xC3\xA9"
       "a",
       true},
      {"^\\p{letter}$", "1", false},
      {"^\\p{Greek}$", "\xCE\xB1", true},
      {"^\\p{sc=Greek}$", "a", false},
      {"^\\p{gc:Uppercase_Letter}$", "A", true},
      {"^\\p{Is_Uppercase}$", "A", true},
      {"^\\p{gc!=Lu}$", "A", false},
      {"^\\PL$", "1", true},
      {"^(?i)\\p{Lu}$", "a", true},
      // Names compare loosely: letters that are not ASCII, blanks, "_", "-" and a leading
      // "is" do not count.
      {"\\p{Gr\xC3\xA9"
       "ek}",
       "\xCE\xB1", true},
      {"\\p{Gr\xC3\xA9"
       "ek}",
       "a", false},
      {"\\p{Old-Italic}", "\xF0\x90\x8C\x80", true},  // U+10300
      {"\\p{ISGreek}", "\xCE\xB1", true},
      {"\\p{gcb=L}", "\xE1\x84\x80", true},  // U+1100, a leading jamo
      {"\\p{gcb=L}", "a", false},
      {"\\p{gcb=Extend}", "\xE0\xA4\x83", false},  // U+0903, a spacing mark
      {"\\p{LC}", "\xC7\x85", true},               // U+01C5, title case
      {"\\p{LC}", "\xCA\xB0", false},              // U+02B0, a modifier letter
      {"\\p{ASCII}", "\x7F", true},
      {"\\p{ASCII}", "\xC2\x80", false},
      {"\\p{Any}", "\xF4\x8F\xBF\xBF", true},
      {"\\P{Any}", std::string(1, '\0'), false},
      // Case folding: simple Unicode folding, or ASCII only without Unicode.
      {"(?i)k", "\xE2\x84\xAA", true},  // KELVIN SIGN
      {"(?i-u)k", "\xE2\x84\xAA", false},
      {"(?i-u)k", "K", true},
      {"(?i-u)z", "Z", true},
      {"^(?i)[^k]$", "K", false},
      // Without Unicode, the classes are ASCII.
      {"^(?-u)\\w$", "\xC3\xA9", false},
      {"^(?-u)\\w$", "_", true},
      {"(?-u:\\b)x", "a x", true},
      {"(?-u:\\b)x", "ax", false},
      {"(?-u)a\\sb",
       "a\x0B"
       "b",
       true},  // vertical tab is ASCII white space
      // Flags, groups, escapes.
      {"(?s)a.b", "a\nb", true},
      {"a(?i)b|c", "C", true},
      {"(a(?i)b)c", "aBC", false},
      {"^(?P<w>ab)(?<v>c)$", "abc", true},
      {"^\\x41\\u{1F600}\\U0001F600$", "A\xF0\x9F\x98\x80\xF0\x9F\x98\x80", true},
      {"^\\ \\#\\&\\~\\-$", " #&~-", true},
      {"^(?P<a.b>x)(?P<c[1]>y)$", "xy", true},  // "." "[" "]" within a name
      {"^(?P<a\xC2\xB2>x)$", "x", true},        // U+00B2 continues a name
      {"\\x{10FFFF}",
       "a\xF4\x8F\xBF\xBF"
       "b",
       true},  // the last code point
      {"\\x{10FFFF}", "ab", false},
      {"a\\vb",
       "a\x0B"
       "b",
       true},  // vertical tab, not form feed
      {"a\\vb",
       "a\x0C"
       "b",
       false},
      {"(?-u)\\x7F",
       "a\x7F"
       "b",
       true},  // DEL is still ASCII
      {"(?R)^a.$", "a\r", false},
      {"(?U)^a+?$", "aaa", true},
  };
  for (const auto& [pattern, text, matches] : cases) {
    auto compiled = compile_expression(pattern);
    ASSERT_TRUE(compiled) << pattern << ": " << compiled.error().message;
    EXPECT_EQ(re2::RE2::PartialMatch(text, *compiled->exact), matches) << pattern;
  }
}

// A text longer than any match of a pattern anchored at both ends is answered without running
// the pattern: each row a text at that length and one past it, in bytes of UTF-8.
TEST(Expression, TextsLongerThanTheLongestAnchoredMatchDoNotMatch) {
  struct LengthCase {
    std::string pattern;
    std::string text;
    bool as_line;  // matches_line
    bool as_text;  // matches_anywhere
  };
  const std::string kelvin = "\xE2\x84\xAA";  // folds with k, three bytes
  const LengthCase cases[] = {
      {"^a{0,3}$", "aaa", true, true},
      {"^a{0,3}$", "aaaa", false, false},
      {"\\A(?:a|bcd){0,2}\\z", "bcdbcd", true, true},
      {"(?i)^k{0,2}$", kelvin + kelvin, true, true},
      {"^\\w{0,2}$", "\xCE\xB1\xCE\xB2", true, true},  // two Greek letters, four bytes
      {"^.{0,1}$", "\xF0\x9F\x98\x80", true, true},
      {"^(?:a{0,100}){0,30}$", std::string(3000, 'a'), true, true},
      {"^(?:a{0,100}){0,30}$", std::string(3001, 'a'), false, false},
      // ^ and $ of multi-line mode anchor a line, which holds no line feed, but not a text.
      {"(?m)^a{0,2}$", "aa", true, true},
      {"(?m)^a{0,2}$", "aaa", false, false},
      {"(?m)^a{0,2}$", "aaaa\naa", true, true},
      // Anchored in one branch only.
      {"^a{0,3}$|b$", "aaaab", true, true},
      {"(?:^|x)a{0,3}$", "yxaaa", true, true},
  };
  for (const auto& [pattern, text, as_line, as_text] : cases) {
    auto compiled = compile_expression(pattern);
    ASSERT_TRUE(compiled) << pattern << ": " << compiled.error().message;
    if (text.find('\n') == std::string::npos) {
      EXPECT_EQ(matches_line(*compiled, text), as_line) << pattern << " on a line of " << text.size();
    }
    EXPECT_EQ(matches_anywhere(*compiled, text), as_text) << pattern << " on " << text.size();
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

constexpr const char* kEmptyNotBoundary =
    "a \\B at which the whole match can be empty is not supported by this search in a pattern "
    "that can also match text";
constexpr const char* kTooLarge =
    "this word boundary is not supported by this search: written out without look-around, the "
    "pattern would grow too large";

// Whole texts, lines and files alike: the neighbours of a match may be line feeds.
TEST(Expression, WordBoundariesHoldWhereTheDialectSaysTheyDo) {
  const std::string texts[] = {"x\nfoo",
                               "foo\nx",
                               "\xC3\xA9"
                               "foo",
                               "foo\xE4\xB8\xAD",
                               "\xD9\xA3"
                               "foo",
                               "(foo)",
                               "foo_bar",
                               ""};
  const std::pair<std::string, std::string> cases[] = {
      // pattern, then whether it matches each text, as the dialect answers
      {"\\bfoo", "11010110"},
      {"\\Bfoo", "00101000"},
      {"foo\\b", "11101100"},
      {"foo\\B", "00010010"},
      {"\\<foo\\>", "11000100"},
      {"(?-u:\\B)foo", "00000000"},
      {"\\b", "11111110"},
      {"\\B", "11111111"},
      {"(?-u)\\B", "11111111"},
      {"(?m)^\\bfoo", "11010010"},
      {"foo\\b{end-half}", "11101100"},
      // Parts at the ends that match the empty text change nothing about whether a text
      // matches, so they leave the boundaries beside them to the text.
      {"a?\\bfoo", "11010110"},
      {".*\\bfoo\\b.*", "11000100"},
      {"foo\\b\\s?", "11101100"},
      {"(?:x|.*)\\bfoo", "11010110"},
      {"(?:\\b|\\b)|1", "11111110"},
      // A \\B that cannot hold with nothing matched, since the boundary after it never does.
      {"(?:x|\\B)\\b\\w*", "11000000"},
      // The character beside a boundary left open by the pattern: each way through the
      // pattern fixes it, a class split into its word and other characters, a repetition
      // unrolled by a round.
      {"\\b.\\b", "11000000"},
      {"\\b\\w*\\b", "11111110"},
      {"(?:\\bfoo)+", "11010110"},
      {"\\<.", "11111110"},
      {".\\b{end}", "11111110"},
  };
  for (const auto& [pattern, expected] : cases) {
    auto compiled = compile_expression(pattern);
    ASSERT_TRUE(compiled) << pattern << ": " << compiled.error().message;
    for (std::size_t i = 0; i < std::size(texts); ++i) {
      EXPECT_EQ(re2::RE2::PartialMatch(texts[i], *compiled->exact), expected[i] == '1')
          << pattern << " on [" << texts[i] << "]";
    }
  }
}

// Boundaries beside anchors, empty repetitions and each other, as the library answers.
TEST(Expression, BoundariesBesideAnchorsAndEmptyPartsAnswerAsTheLibrary) {
  const MatchCase cases[] = {
      {"(?:^|a)\\bfoo", "foo", true},
      {"\\b^", "foo", true},
      {"$\\b", "foo", true},
      {"(?:\\bx ){2}", "x x ", true},
      {"(?m)a\\b(?:^|^)", "a\nb", false},
      {"^\\Bfoo", "foo", false},
      {"\\b$", "foo ", false},
      {"\\b$", "", false},
      {"\\b$", "foo", true},
      {"\\A.", "x", true},
      {"\\B(?:a){0}", "x", false},
      {"\\B(?:a){0}", "", true},
      {"(?:.\\b.){0}foo", "foo", true},
      {"foo\\bx{0}", "foox", false},
      {"foo\\bx{0}", "foo", true},
      {"a\\b\\Bb", "ab", false},
      {"(?-u:\\<)foo\\b", "foo\xC3\xA9", false},
      {"\\bfoo(?-u:\\>)", "foo\xC3\xA9", true},
      {"\\bdef\\b.*\\bself\\b", "def f(self):", true},
      {"\\bdef\\b.*\\bself\\b", "def f(myself):", false},
      {"\\b\\S+\\b", "--", false},
      {"\\b\\S+\\b", "-x-", true},
      {"\\b\\p{Greek}+\\b", "\xCE\xB1\xCE\xB2", true},
      {"\\b\\p{Greek}+\\b", "x\xCE\xB1", false},
      {"\\b\\p{Han}", "x\xE4\xB8\xAD", false},
      {"\\b[\\w.-]+@[\\w-]+\\.\\w+\\b", "mail a@b.cd.", true},
      {"\\b[\\w.-]+@[\\w-]+\\.\\w+\\b", "a@b.-", false},
      // Rounds that keep their kind of character before the one that changes it.
      {"x(?:\\B\\w|\\b\\W)+y", "xab-y", true},
      // A line start leaves a character of no word before it.
      {"^[A-Z]{0,5}\\<", "-1a", false},
      {"^\\b\\p{Greek}*\\b", " a", false},
  };
  for (const auto& [pattern, text, matches] : cases) {
    auto compiled = compile_expression(pattern);
    ASSERT_TRUE(compiled) << pattern << ": " << compiled.error().message;
    EXPECT_EQ(re2::RE2::PartialMatch(text, *compiled->exact), matches) << pattern << " on " << text;
    if (matches) {
      EXPECT_TRUE(re2::RE2::PartialMatch(text, *compiled->line_candidates)) << pattern;
    }
  }
}

// Each test of a boundary holds a whole word class; branches share theirs, so a search for
// many names stays well within the size limit, as it does in the dialect.
TEST(Expression, ManyBoundedNamesStayWithinTheSizeLimit) {
  std::string pattern;
  for (int i = 0; i < 2000; ++i) {
    pattern += (i == 0 ? "\\bname" : "|\\bname") + std::to_string(i) + "\\b";
  }
  auto compiled = compile_expression(pattern);
  ASSERT_TRUE(compiled) << compiled.error().message;
  EXPECT_TRUE(re2::RE2::PartialMatch("x name1999.", *compiled->exact));
  EXPECT_FALSE(re2::RE2::PartialMatch("x name19990", *compiled->exact));
  EXPECT_FALSE(re2::RE2::PartialMatch("\xC3\xA9name7", *compiled->exact));
  EXPECT_TRUE(re2::RE2::PartialMatch("a\nname7", *compiled->line_candidates));
  // Groups of such branches share them too.
  std::string groups;
  for (int i = 0; i < 1600; ++i) {
    const std::string n = std::to_string(i);
    if (i > 0) groups += '|';
    groups += "(?:\\bx" + n + "\\b|\\by" + n + "\\b)";
  }
  auto grouped = compile_expression(groups);
  ASSERT_TRUE(grouped) << grouped.error().message;
  EXPECT_TRUE(re2::RE2::PartialMatch("x y1599 x", *grouped->exact));
  EXPECT_FALSE(re2::RE2::PartialMatch("x y15990 x", *grouped->exact));
}

// The way from one boundary to the next is read once, however many follow each other.
TEST(Expression, BoundariesInLongRunsAreDecided) {
  std::string run;
  for (int i = 0; i < 50000; ++i) run += "(?:\\b|x?)";
  auto compiled = compile_expression(run);
  ASSERT_FALSE(compiled);
  EXPECT_TRUE(compiled.error().message.ends_with("error: " + std::string(kTooLarge)));
  EXPECT_TRUE(compile_expression("\\b" + std::string(200000, 'x') + "\\b"));
}

struct ErrorCase {
  std::string pattern;
  std::string message;
};

// The message for a one-line pattern, with the marker under it.
std::string message(const std::string& pattern, const std::string& marker,
                    const std::string& reason) {
  return "regex parse error:\n    " + pattern + "\n    " + marker + "\nerror: " + reason;
}

TEST(Expression, RefusesWhatTheDialectRefusesWithItsTextAndMarker) {
  const ErrorCase cases[] = {
      {"(abc", message("(abc", "^", "unclosed group")},
      {"abc)", message("abc)", "   ^", "unopened group")},
      {"a(b|c", message("a(b|c", " ^", "unclosed group")},
      {"a\\q", message("a\\q", " ^^", "unrecognized escape sequence")},
      {"[z-a]",
       message("[z-a]", " ^^^", "invalid character class range, the start must be <= the end")},
      {"*a", message("*a", "^", "repetition operator missing expression")},
      {"(?i)*", message("(?i)*", "    ^", "repetition operator missing expression")},
      {"(?)", message("(?)", " ^", "repetition operator missing expression")},
      {"\xC3\xA9(", message("\xC3\xA9(", " ^", "unclosed group")},
      {"a\\",
       message("a\\", " ^", "incomplete escape sequence, reached end of pattern prematurely")},
      // Counted repetitions.
      {"foo {", message("foo {", "    ^", "unclosed counted repetition")},
      {"a{1", message("a{1", " ^^", "unclosed counted repetition")},
      {"a{1 2}", message("a{1 2}", " ^^^", "unclosed counted repetition")},
      {"a{}", message("a{}", "  ^", "repetition quantifier expects a valid decimal")},
      {"b{x}", message("b{x}", "  ^", "repetition quantifier expects a valid decimal")},
      {"a{2, }", message("a{2, }", "     ^", "repetition quantifier expects a valid decimal")},
      {"x{,2}", message("x{,2}", "  ^", "repetition quantifier expects a valid decimal")},
      {"x{2,1}",
       message("x{2,1}", " ^^^^^", "invalid repetition count range, the start must be <= the end")},
      {"x{99999999999}", message("x{99999999999}", "  ^^^^^^^^^^^", "decimal literal invalid")},
      {"{2}", message("{2}", "^", "repetition operator missing expression")},
      // Escapes.
      {"\\0", message("\\0", "^^", "backreferences are not supported")},
      {"a\\9", message("a\\9", " ^^", "backreferences are not supported")},
      {"\\Q.\\E", message("\\Q.\\E", "^^", "unrecognized escape sequence")},
      {"\\C", message("\\C", "^^", "unrecognized escape sequence")},
      {"\\x{D800}",
       message("\\x{D800}", "   ^^^^", "hexadecimal literal is not a Unicode scalar value")},
      {"\\x{}", message("\\x{}", "  ^^", "hexadecimal literal empty")},
      {"\\xG0", message("\\xG0", "  ^", "invalid hexadecimal digit")},
      {"\\u{41", message("\\u{41", "  ^^^",
                         "incomplete escape sequence, reached end of pattern prematurely")},
      {"\\p{Foo}", message("\\p{Foo}", "^^^^^^^", "Unicode property not found")},
      {"\\p{sc=Foo}", message("\\p{sc=Foo}", "^^^^^^^^^^", "Unicode property value not found")},
      {"\\p\\d", message("\\p\\d", "  ^", "invalid Unicode character class")},
      {"\\b{foo}", message("\\b{foo}", "   ^^^",
                           "unrecognized special word boundary assertion, valid choices are: "
                           "start, end, start-half or end-half")},
      // Classes.
      {"[\\d-z]", message("[\\d-z]", " ^^", "invalid range boundary, must be a literal")},
      {"[a", message("[a", "^", "unclosed character class")},
      {"[a[b]", message("[a[b]", "^", "unclosed character class")},
      {"[\\A]", message("[\\A]", " ^^", "invalid escape sequence found in character class")},
      // Flags and names.
      {"(?i-i)a", message("(?i-i)a", "  ^ ^", "duplicate flag")},
      {"(?--i)a", message("(?--i)a", "  ^^", "flag negation operator repeated")},
      {"(?i-)a", message("(?i-)a", "   ^", "dangling flag negation operator")},
      {"(?q)", message("(?q)", "  ^", "unrecognized flag")},
      {"(?P<a>x)(?P<a>y)",
       message("(?P<a>x)(?P<a>y)", "    ^       ^", "duplicate capture group name")},
      {"(?P<>x)", message("(?P<>x)", "    ^", "empty capture group name")},
      {"(?P<1>x)", message("(?P<1>x)", "    ^", "invalid capture group character")},
      {"(?P<a", message("(?P<a", "     ^", "unclosed capture group name")},
      {"(?=a)", message("(?=a)", "^^^",
                        "look-around, including look-ahead and look-behind, is not supported")},
      {"(?<=a)b", message("(?<=a)b", "^^^^",
                          "look-around, including look-ahead and look-behind, is not supported")},
      // Without Unicode, nothing may match part of a character.
      {"(?-u)\\xFF", message("(?-u)\\xFF", "     ^^^^", "pattern can match invalid UTF-8")},
      {"(?-u).", message("(?-u).", "     ^", "pattern can match invalid UTF-8")},
      {"(?-u)\\W", message("(?-u)\\W", "     ^^", "pattern can match invalid UTF-8")},
      {"(?-u)[^a]", message("(?-u)[^a]", "     ^^^^", "pattern can match invalid UTF-8")},
      {"(?-u)[\xC3\xA9]", message("(?-u)[\xC3\xA9]", "      ^", "Unicode not allowed here")},
      {"(?-u)\\pL", message("(?-u)\\pL", "     ^^^", "Unicode not allowed here")},
      // A range's ends are checked one by one, the start first.
      {"(?-u)[a-\\xFF]",
       message("(?-u)[a-\\xFF]", "        ^^^^", "pattern can match invalid UTF-8")},
      {"(?-u)[\\xFF-\\xFF]",
       message("(?-u)[\\xFF-\\xFF]", "      ^^^^", "pattern can match invalid UTF-8")},
      {"(?-u)[\\x00-\\x{10FFFF}]",
       message("(?-u)[\\x00-\\x{10FFFF}]", "           ^^^^^^^^^^", "Unicode not allowed here")},
      // What this search cannot run: an empty match at a \\B, which the dialect skips inside a
      // character together with any match across it; a pattern that grows too much when its
      // boundaries are written out.
      {"foo|(?-u:\\B)", message("foo|(?-u:\\B)", "         ^^", kEmptyNotBoundary)},
      {"foo|\\B", message("foo|\\B", "    ^^", kEmptyNotBoundary)},
      {"(?:\\b.){17}", message("(?:\\b.){17}", "   ^^", kTooLarge)},
      {"foo|(?:x|\\B)", message("foo|(?:x|\\B)", "         ^^", kEmptyNotBoundary)},
      // The dialect's own refusals come before those.
      {"\\b.\\p{Foo}", message("\\b.\\p{Foo}", "   ^^^^^^^", "Unicode property not found")},
      {"(?mR)^a",
       message("(?mR)^a", "     ^", "line anchors in CRLF mode are not supported by this search")},
  };
  for (const auto& [pattern, expected] : cases) {
    auto compiled = compile_expression(pattern);
    ASSERT_FALSE(compiled) << pattern;
    EXPECT_EQ(compiled.error().message, expected);
  }
}

TEST(Expression, PatternsOfSeveralLinesAreNumbered) {
  const std::string divider(79, '~');
  const ErrorCase cases[] = {
      {"a\n(b", "regex parse error:\n" + divider + "\n1: a\n2: (b\n   ^\n" + divider +
                    "\nerror: unclosed group"},
      // A faulty part across lines is named by its lines and columns.
      {"(?x)a{1\n", "regex parse error:\n" + divider + "\n1: (?x)a{1\n" + divider +
                        "\non line 1 (column 6) through line 2 (column 0)\n"
                        "error: unclosed counted repetition"},
      // The blanks and comment after a lazy repetition are not part of it.
      {"(?x)a{3,2}? #c\n",
       "regex parse error:\n" + divider + "\n1: (?x)a{3,2}? #c\n        ^^^^^^\n" + divider +
           "\nerror: invalid repetition count range, the start must be <= the end"},
  };
  for (const auto& [pattern, expected] : cases) {
    auto compiled = compile_expression(pattern);
    ASSERT_FALSE(compiled) << pattern;
    EXPECT_EQ(compiled.error().message, expected);
  }
}

TEST(Expression, NestingDeeperThanTheLimitIsRefused) {
  const std::string deep = std::string(250, '(') + "a" + std::string(250, ')');
  EXPECT_TRUE(compile_expression(deep));
  const std::string deeper = "(" + deep + ")";
  auto compiled = compile_expression(deeper);
  ASSERT_FALSE(compiled);
  EXPECT_TRUE(compiled.error().message.ends_with(
      "error: exceed the maximum number of nested parentheses/brackets (250)"));
  // A very deep pattern is refused without exhausting the stack.
  EXPECT_FALSE(compile_expression(std::string(200000, '(') + std::string(200000, ')')));
}

TEST(Expression, ProgramOverTenMebibytesIsRefused) {
  std::string pattern;
  for (int i = 0; i < 700000; ++i) pattern += "ab";
  auto compiled = compile_expression(pattern);
  ASSERT_FALSE(compiled);
  EXPECT_EQ(compiled.error().message, "Compiled regex exceeds size limit of 10485760 bytes.");
  pattern.resize(327673);  // the longest literal the library takes
  EXPECT_TRUE(compile_expression(pattern));
  pattern += 'a';
  EXPECT_FALSE(compile_expression(pattern));
}

// Decided as the library decides, quickly, in little memory and without a word on stderr:
// nothing of the size the counts ask for is ever built.
TEST(Expression, HugeCountsAreDecidedByTheLibrarysMeasure) {
  const std::string too_large = "Compiled regex exceeds size limit of 10485760 bytes.";
  const std::string refused[] = {
      "a{0,4000000}a{0,4000000}a{0,4000000}a{0,4000000}a{0,4000000}a{0,4000000}",
      "a{0,400000}",
      ".{0,65536}",
      "a{0,200000}",
      "(?:a?){1000}{1000}{1000}",
      "(?:a|){1000}{1000}{1000}",
      "((a{100}){100}){100}",
      "a{1000000}",
      "(?:a*){1000}{1000}",
      "(?s:.){0,30000}",
      "(?:\\pL|\\d){1000}",
      "\\w{3,1000}x",  // searched as \w{3}x, measured as written
  };
  for (const std::string& pattern : refused) {
    testing::internal::CaptureStderr();
    auto compiled = compile_expression(pattern);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << pattern;
    ASSERT_FALSE(compiled) << pattern;
    EXPECT_EQ(compiled.error().message, too_large) << pattern;
  }
  // What only ever matches the empty text is that text, however often it is repeated.
  for (const char* pattern :
       {"(?:){1000}{1000}{2}", "a{0}{1000}{1000}{2}", "(?:){2000000}", "(?:){4294967295}",
        "x{0}{4294967295}", "^(?:$){99999}", "(?:(?:a{400000}){999,}){0}"}) {
    testing::internal::CaptureStderr();
    auto compiled = compile_expression(pattern);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << pattern;
    ASSERT_TRUE(compiled) << pattern;
    EXPECT_TRUE(re2::RE2::PartialMatch("", *compiled->exact)) << pattern;
  }
}

TEST(Expression, LargeCountsTheLibraryTakesMatch) {
  const MatchCase cases[] = {
      {"^a{0,3000}$", std::string(3000, 'a'), true},
      {"^a{0,3000}$", std::string(3001, 'a'), false},
      {"^(?:a{2,5}){1200}$", std::string(2400, 'a'), true},
      {"^(?:a{2,5}){1200}$", std::string(2399, 'a'), false},
      {"^(?:ab?){2000}c$", std::string(2000, 'a') + "c", true},
      {"^(?:ab?){2000}c$", "ab" + std::string(1998, 'a') + "bc", false},
      {"^(?:a|bc){1500,}$", std::string(1499, 'a') + "bc", true},
      {"^(?:a|bc){1500,}$", std::string(1499, 'a'), false},
  };
  for (const auto& [pattern, text, matches] : cases) {
    auto compiled = compile_expression(pattern);
    ASSERT_TRUE(compiled) << pattern;
    EXPECT_EQ(re2::RE2::PartialMatch(text, *compiled->exact), matches) << pattern;
  }
}

// Only whether a text matches is asked, so a repetition at an end of the pattern is
// searched with its least count; one inside the pattern, or held by an anchor, keeps its own.
TEST(Expression, RepetitionsAtTheEndsMatchAsWritten) {
  const MatchCase cases[] = {
      {"\\w{3,120}Error", "x abcError", true},
      {"\\w{3,120}Error", "x ab Error", false},
      {"(?i)Error\\w{2,}", "error_x", true},
      {"(?i)Error\\w{2,}", "ERRORx.", false},
      {"(?:\\d{2,4}|x)y", "12y", true},
      {"xa{2,3}y", "xaaay", true},
      {"^a{2,3}$", "aaa", true},
      {"(?:a{1,2}b){2,3}", "abaab", true},
  };
  for (const auto& [pattern, text, matches] : cases) {
    auto compiled = compile_expression(pattern);
    ASSERT_TRUE(compiled) << pattern;
    EXPECT_EQ(re2::RE2::PartialMatch(text, *compiled->exact), matches) << pattern;
    EXPECT_EQ(re2::RE2::PartialMatch(text, *compiled->line_candidates), matches) << pattern;
  }
}

TEST(Expression, AFaultAnywhereComesBeforeTheSizeLimit) {
  auto compiled = compile_expression("a{100000}{100000}(?-u)\\xFF");
  ASSERT_FALSE(compiled);
  EXPECT_EQ(compiled.error().message,
            "regex parse error:\n    a{100000}{100000}(?-u)\\xFF\n                          ^^^^\n"
            "error: pattern can match invalid UTF-8");
}

}  // namespace
