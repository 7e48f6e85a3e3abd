#include "lookups/search/walker.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lookups/search/text_file.hpp"
#include "search_test_tree.hpp"

namespace {

using vyr::search::build_search_walker;
using vyr::search::EntryType;
using vyr::search::GitEnvironment;
using vyr::search::read_regular_file;
using vyr::search::WalkEntry;

struct Walked {
  std::string path;
  EntryType type;
  std::size_t depth;
};

// No global excludes unless a test names a home.
GitEnvironment no_home() {
  return GitEnvironment{std::nullopt, std::nullopt};
}

std::vector<Walked> walk(const std::string& root, const GitEnvironment& environment = no_home()) {
  std::vector<Walked> walked;
  build_search_walker(root, environment).walk([&](const WalkEntry& entry) {
    walked.push_back({std::string(entry.path), entry.type, entry.depth});
  });
  return walked;
}

// The walked paths below `tree`, relative to it, in a set.
std::set<std::string> relative_paths(const TestTree& tree, const std::string& root,
                                     const GitEnvironment& environment = no_home()) {
  std::set<std::string> paths;
  for (const Walked& entry : walk(root, environment)) {
    if (entry.depth > 0) paths.insert(entry.path.substr(tree.root().size() + 1));
  }
  return paths;
}

TEST(SearchWalker, DepthFirstWithSiblingsInListingOrder) {
  TestTree tree;
  for (const char* file : {"b/x", "b/c/y", "b/c/z", "a", "d/e/f/g", ".hidden/h", ".git/HEAD"}) {
    tree.file(file, "text");
  }
  const std::vector<Walked> walked = walk(tree.root());
  ASSERT_FALSE(walked.empty());
  EXPECT_EQ(walked[0].path, tree.root());
  EXPECT_EQ(walked[0].depth, 0u);

  // Each directory's entries come in the order the system lists them, each followed by
  // everything below it.
  std::vector<std::string> expected;
  const auto list = [&](auto&& self, const std::filesystem::path& directory) -> void {
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      expected.push_back(entry.path().string());
      if (entry.is_directory()) self(self, entry.path());
    }
  };
  list(list, tree.root());
  std::vector<std::string> paths;
  for (std::size_t i = 1; i < walked.size(); ++i) paths.push_back(walked[i].path);
  EXPECT_EQ(paths, expected);
  EXPECT_TRUE(std::count(paths.begin(), paths.end(), tree.path(".git/HEAD")));
  EXPECT_TRUE(std::count(paths.begin(), paths.end(), tree.path(".hidden/h")));
}

TEST(SearchWalker, JoinsNamesToTheRootTextAsGiven) {
  TestTree tree;
  tree.file("sub/a.py");
  const auto paths_from = [&](const std::string& root) {
    std::vector<std::string> paths;
    for (const Walked& entry : walk(root)) paths.push_back(entry.path);
    return paths;
  };
  EXPECT_EQ(paths_from(tree.path("sub")),
            (std::vector<std::string>{tree.path("sub"), tree.path("sub/a.py")}));
  EXPECT_EQ(paths_from(tree.path("sub/")),
            (std::vector<std::string>{tree.path("sub/"), tree.path("sub/a.py")}));
  EXPECT_EQ(paths_from(tree.path("sub/a.py")), (std::vector<std::string>{tree.path("sub/a.py")}));
  EXPECT_TRUE(paths_from(tree.path("missing")).empty());
  EXPECT_TRUE(paths_from("-").empty());
}

struct IgnoreCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // path, content
  std::string root;                                        // relative to the tree
  std::set<std::string> absent;                            // relative to the tree
  std::set<std::string> present;
};

void PrintTo(const IgnoreCase& ignore_case, std::ostream* out) {
  *out << ignore_case.name;
}

class WalkerIgnores : public testing::TestWithParam<IgnoreCase> {};

TEST_P(WalkerIgnores, LeavesOutWhatTheRulesExclude) {
  const IgnoreCase& ignore_case = GetParam();
  TestTree tree;
  for (const auto& [path, content] : ignore_case.files) {
    if (path.ends_with('/')) {
      tree.directory(path);
    } else {
      tree.file(path, content);
    }
  }
  const std::set<std::string> walked = relative_paths(tree, tree.path(ignore_case.root));
  for (const std::string& path : ignore_case.absent) EXPECT_FALSE(walked.count(path)) << path;
  for (const std::string& path : ignore_case.present) EXPECT_TRUE(walked.count(path)) << path;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WalkerIgnores,
    testing::Values(
        IgnoreCase{"GitignoreOutsideARepositoryIsNotRead",
                   {{".gitignore", "build/\n"}, {"build/out.py", ""}},
                   "",
                   {},
                   {"build", "build/out.py"}},
        IgnoreCase{"GitignoreInsideARepository",
                   {{".git/", ""}, {".gitignore", "build/\n"}, {"build/out.py", ""}},
                   "",
                   {"build", "build/out.py"},
                   {".gitignore", ".git"}},
        IgnoreCase{"JjMakesARepositoryToo",
                   {{".jj/", ""}, {".gitignore", "*.log\n"}, {"a.log", ""}},
                   "",
                   {"a.log"},
                   {".gitignore"}},
        IgnoreCase{"DotIgnoreAppliesEverywhere",
                   {{".ignore", "build/\n"}, {"build/out.py", ""}, {"sub/build/x", ""}},
                   "",
                   {"build", "build/out.py", "sub/build", "sub/build/x"},
                   {".ignore", "sub"}},
        IgnoreCase{"NegationReadmits",
                   {{".ignore", "*.log\n!keep.log\n"}, {"a.log", ""}, {"keep.log", ""}},
                   "",
                   {"a.log"},
                   {"keep.log"}},
        IgnoreCase{"NearestFileWithAMatchingRuleDecides",
                   {{".ignore", "*.txt\n"},
                    {"sub/.ignore", "!a.txt\n"},
                    {"a.txt", ""},
                    {"sub/a.txt", ""},
                    {"sub/b.txt", ""}},
                   "",
                   {"a.txt", "sub/b.txt"},
                   {"sub/a.txt"}},
        IgnoreCase{"DotIgnoreOverGitignore",
                   {{".git/", ""},
                    {".gitignore", "*.txt\n"},
                    {".ignore", "!a.txt\n"},
                    {"a.txt", ""},
                    {"b.txt", ""}},
                   "",
                   {"b.txt"},
                   {"a.txt"}},
        IgnoreCase{"GitignoreOverInfoExclude",
                   {{".git/info/exclude", "*.txt\n"},
                    {".gitignore", "!a.txt\n"},
                    {"a.txt", ""},
                    {"b.txt", ""}},
                   "",
                   {"b.txt"},
                   {"a.txt", ".git/info/exclude"}},
        IgnoreCase{"RulesAreRelativeToTheirFile",
                   {{"sub/.ignore", "/x\n"}, {"sub/x", ""}, {"sub/y/x", ""}, {"x", ""}},
                   "",
                   {"sub/x"},
                   {"sub/y/x", "x"}},
        IgnoreCase{"ParentDirectoriesIgnoreFilesApply",
                   {{".ignore", "*.txt\nsub/skip\n"},
                    {"sub/a.txt", ""},
                    {"sub/skip", ""},
                    {"sub/a.py", ""}},
                   "sub",
                   {"sub/a.txt", "sub/skip"},
                   {"sub/a.py"}},
        IgnoreCase{"ParentGitignoreInsideTheRepository",
                   {{".git/", ""}, {".gitignore", "*.md\n"}, {"sub/a.md", ""}, {"sub/a.py", ""}},
                   "sub",
                   {"sub/a.md"},
                   {"sub/a.py"}},
        IgnoreCase{"NoGitignoreAboveTheRepositoryRoot",
                   {{".git/", ""},
                    {".gitignore", "*.txt\n"},
                    {"inner/.git/", ""},
                    {"inner/a.txt", ""},
                    {"b.txt", ""}},
                   "",
                   {"b.txt"},
                   {"inner/a.txt"}},
        IgnoreCase{"TheRootItselfIsNeverIgnored",
                   {{".ignore", "build\n"}, {"build/a.py", ""}},
                   "build",
                   {},
                   {"build/a.py"}},
        IgnoreCase{"UnreadableIgnoreFilesAreSkipped",
                   {{".ignore/", ""},
                    {"sub/.gitignore/", ""},
                    {".git/", ""},
                    {"a.py", ""},
                    {"sub/b.py", ""},
                    {"sub/.ignore", "[bad\nc.py\n"},
                    {"sub/c.py", ""}},
                   "",
                   {"sub/c.py"},
                   {"a.py", "sub/b.py"}}),
    [](const testing::TestParamInfo<IgnoreCase>& info) { return std::string(info.param.name); });

TEST(SearchWalker, GlobalExcludesApplyInsideRepositoriesOnly) {
  TestTree tree;
  tree.file("home/.gitconfig", "[user]\n\tname = x\n[core]\n\texcludesFile = \"~/global\"\n");
  tree.file("home/global", "*.bak\n");
  tree.file("repo/.git/HEAD", "ref");
  tree.file("repo/a.bak");
  tree.file("repo/keep/.gitignore", "!b.bak\n");
  tree.file("repo/keep/b.bak");
  tree.file("plain/a.bak");
  // "~" is replaced by the home directory, the quotes dropped.
  const GitEnvironment environment{tree.path("home"), std::nullopt};
  const auto repo = relative_paths(tree, tree.path("repo"), environment);
  EXPECT_FALSE(repo.count("repo/a.bak"));
  EXPECT_TRUE(repo.count("repo/keep/b.bak"));  // a .gitignore decides before it
  EXPECT_TRUE(relative_paths(tree, tree.path("plain"), environment).count("plain/a.bak"));
}

TEST(SearchWalker, GlobalExcludesDefaultToGitIgnoreInTheConfigurationDirectory) {
  TestTree tree;
  tree.file("xdg/git/ignore", "*.tmp\n");
  tree.file("home/.config/git/ignore", "*.old\n");
  tree.file("repo/.git/HEAD", "ref");
  tree.file("repo/a.tmp");
  tree.file("repo/a.old");
  const auto with_xdg =
      relative_paths(tree, tree.path("repo"), GitEnvironment{tree.path("home"), tree.path("xdg")});
  EXPECT_FALSE(with_xdg.count("repo/a.tmp"));
  EXPECT_TRUE(with_xdg.count("repo/a.old"));
  const auto with_home =
      relative_paths(tree, tree.path("repo"), GitEnvironment{tree.path("home"), ""});
  EXPECT_TRUE(with_home.count("repo/a.tmp"));
  EXPECT_FALSE(with_home.count("repo/a.old"));
}

TEST(SearchWalker, LinksBelowTheRootAreNotFollowedButARootLinkIs) {
  TestTree tree;
  tree.file("real/dir/inside.py", "x");
  tree.file("real/file.py", "x");
  tree.directory("walk");
  tree.link("walk/dir_link", tree.path("real/dir"));
  tree.link("walk/file_link", tree.path("real/file.py"));
  tree.link("root_link", tree.path("real"));

  std::vector<Walked> walked = walk(tree.path("walk"));
  ASSERT_EQ(walked.size(), 3u);
  for (std::size_t i = 1; i < walked.size(); ++i) EXPECT_EQ(walked[i].type, EntryType::Link);

  walked = walk(tree.path("root_link"));
  EXPECT_EQ(walked[0].type, EntryType::Directory);
  EXPECT_EQ(walked.size(), 4u);  // the root, dir, dir/inside.py, file.py

  walked = walk(tree.path("walk/file_link"));
  ASSERT_EQ(walked.size(), 1u);
  EXPECT_EQ(walked[0].type, EntryType::File);
}

TEST(SearchWalker, DirectoriesThatCannotBeListedAreSkipped) {
  TestTree tree;
  tree.file("open/a.py", "x");
  tree.file("locked/b.py", "x");
  tree.file("z.py", "x");
  chmod(tree.path("locked").c_str(), 0);
  // Permissions bind only other users: as root, walk in a child that is not.
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    std::string listing;
    for (const std::string& path : relative_paths(tree, tree.root())) listing += path + "\n";
    _exit(write(channel[1], listing.data(), listing.size()) == static_cast<ssize_t>(listing.size())
              ? 0
              : 3);
  }
  close(channel[1]);
  std::string listing;
  char buffer[4096];
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
    listing.append(buffer, got);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(listing, "locked\nopen\nopen/a.py\nz.py\n");
}

// Lowers the soft limit on open files while it lives.
class OpenFileLimit {
 public:
  explicit OpenFileLimit(rlim_t soft) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = soft;
    lowered_ = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~OpenFileLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
  bool lowered() const { return lowered_; }

 private:
  rlimit saved_{};
  bool lowered_ = false;
};

class DeepWalk : public testing::TestWithParam<rlim_t> {};

// 400 nested directories, each holding a file that the system lists before or after the
// next directory: every one is walked and readable through the descriptor the walk gives,
// whether the walk has to close and reopen directories (a tight limit) or not.
TEST_P(DeepWalk, ReachesEveryLevelUnderTheOpenFileLimit) {
  constexpr int kDepth = 400;
  TestTree tree;
  std::map<std::string, std::string> expected;  // path below the root, file content
  std::string relative;
  for (int level = 1; level <= kDepth; ++level) {
    relative += relative.empty() ? "d" : "/d";
    expected[relative] = "";
    expected[relative + "/f"] = std::to_string(level);
    tree.file(relative + "/f", std::to_string(level));
  }
  expected[relative + "/deep.txt"] = "bottom";
  tree.file(relative + "/deep.txt", "bottom");

  std::map<std::string, std::string> walked;
  {
    const OpenFileLimit limit(GetParam());
    ASSERT_TRUE(limit.lowered());
    build_search_walker(tree.root(), no_home()).walk([&](const WalkEntry& entry) {
      if (entry.depth == 0) return;
      std::string text;
      if (entry.type == EntryType::File && !read_regular_file(entry.dir_fd, entry.name, text)) {
        text = "(unreadable)";
      }
      walked[std::string(entry.path.substr(tree.root().size() + 1))] = text;
    });
  }
  EXPECT_EQ(walked.size(), expected.size());
  EXPECT_TRUE(walked == expected);
  EXPECT_EQ(walked[relative + "/deep.txt"], "bottom");
}

INSTANTIATE_TEST_SUITE_P(OpenFileLimits, DeepWalk, testing::Values(256, 24));

}  // namespace
