#include "lookups/search/ignore/ignore_rules.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using vyr::search::IgnoreMatch;
using vyr::search::IgnoreRules;

struct RuleCase {
  std::string rules;
  std::string path;  // relative to the ignore file's directory
  bool is_dir;
  IgnoreMatch expected;
};

void PrintTo(const RuleCase& rule, std::ostream* out) {
  *out << testing::PrintToString(rule.rules) << " on " << testing::PrintToString(rule.path)
       << (rule.is_dir ? " (directory)" : "");
}

constexpr auto None = IgnoreMatch::None;
constexpr auto Ignore = IgnoreMatch::Ignore;
constexpr auto Whitelist = IgnoreMatch::Whitelist;

class IgnoreRulesMatch : public testing::TestWithParam<RuleCase> {};

TEST_P(IgnoreRulesMatch, DecidesAsGitignoreSyntaxSays) {
  const RuleCase& rule = GetParam();
  EXPECT_EQ(IgnoreRules::parse(rule.rules).match(rule.path, rule.is_dir), rule.expected)
      << "rules:\n"
      << rule.rules << "\npath: " << rule.path;
}

INSTANTIATE_TEST_SUITE_P(
    Table, IgnoreRulesMatch,
    testing::Values(
        // A name without a slash matches at any depth, files and directories alike.
        RuleCase{"build", "build", true, Ignore}, RuleCase{"build", "a/b/build", false, Ignore},
        RuleCase{"build", "builds", false, None}, RuleCase{"build", "build/x", false, None},
        // A slash anchors the glob to the file's directory.
        RuleCase{"/build", "build", true, Ignore}, RuleCase{"/build", "a/build", true, None},
        RuleCase{"doc/*.txt", "doc/a.txt", false, Ignore},
        RuleCase{"doc/*.txt", "x/doc/a.txt", false, None},
        RuleCase{"doc/*.txt", "doc/sub/a.txt", false, None},
        // A trailing slash means directories only.
        RuleCase{"cache/", "cache", true, Ignore}, RuleCase{"cache/", "cache", false, None},
        RuleCase{"cache/", "a/cache", true, Ignore},
        // Wildcards stay within a component; "**" crosses them.
        RuleCase{"*.pyc", "a/b/c.pyc", false, Ignore}, RuleCase{"*.pyc", "c.pyc.txt", false, None},
        RuleCase{"a/*/c", "a/b/c", false, Ignore}, RuleCase{"a/*/c", "a/b/x/c", false, None},
        RuleCase{"a/**/c", "a/c", false, Ignore}, RuleCase{"a/**/c", "a/b/x/c", false, Ignore},
        RuleCase{"**/c", "x/y/c", false, Ignore}, RuleCase{"a/**", "a/b/c", false, Ignore},
        RuleCase{"a/**", "a", true, None}, RuleCase{"**", "any/thing", false, Ignore},
        RuleCase{"a**b", "axyb", false, Ignore}, RuleCase{"a**b", "ax/yb", false, None},
        RuleCase{"?.py", "a.py", false, Ignore}, RuleCase{"?.py", "ab.py", false, None},
        RuleCase{"?.py", "\xC3\xA9.py", false, Ignore}, RuleCase{"[abc].py", "b.py", false, Ignore},
        RuleCase{"[!abc].py", "b.py", false, None}, RuleCase{"[^abc].py", "d.py", false, Ignore},
        RuleCase{"[a-c]x", "bx", false, Ignore}, RuleCase{"[]a]x", "]x", false, Ignore},
        RuleCase{"[a-]x", "-x", false, Ignore}, RuleCase{"*", "anything.at/all", false, Ignore},
        // Classes as git reads them: escapes, ranges, POSIX classes (ASCII members only).
        RuleCase{"log[\\-_]1", "log-1", false, Ignore}, RuleCase{"log[\\-_]1", "log_1", false, Ignore},
        RuleCase{"log[\\-_]1", "log\\1", false, None}, RuleCase{"[a\\]b]x", "]x", false, Ignore},
        RuleCase{"[\\\\]x", "\\x", false, Ignore}, RuleCase{"[a-\\z]x", "mx", false, Ignore},
        RuleCase{"[!]]x", "ax", false, Ignore}, RuleCase{"[!]]x", "]x", false, None},
        RuleCase{"[]-a]x", "^x", false, Ignore}, RuleCase{"[]-a]x", "-x", false, None},
        RuleCase{"[a-c-e]x", "-x", false, Ignore}, RuleCase{"[a-c-e]x", "dx", false, None},
        // A reversed range holds its first character only.
        RuleCase{"[z-a]x", "zx", false, Ignore}, RuleCase{"[z-a]x", "mx", false, None},
        RuleCase{"[!z-a]x", "mx", false, Ignore}, RuleCase{"[!z-a]x", "zx", false, None},
        RuleCase{"[[:digit:]]*.log", "1.log", false, Ignore},
        RuleCase{"[[:digit:]]*.log", "a.log", false, None},
        RuleCase{"x[[:alpha:]-z]", "x-", false, Ignore}, RuleCase{"x[[:alpha:]-z]", "xq", false, Ignore},
        RuleCase{"[![:digit:]]", "1", false, None}, RuleCase{"[![:digit:]]", "a", false, Ignore},
        RuleCase{"[[:alnum:]]", "_", false, None}, RuleCase{"[[:alnum:]]", "Z", false, Ignore},
        RuleCase{"[[:alpha:]]", "1", false, None}, RuleCase{"[[:alpha:]]", "\xC3\xA9", false, None},
        RuleCase{"[[:blank:]]", "\t", false, Ignore}, RuleCase{"[[:blank:]]", "\r", false, None},
        RuleCase{"[[:cntrl:]]", "\x7F", false, Ignore}, RuleCase{"[[:cntrl:]]", " ", false, None},
        RuleCase{"[[:graph:]]", "~", false, Ignore}, RuleCase{"[[:graph:]]", " ", false, None},
        RuleCase{"[[:lower:]]", "a", false, Ignore}, RuleCase{"[[:lower:]]", "A", false, None},
        RuleCase{"[[:print:]]", " ", false, Ignore}, RuleCase{"[[:print:]]", "\t", false, None},
        RuleCase{"[[:punct:]]", "_", false, Ignore}, RuleCase{"[[:punct:]]", "a", false, None},
        RuleCase{"[[:space:]]", "\r", false, Ignore}, RuleCase{"[[:space:]]", "\v", false, None},
        RuleCase{"[[:upper:]]", "A", false, Ignore}, RuleCase{"[[:upper:]]", "a", false, None},
        RuleCase{"[[:xdigit:]]", "F", false, Ignore}, RuleCase{"[[:xdigit:]]", "g", false, None},
        // "[:" without ":]" is the member "["; an unknown name or an unclosed class matches
        // nothing.
        RuleCase{"[[:digit]x", ":x", false, Ignore}, RuleCase{"[[:digit]x", "1x", false, None},
        RuleCase{"[[:foo:]]x", "fx", false, None}, RuleCase{"[[:digit:]x", "1x", false, None},
        RuleCase{"[!]", "[!]", false, None},
        // Where git departs from gitignore(5), the documentation is followed:
        // other consecutive asterisks are ordinary ones (git reads "a/***/b" as "a/**/b" and,
        // after a literal prefix, "fo**/bar" as "fo/**/bar")...
        RuleCase{"a/***/b", "a/x/b", false, Ignore}, RuleCase{"a/***/b", "a/x/y/b", false, None},
        RuleCase{"a/***/b", "a/b", false, None}, RuleCase{"fo**/bar", "foo/bar", false, Ignore},
        RuleCase{"fo**/bar", "foo/x/bar", false, None},
        // ...a "/" inside a class is a member that matches nothing, not a separator that
        // anchors the glob (git ignores only "ac" beside the file)...
        RuleCase{"[a/b]c", "x/ac", false, Ignore}, RuleCase{"[a/b]c", "bc", false, Ignore},
        RuleCase{"a[/]b", "a/b", false, None},
        // ...and "?" is one character, not one byte; a byte that is not UTF-8 never matches
        // part of a character (git ignores "caf\xC3\xA9" here).
        RuleCase{"?x", "\xC3\xA9x", false, Ignore}, RuleCase{"[!a]x", "\xC3\xA9x", false, Ignore},
        RuleCase{"*\xA9", "caf\xC3\xA9", false, None},
        // The last matching rule decides; "!" re-admits.
        RuleCase{"*.log\n!keep.log", "keep.log", false, Whitelist},
        RuleCase{"!keep.log\n*.log", "keep.log", false, Ignore},
        RuleCase{"*.log\n!keep.log", "other.log", false, Ignore},
        // Comments, blanks, escapes and trailing white space.
        RuleCase{"# comment\n\n   \n", "# comment", false, None},
        RuleCase{"\\#name", "#name", false, Ignore}, RuleCase{"\\!name", "!name", false, Ignore},
        RuleCase{"name   ", "name", false, Ignore}, RuleCase{"name\\ ", "name ", false, Ignore},
        RuleCase{"name\\ ", "name", false, None}, RuleCase{"a\\*b", "a*b", false, Ignore},
        RuleCase{"a\\*b", "axb", false, None}, RuleCase{"name\r\nother", "name", false, Ignore},
        RuleCase{"\xEF\xBB\xBFname", "name", false, Ignore},
        // Only spaces are trailing blanks: a tab or an ideographic space is part of the name.
        RuleCase{"t\t", "t\t", false, Ignore}, RuleCase{"t\t", "t", false, None},
        RuleCase{"t \t", "t \t", false, Ignore}, RuleCase{"t\t ", "t\t", false, Ignore},
        RuleCase{"name\xE3\x80\x80", "name", false, None},
        RuleCase{"name\xE3\x80\x80", "name\xE3\x80\x80", false, Ignore},
        // An escaped space is kept, the unescaped ones after it are not.
        RuleCase{"foo\\  ", "foo ", false, Ignore}, RuleCase{"foo\\  ", "foo", false, None},
        RuleCase{"foo\\  ", "foo  ", false, None}, RuleCase{"foo\\ \\ ", "foo  ", false, Ignore},
        RuleCase{" x", " x", false, Ignore}, RuleCase{" x", "x", false, None},
        // The last "/" marks a directory even after a backslash, which then escapes nothing.
        RuleCase{"out\\\\/", "out\\", true, Ignore}, RuleCase{"out\\\\/", "out\\", false, None},
        RuleCase{"foo\\/", "foo", true, None}, RuleCase{"foo\\/", "foo\\", true, None},
        // An escaped "/" inside a rule is still a separator, and anchors it.
        RuleCase{"a\\/b", "a/b", false, Ignore}, RuleCase{"a\\/b", "x/a/b", false, None},
        RuleCase{"!", "!", false, None}, RuleCase{"/", "x", true, None},
        // Malformed lines are left out; the others stay in force.
        RuleCase{"[abc\nkeep", "keep", false, Ignore}, RuleCase{"[abc", "[abc", false, None},
        RuleCase{"trailing\\", "trailing", false, None},
        // Paths that are not UTF-8 are matched byte for byte.
        RuleCase{"*.bin", "x\xFF.bin", false, Ignore},
        RuleCase{"?.bin", "\xFF.bin", false, Ignore},
        // So are rules, as git reads them: a byte outside a UTF-8 sequence is one character
        // (a Latin-1 "caf\xE9" rule ignores that file, not the UTF-8 "caf\xC3\xA9").
        RuleCase{"caf\xE9", "caf\xE9", false, Ignore}, RuleCase{"caf\xE9", "caf\xE8", false, None},
        RuleCase{"caf\xE9", "caf\xC3\xA9", false, None},
        RuleCase{"bad\xFF\nkeep", "keep", false, Ignore},
        RuleCase{"d\xE9/", "x/d\xE9", true, Ignore}, RuleCase{"\\\xE9x", "\xE9x", false, Ignore},
        RuleCase{"caf??", "caf\xE9\x80", false, Ignore},
        RuleCase{"caf?", "caf\xE9\x80", false, None},
        RuleCase{"*\x80", "caf\xE9\x80", false, Ignore},
        RuleCase{"[\xE9]x", "\xE9x", false, Ignore}, RuleCase{"[\xE9]x", "\xE8x", false, None},
        RuleCase{"[!\xE9]x", "\xE8x", false, Ignore}, RuleCase{"[!\xE9]x", "\xE9x", false, None},
        RuleCase{"[\xE0-\xEF]x", "\xE9x", false, Ignore},
        RuleCase{"[\xE0-\xEF]x", "\xF0x", false, None},
        RuleCase{"[\xE0-\xEF]x", "\xC3\xA9x", false, None},
        // A range with such a byte at one end is one of bytes, from the last byte of its first
        // character to the first byte of its last: ASCII characters and lone bytes only.
        RuleCase{"[a-\xE9]x", "\x80x", false, Ignore},
        RuleCase{"[a-\xE9]x", "\x7Fx", false, Ignore},
        RuleCase{"[a-\xE9]x", "\xE4\xB8\xADx", false, None},
        RuleCase{"[\xC3\xA9-\xFF]x", "\xC2x", false, Ignore},
        RuleCase{"[\x80-\xC3\xA9]x", "\xC3x", false, Ignore},
        RuleCase{"[\x80-\xC3\xA9]x", "\xC4x", false, None}));

TEST(IgnoreRules, EmptyTextHasNoRules) {
  EXPECT_TRUE(IgnoreRules::parse("").empty());
  EXPECT_TRUE(IgnoreRules::parse("# only\n\n").empty());
  EXPECT_EQ(IgnoreRules::parse("a\nb\n[bad\n").size(), 2u);
}

}  // namespace
