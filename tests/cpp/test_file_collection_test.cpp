// The lower layer of the example-test finder: test directory, walk, content rule, records.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lookups/test_examples/collect.hpp"
#include "lookups/test_examples/content_rules.hpp"
#include "lookups/test_examples/file_system.hpp"
#include "lookups/test_examples/make_example.hpp"
#include "lookups/test_examples/module_path.hpp"
#include "lookups/test_examples/test_directory.hpp"
#include "temp_tree.hpp"

namespace vyr::lookups {
namespace {

using test_support::TempTree;

std::vector<std::string> relative_paths(const std::vector<TestCandidate>& candidates,
                                        const std::string& root) {
  std::vector<std::string> paths;
  for (const TestCandidate& candidate : candidates) {
    paths.push_back(candidate.path.substr(root.size() + 1));
  }
  return paths;
}

std::vector<std::string> sorted(std::vector<std::string> paths) {
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(FindTestDirectory, ConfiguredDirectoryIsTakenAsItIsEvenWhenMissing) {
  TempTree tree;
  tree.make_directory("tests");
  const ExampleLookupConfig config{"no/such/dir", {}};
  EXPECT_EQ(find_test_directory(config, tree.root()), "no/such/dir");
}

TEST(FindTestDirectory, TriesTestsThenTestThenSpecAsDirectories) {
  TempTree tree;
  tree.write("tests", "a regular file is passed over");
  tree.make_directory("spec");
  tree.make_directory("real_test");
  tree.link("real_test", "test");  // a link to a directory counts as one
  EXPECT_EQ(find_test_directory({}, tree.root()), tree.path("test"));
}

TEST(FindTestDirectory, FailsWithoutAnyCandidate) {
  TempTree tree;
  tree.make_directory("tests_not");
  const auto found = find_test_directory({}, tree.root());
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().message, "No test directory found");
}

TEST(CollectTestFiles, KeepsExactlyPyExtensionsDownToLevelThree) {
  TempTree tree;
  tree.write("t/level1.py", "x");
  tree.write("t/one/level2.py", "x");
  tree.write("t/one/two/level3.py", "x");
  tree.write("t/one/two/three/level4.py", "x");
  tree.write("t/a.PY", "x");
  tree.write("t/.py", "x");
  tree.write("t/py", "x");
  tree.write("t/a.b.py", "x");
  tree.write("t/.hidden.py", "x");
  tree.write("t/notes.pyc", "x");
  tree.make_directory("t/fixtures.py");  // collected whatever its type; its read fails later
  tree.write("t/\xff.py", "x");          // a name that is not UTF-8 still has extension py
  tree.write("t/a.\xff", "x");
  EXPECT_EQ(sorted(relative_paths(collect_test_files(tree.path("t")), tree.root())),
            sorted({"t/level1.py", "t/one/level2.py", "t/one/two/level3.py", "t/a.b.py",
                    "t/.hidden.py", "t/fixtures.py", "t/\xff.py"}));
}

TEST(CollectTestFiles, WalksDepthFirstInListingOrder) {
  TempTree tree;
  for (const char* name : {"a", "b", "c", "d"}) {
    tree.write(std::string("t/") + name + ".py", "x");
    tree.write(std::string("t/") + name + "/inner.py", "x");
    tree.write(std::string("t/") + name + "/deeper/x.py", "x");
  }
  // The listing's own order, read through another interface; each directory's files come
  // right after it.
  std::vector<std::string> expected;
  for (const auto& entry : std::filesystem::directory_iterator(tree.path("t"))) {
    const std::string name = entry.path().filename().string();
    expected.push_back("t/" + name);
    if (entry.is_directory()) {
      for (const auto& inner : std::filesystem::directory_iterator(entry.path())) {
        const std::string inner_name = inner.path().filename().string();
        if (inner.is_directory()) {
          expected.push_back("t/" + name + "/" + inner_name + "/x.py");
        } else {
          expected.push_back("t/" + name + "/" + inner_name);
        }
      }
    }
  }
  std::erase_if(expected, [](const std::string& path) { return !path.ends_with(".py"); });
  EXPECT_EQ(relative_paths(collect_test_files(tree.path("t")), tree.root()), expected);
}

TEST(CollectTestFiles, FollowsOnlyTheStartingLink) {
  TempTree tree;
  tree.write("elsewhere/inside.py", "x");
  tree.write("target.py", std::string(300, 'x'), 777);
  tree.make_directory("t");
  tree.link("../elsewhere", "t/linked_dir");
  tree.link("../target.py", "t/linked.py");
  tree.link("../missing.py", "t/dangling.py");
  tree.link("t", "start");

  const auto candidates = collect_test_files(tree.path("start"));
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0].path, tree.path("start/linked.py"));
  EXPECT_EQ(candidates[0].modified, (FileTime{777, 0}));  // the target's time
}

TEST(CollectTestFiles, SizeBoundAndTimesFromMetadata) {
  TempTree tree;
  tree.write("t/exact.py", std::string(512000, 'x'), 50);
  tree.write("t/over.py", std::string(512001, 'x'), 60);
  tree.set_time("t/exact.py", 1'700'000'000, 123'456'789);
  const auto candidates = collect_test_files(tree.path("t"));
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0].path, tree.path("t/exact.py"));
  EXPECT_EQ(candidates[0].modified, (FileTime{1'700'000'000, 123'456'789}));
}

TEST(CollectTestFiles, StartingPointItselfAndMissingDirectories) {
  TempTree tree;
  tree.write("single.py", "x", 5);
  EXPECT_EQ(relative_paths(collect_test_files(tree.path("single.py")), tree.root()),
            std::vector<std::string>{"single.py"});
  EXPECT_TRUE(collect_test_files(tree.path("missing")).empty());
  EXPECT_TRUE(collect_test_files(tree.path("single.py/below")).empty());
  EXPECT_TRUE(collect_test_files(std::string("t\0x", 3)).empty());
}

TEST(FileTime, NanosecondsOutOfRangeGiveTheEpoch) {
  EXPECT_EQ(file_time_from({12, 999'999'999}), (FileTime{12, 999'999'999}));
  EXPECT_EQ(file_time_from({-5, 10}), (FileTime{-5, 10}));
  EXPECT_EQ(file_time_from({12, 1'000'000'000}), FileTime{});
  EXPECT_EQ(file_time_from({12, -1}), FileTime{});
}

TEST(UsableTestContent, NeedsANonWhiteSpaceCharacterBelowTheSizeBound) {
  const struct {
    std::string text;
    bool usable;
  } cases[] = {
      {"", false},
      {" \t\r\n\v\f", false},
      {"\xC2\x85\xC2\xA0\xE1\x9A\x80\xE2\x80\x8A\xE2\x80\xA8\xE2\x80\xAF\xE3\x80\x80", false},
      {"\xE2\x80\x8B", true},  // zero width space has no White_Space property
      {"  x  ", true},
      {std::string(511998, ' ') + "x", true},
      {std::string(511999, ' ') + "x", false},
      {std::string(512001, 'x'), false},
  };
  for (const auto& [text, usable] : cases) {
    EXPECT_EQ(is_usable_test_content(text), usable) << "text of " << text.size() << " bytes";
  }
}

TEST(PreferredTestFileName, UsesTheFullUnicodeLowerCase) {
  const struct {
    std::string class_name;
    std::string file_name;
  } cases[] = {
      {"UserService", "userservice_test.py"},
      {"", "_test.py"},
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82_test.py"},  // final
      {"\xCE\xA3", "\xCF\x83_test.py"},  // a lone capital sigma ends no word
      {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1_test.py"},
      {"\xC4\xB0", "i\xCC\x87_test.py"},  // capital I with dot grows a combining dot
  };
  for (const auto& [class_name, file_name] : cases) {
    EXPECT_EQ(preferred_test_file_name(class_name), file_name) << class_name;
  }
}

TEST(MakeTestExample, PathBelowTheRootComponentByComponent) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    std::string path;
    std::string root;
    std::string name;
    std::string relative;
  } cases[] = {
      {"/p/tests/a.py", "/p", "a.py", "tests/a.py"},
      {"/p//tests/a.py", "/p/", "a.py", "tests/a.py"},
      {"./tests/a.py", ".", "a.py", "tests/a.py"},
      {"/p/./tests/a.py", "/p", "a.py", "tests/a.py"},
      {"/pp/tests/a.py", "/p", "a.py", "/pp/tests/a.py"},  // not a component prefix
      {"/other/a.py", "/p", "a.py", "/other/a.py"},
      {"tests/a.py", "", "a.py", "tests/a.py"},
      {"/p/tests/caf\xE9.py", "/p", "unknown", "tests/caf" + fffd + ".py"},
      {"/p/t\xE9/a.py", "/p", "a.py", "t" + fffd + "/a.py"},
      {"/p/..", "/p", "unknown", ".."},
  };
  for (const auto& [path, root, name, relative] : cases) {
    const TestExample example = make_test_example(path, "text", root);
    EXPECT_EQ(example, (TestExample{name, relative, "text"})) << path << " below " << root;
  }
}

TEST(ModulePathNames, EnclosingDirectoriesInnermostFirstThenTheStem) {
  using Names = std::vector<std::string>;
  const struct {
    std::string file_path;
    Names names;
  } cases[] = {
      {"src/app/services/user.py", {"services", "app", "src", "user"}},
      {"/home/u/proj/mod.py", {"proj", "u", "home", "mod"}},
      {"user.py", {"user"}},
      {"./pkg/../lib//x.tar.gz", {"lib", "pkg", "x.tar"}},
      {"dir/.hidden", {"dir", ".hidden"}},
      {"d\xff/ok/f\xff.py", {"ok"}},
      {"", {}},
  };
  for (const auto& [file_path, names] : cases) {
    EXPECT_EQ(module_path_names(file_path), names) << file_path;
  }
}

}  // namespace
}  // namespace vyr::lookups
