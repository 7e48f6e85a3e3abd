#include "lookups/search/git_excludes.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using vyr::search::excludes_file_setting;

struct SettingCase {
  std::string config;
  std::optional<std::string> value;
};

TEST(ExcludesFileSetting, TakesTheFirstExcludesFileLine) {
  const std::string home = "/home/u";
  const SettingCase cases[] = {
      {"[core]\n\texcludesfile = /etc/ignore\n", "/etc/ignore"},
      {"[core]\n  ExcludesFile=\"~/.ignore_global\"  \n", "/home/u/.ignore_global"},
      {"excludesfile = ~/a~b", "/home/u/a/home/ub"},
      {"[core]\n\texcludesfile = first\n\texcludesfile = second\n", "first"},
      {"[core]\n\texcludesfile = two words\n", std::nullopt},  // one word only
      {"[core]\n\tautocrlf = true\n", std::nullopt},
      {"# excludesfile = commented\n", std::nullopt},
      {"excludesfile = caf\xE9\n", std::nullopt},  // not UTF-8
      {"", std::nullopt},
  };
  for (const auto& [config, value] : cases) {
    EXPECT_EQ(excludes_file_setting(config, home), value) << config;
  }
  EXPECT_EQ(excludes_file_setting("excludesfile = ~/x", std::nullopt), "~/x");
}

}  // namespace
