#include "lookups/fastapi/app_path.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "common/join_path.hpp"

namespace vyr::lookups {
namespace {

namespace fs = std::filesystem;

struct SplitCase {
  std::string app_path;
  std::string module_part;
  std::optional<std::string> attribute;
};

TEST(FastapiAppPath, SplitsAtTheFirstColonAndDropsFromTheSecond) {
  const SplitCase cases[] = {
      {"main.py", "main.py", std::nullopt},
      {"main.py:app", "main.py", "app"},
      {"main.py:", "main.py", ""},
      {"main.py:api:extra", "main.py", "api"},
      {"main.py::api", "main.py", ""},
      {":app", "", "app"},
      {"", "", std::nullopt},
      {"src/api/main.py:application", "src/api/main.py", "application"},
  };
  for (const auto& [app_path, module_part, attribute] : cases) {
    const AppPath parts = split_app_path(app_path);
    EXPECT_EQ(parts.module_part, module_part) << app_path;
    EXPECT_EQ(parts.attribute, attribute) << app_path;
  }
}

TEST(FastapiAppPath, ModuleNameStripsEveryTrailingPySuffixThenTurnsSeparatorsIntoDots) {
  const std::pair<std::string, std::string> cases[] = {
      {"main.py", "main"},
      {"app.py.py", "app"},
      {".py", ""},
      {"src/api/main.py", "src.api.main"},
      {"src\\api\\main.py", "src.api.main"},
      {"pkg.main", "pkg.main"},
      {"main.pyc", "main.pyc"},
      {"./main.py", "..main"},
      {"/abs/main.py", ".abs.main"},
      {"api/", "api."},
  };
  for (const auto& [module_part, name] : cases) {
    EXPECT_EQ(module_name_of(module_part), name) << module_part;
  }
}

TEST(FastapiAppPath, JoinsAsPathsJoin) {
  EXPECT_EQ(join_path("/project", "api/main.py"), "/project/api/main.py");
  EXPECT_EQ(join_path("/project", "/elsewhere/main.py"), "/elsewhere/main.py");
  EXPECT_EQ(join_path("/project", ""), "/project/");
  EXPECT_EQ(join_path("/", "main.py"), "/main.py");
}

class FastapiPathExists : public testing::Test {
 protected:
  void SetUp() override {
    directory_ = fs::temp_directory_path() / ("fastapi_app_path_" + std::to_string(::getpid()));
    fs::create_directories(directory_);
    std::ofstream(directory_ / "main.py") << "app = None\n";
    fs::create_symlink(directory_ / "main.py", directory_ / "linked.py");
    fs::create_symlink(directory_ / "gone.py", directory_ / "dangling.py");
  }
  void TearDown() override { fs::remove_all(directory_); }

  std::string path(const std::string& name) const { return (directory_ / name).string(); }

  fs::path directory_;
};

TEST_F(FastapiPathExists, FollowsLinksAndAcceptsDirectories) {
  EXPECT_TRUE(path_exists(path("main.py")));
  EXPECT_TRUE(path_exists(path("linked.py")));
  EXPECT_TRUE(path_exists(directory_.string()));
  EXPECT_FALSE(path_exists(path("dangling.py")));
  EXPECT_FALSE(path_exists(path("main")));
}

TEST_F(FastapiPathExists, NulInThePathNamesNothing) {
  // Cut at the NUL, the path would name main.py.
  EXPECT_FALSE(path_exists(path("main.py") + std::string("\0x", 2)));
}

}  // namespace
}  // namespace vyr::lookups
