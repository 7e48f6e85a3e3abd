#include "lookups/search/ignore_rules.hpp"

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
        // The last matching rule decides; "!" re-admits.
        RuleCase{"*.log\n!keep.log", "keep.log", false, Whitelist},
        RuleCase{"!keep.log\n*.log", "keep.log", false, Ignore},
        RuleCase{"*.log\n!keep.log", "other.log", false, Ignore},
        // Comments, blanks, escapes and trailing white space.
        RuleCase{"# comment\n\n   \n", "# comment", false, None},
        RuleCase{"\\#name", "#name", false, Ignore}, RuleCase{"\\!name", "!name", false, Ignore},
        RuleCase{"name   \t", "name", false, Ignore}, RuleCase{"name\\ ", "name ", false, Ignore},
        RuleCase{"name\\ ", "name", false, None}, RuleCase{"a\\*b", "a*b", false, Ignore},
        RuleCase{"a\\*b", "axb", false, None}, RuleCase{"name\r\nother", "name", false, Ignore},
        RuleCase{"\xEF\xBB\xBFname", "name", false, Ignore},
        RuleCase{"name\xE3\x80\x80", "name", false, Ignore},  // ideographic space trimmed
        // Malformed lines are left out; the others stay in force.
        RuleCase{"[abc\nkeep", "keep", false, Ignore}, RuleCase{"[abc", "[abc", false, None},
        RuleCase{"[z-a]", "z", false, None}, RuleCase{"trailing\\", "trailing", false, None},
        RuleCase{"bad\xFF\nkeep", "keep", false, Ignore},
        RuleCase{"bad\xFF", "bad\xFF", false, None},
        // Paths that are not UTF-8 are matched byte for byte.
        RuleCase{"*.bin", "x\xFF.bin", false, Ignore},
        RuleCase{"?.bin", "\xFF.bin", false, Ignore}));

TEST(IgnoreRules, EmptyTextHasNoRules) {
  EXPECT_TRUE(IgnoreRules::parse("").empty());
  EXPECT_TRUE(IgnoreRules::parse("# only\n\n").empty());
  EXPECT_EQ(IgnoreRules::parse("a\nb\n[bad\n").size(), 2u);
}

}  // namespace
