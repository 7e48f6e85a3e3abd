#include "lookups/search/ignore/git_excludes.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using vyr::search::excludes_file_setting;

struct SettingCase {
  std::string config;
  std::optional<std::string> value;
};

// Values as `git config --type=path --get core.excludesfile` gives them.
TEST(ExcludesFileSetting, TakesTheFirstExcludesFileLineReadAsGitReadsValues) {
  const std::string home = "/home/u";
  const SettingCase cases[] = {
      {"[core]\n\texcludesfile = /etc/ignore\n", "/etc/ignore"},
      {"[core]\n  ExcludesFile=\"~/.ignore_global\"  \n", "/home/u/.ignore_global"},
      {"[core]\n\texcludesfile = first\n\texcludesfile = second\n", "first"},
      {"[core]\n\tautocrlf = true\n", std::nullopt},
      {"# excludesfile = commented\n", std::nullopt},
      {"excludesfile = caf\xE9\n", std::nullopt},  // not UTF-8
      {"", std::nullopt},
      // Quotes group, blanks inside count as one space each, comments end the value.
      {"[core]\n\texcludesfile = \"~/my ignore\"\n", "/home/u/my ignore"},
      {"[core]\n\texcludesfile = ~/my  ignore  # comment\n", "/home/u/my  ignore"},
      {"[core]\n\texcludesfile = a\tb\r\n", "a b"},
      {"[core]\n\texcludesfile = a\"#x\"b#c\n", "a#xb"},
      {"[core]\n\tExcludesFile=\" ~/x \"\n", " ~/x "},
      {"[core]\n\texcludesfile =\n", ""},
      // Escapes, and a backslash at the end of the line continuing it.
      {"[core]\n\texcludesfile = \"a\\\"b\" ; c\n", "a\"b"},
      {"[core]\n\texcludesfile = a\\\\b\\tc\n", "a\\b\tc"},
      {"[core]\n\texcludesfile = long\\\n  name\n", "long  name"},
      {"[core]\n\texcludesfile = \"~/ex\\bfile\"\n", "/home/u/ex\bfile"},
      // Git refuses these lines.
      {"[core]\n\texcludesfile = \"unterminated\n", std::nullopt},
      {"[core]\n\texcludesfile = bad\\q\n", std::nullopt},
      // "~" is the home directory only at the start.
      {"excludesfile = ~/a~b", "/home/u/a~b"},
      {"excludesfile = x/~/y", "x/~/y"},
      {"excludesfile = ~", "/home/u"},
      // Unlike git, another user's home ("~name/") is not looked up.
      {"excludesfile = ~user/ignore", "~user/ignore"},
  };
  for (const auto& [config, value] : cases) {
    EXPECT_EQ(excludes_file_setting(config, home), value) << config;
  }
  EXPECT_EQ(excludes_file_setting("excludesfile = ~/x", std::nullopt), "~/x");
}

}  // namespace
