// Choosing example tests: the five steps in order, their bounds, and the configured fallback.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/reader.hpp"
#include "lookups/test_examples/find_examples.hpp"
#include "lookups/test_examples/lookup_config.hpp"
#include "temp_tree.hpp"

namespace vyr::lookups {
namespace {

using Paths = std::vector<std::string>;

const std::string kTooLong(512000, 'x');

// A project in a temporary folder whose files' contents are remembered, so that every found
// example can be checked against the file it names.
class Project {
 public:
  void write(const std::string& path, const std::string& content, std::int64_t seconds) {
    tree.write(path, content, seconds);
    contents_[path] = content;
  }

  Paths find(std::string_view method_name, std::optional<std::string_view> class_name,
             std::string_view file_path = "app/service.py",
             const ExampleLookupConfig& config = {}) const {
    const auto examples =
        find_test_examples(config, tree.root(), file_path, method_name, class_name);
    EXPECT_TRUE(examples.has_value());
    Paths paths;
    for (const TestExample& example : examples.value_or(std::vector<TestExample>{})) {
      const auto file = contents_.find(example.path);
      EXPECT_TRUE(file != contents_.end() && file->second == example.content) << example.path;
      paths.push_back(example.path);
    }
    return paths;
  }

  vyr::test_support::TempTree tree;

 private:
  std::map<std::string, std::string> contents_;
};

TEST(FindTestExamples, TriesTheStepsInOrderAndTheFirstWithAnExampleWins) {
  Project project;
  project.write("tests/test_method.py", "calls do_work()", 10);
  project.write("tests/test_class.py", "uses Worker", 20);
  project.write("tests/app/test_app.py", "about the app", 30);
  project.write("tests/other/test_other.py", "other things", 40);
  project.write("tests/test_newest.py", "newest of all", 50);
  // Step 1 with exactly one match gives it alone, without looking at the class.
  EXPECT_EQ(project.find("do_work", "Worker"), Paths{"tests/test_method.py"});
  EXPECT_EQ(project.find("missing", "Worker"), Paths{"tests/test_class.py"});
  EXPECT_EQ(project.find("missing", std::nullopt), Paths{"tests/app/test_app.py"});
  EXPECT_EQ(project.find("missing", std::nullopt, "lib/mod.py"),
            (Paths{"tests/other/test_other.py", "tests/app/test_app.py"}));
  // An empty class name is present and found in every usable file.
  EXPECT_EQ(project.find("missing", "", "lib/mod.py"),
            (Paths{"tests/test_newest.py", "tests/other/test_other.py"}));
}

TEST(FindTestExamples, MethodMatchesAreTheTwoNewestUsableOnes) {
  Project project;
  project.write("tests/a_test.py", "run()", 10);
  project.write("tests/b_test.py", "run()", 30);
  project.write("tests/sub/c_test.py", "run()", 20);
  project.write("tests/d_test.py", "walk()", 40);
  project.write("tests/e_test.py", kTooLong.substr(0, 511995) + "run()", 50);
  project.write("tests/f_test.py", "run() \xff", 60);  // not UTF-8
  project.tree.make_directory("tests/run.py");         // a candidate that cannot be read
  project.tree.set_time("tests/run.py", 70);
  EXPECT_EQ(project.find("run", std::nullopt), (Paths{"tests/b_test.py", "tests/sub/c_test.py"}));
  // An empty method name is in every text.
  EXPECT_EQ(project.find("", std::nullopt), (Paths{"tests/d_test.py", "tests/b_test.py"}));
}

TEST(FindTestExamples, ClassMatchesPutTheClassesOwnTestFileFirst) {
  const struct {
    std::string older;
    std::string newer;
    Paths expected;
  } cases[] = {
      {"tests/unit/userservice_test.py",
       "tests/test_api.py",
       {"tests/unit/userservice_test.py", "tests/test_api.py"}},
      {"tests/unit/UserService_test.py",
       "tests/test_api.py",
       {"tests/test_api.py", "tests/unit/UserService_test.py"}},
  };
  for (const auto& [older, newer, expected] : cases) {
    Project project;
    project.write(older, "UserService()", 10);
    project.write(newer, "from app import UserService", 20);
    project.write("tests/test_unrelated.py", "nothing", 30);
    EXPECT_EQ(project.find("save", "UserService"), expected) << older;
  }
}

TEST(FindTestExamples, ModulePathReadsOnlyTheTwoNewestFilesOfItsDirectories) {
  Project project;
  project.write("tests/models/test_old.py", "usable but old", 10);
  project.write("tests/models/test_broken.py", "\xff\xfe", 30);
  project.tree.make_directory("tests/models/test_dir.py");
  project.tree.set_time("tests/models/test_dir.py", 40);
  project.write("tests/other/test_other.py", "from the next step", 20);
  // Step 3 finds nothing, so step 4 answers; it too reads only the newest two of "models".
  EXPECT_EQ(project.find("save", std::nullopt, "app/models/user.py"),
            Paths{"tests/other/test_other.py"});
}

TEST(FindTestExamples, ModulePathNamesAreNotDeduplicated) {
  Project project;
  project.write("tests/pkg/test_new.py", "newest", 20);
  project.write("tests/pkg/test_old.py", "older", 10);
  EXPECT_EQ(project.find("save", std::nullopt, "pkg/pkg.py"),
            (Paths{"tests/pkg/test_new.py", "tests/pkg/test_new.py"}));
}

TEST(FindTestExamples, SubdirectoriesGiveTheirTwoNewestEachThenTheNewestOverall) {
  Project project;
  project.write("tests/a/test_10.py", "a", 10);
  project.write("tests/a/test_20.py", "a", 20);
  project.write("tests/a/deep/test_30.py", "a", 30);
  project.write("tests/b/test_5.py", "b", 5);
  project.write("tests/b/test_40.py", "", 40);  // read, not usable
  project.write("tests/test_top.py", "directly in tests", 100);
  project.tree.link("a", "tests/link_to_a");  // a link is no subdirectory
  EXPECT_EQ(project.find("save", std::nullopt, "x.py"),
            (Paths{"tests/a/deep/test_30.py", "tests/a/test_20.py"}));
}

TEST(FindTestExamples, SubdirectoriesReadOnlySixFiles) {
  // Six unusable files, the two newest of three subdirectories, and one usable file in a
  // fourth. Step 4 reads the six newest of the seven; step 5 only the three newest.
  const struct {
    std::int64_t usable_time;
    Paths expected;
  } cases[] = {
      {91, {"tests/d/test_usable.py"}},  // the sixth read
      {10, {}},                          // it would be the seventh
  };
  for (const auto& [usable_time, expected] : cases) {
    Project project;
    std::int64_t seconds = 100;
    for (const char* directory : {"a", "b", "c"}) {
      project.write(std::string("tests/") + directory + "/test_1.py", "", seconds);
      project.write(std::string("tests/") + directory + "/test_2.py", " ", seconds - 2);
      seconds -= 4;
    }
    project.write("tests/d/test_usable.py", "usable", usable_time);
    EXPECT_EQ(project.find("save", std::nullopt, "x.py"), expected) << usable_time;
  }
}

TEST(FindTestExamples, TestDirectoryGivesTheUsableAmongItsThreeNewest) {
  Project project;
  for (int i = 1; i <= 5; ++i) {
    project.write("tests/test_" + std::to_string(i) + ".py", "case " + std::to_string(i), i);
  }
  project.write("tests/test_6.py", " \n", 6);
  EXPECT_EQ(project.find("save", std::nullopt, "x.py"),
            (Paths{"tests/test_5.py", "tests/test_4.py"}));
}

TEST(FindTestExamples, ConfiguredExamplesWhenNoStepFindsAny) {
  Project project;
  project.write("tests/empty.py", "", 1);
  project.write("tests/blank.py", "\t \n", 2);
  project.write("tests/unit/huge.py", kTooLong, 3);
  project.write("tests/x.py", kTooLong, 4);
  project.write("examples/good.py", "def test_good(): pass", 5);
  project.write("examples/other.py", "def test_other(): pass", 6);
  project.write("examples/blank.py", "  ", 7);
  project.write("examples/binary.py", "\xff", 8);
  project.write("examples/large.py", std::string(512001, 'x'), 9);
  project.tree.make_directory("examples/dir.py");
  const std::string absolute = project.tree.path("examples/other.py");
  ExampleLookupConfig config;
  config.test_examples = {
      {"second", "examples/other.py"},        {"missing", "examples/missing.py"},
      {"blank", "examples/blank.py"},         {"binary", "examples/binary.py"},
      {"large", "examples/large.py"},         {"dir", "examples/dir.py"},
      {"first", "tests/../examples/good.py"}, {"absolute", absolute},
  };
  const auto examples =
      find_test_examples(config, project.tree.root(), "x.py", "", std::string_view("Cls"));
  ASSERT_TRUE(examples);
  EXPECT_EQ(*examples, (std::vector<TestExample>{
                           {"second", "examples/other.py", "def test_other(): pass"},
                           {"first", "tests/../examples/good.py", "def test_good(): pass"},
                           {"absolute", absolute, "def test_other(): pass"},
                       }));
}

TEST(FindTestExamples, NoTestDirectoryIsTheOnlyError) {
  Project project;
  project.write("examples/good.py", "def test_good(): pass", 5);
  ExampleLookupConfig config;
  config.test_examples = {{"good", "examples/good.py"}};
  const auto examples = find_test_examples(config, project.tree.root(), "x.py", "m", std::nullopt);
  ASSERT_FALSE(examples);
  EXPECT_EQ(examples.error().message, "No test directory found");

  // A configured directory never fails, even when it does not exist.
  config.test_directory = project.tree.path("nowhere");
  EXPECT_EQ(project.find("m", std::nullopt, "x.py", config), Paths{"examples/good.py"});
}

TEST(ExampleLookupConfig, ReadsOnlyTheMembersOfTheRightTypes) {
  const struct {
    std::string json;
    std::optional<std::string> test_directory;
    std::vector<std::string> example_names;
  } cases[] = {
      {R"({"test_directory": "t", "test_examples": [{"name": "a", "path": "p"}]})", "t", {"a"}},
      {R"({"test_directory": 5, "test_examples": {"name": "a", "path": "p"}})", {}, {}},
      {R"({"test_directory": null, "test_examples": null})", {}, {}},
      {R"(["test_directory", "t"])", {}, {}},
      {R"("t")", {}, {}},
      {R"({"test_examples": [1, {"name": "a"}, {"name": "b", "path": 2}, {"path": "p"},
           {"name": "c", "path": "q", "extra": true}, {"name": "d", "path": "r"}]})",
       {},
       {"c", "d"}},
  };
  for (const auto& [json_text, test_directory, example_names] : cases) {
    const auto value = json::parse(json_text);
    ASSERT_TRUE(value) << json_text;
    const ExampleLookupConfig config = example_lookup_config_from_json(*value);
    EXPECT_EQ(config.test_directory, test_directory) << json_text;
    std::vector<std::string> names;
    for (const auto& example : config.test_examples) names.push_back(example.name);
    EXPECT_EQ(names, example_names) << json_text;
  }
}

}  // namespace
}  // namespace vyr::lookups
