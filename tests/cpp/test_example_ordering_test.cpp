// Newest-first orders of the example-test finder, including orders that change mid-sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "lookups/test_examples/ordering.hpp"
#include "lookups/test_examples/stable_sort.hpp"
#include "temp_tree.hpp"

namespace vyr::lookups {
namespace {

using test_support::TempTree;

std::vector<std::string> paths_of(const std::vector<TestExample>& examples) {
  std::vector<std::string> paths;
  for (const TestExample& example : examples) paths.push_back(example.path);
  return paths;
}

std::vector<TestExample> examples_at(const std::vector<std::string>& paths) {
  std::vector<TestExample> examples;
  for (const std::string& path : paths) examples.push_back({path, path, "content of " + path});
  return examples;
}

TEST(StableSortBy, KeepsEqualElementsInOrder) {
  std::vector<std::pair<int, char>> items{{1, 'a'}, {3, 'b'}, {1, 'c'}, {2, 'd'},
                                          {3, 'e'}, {1, 'f'}, {2, 'g'}};
  stable_sort_by(items, [](const auto& x, const auto& y) { return x.first > y.first; });
  const std::vector<std::pair<int, char>> expected{{3, 'b'}, {3, 'e'}, {2, 'd'}, {2, 'g'},
                                                   {1, 'a'}, {1, 'c'}, {1, 'f'}};
  EXPECT_EQ(items, expected);
}

TEST(StableSortBy, EndsAndKeepsEveryElementWhateverTheComparatorSays) {
  for (const std::size_t size : {0u, 1u, 2u, 7u, 64u, 1000u}) {
    for (unsigned seed = 0; seed < 5; ++seed) {
      std::vector<int> items(size);
      std::iota(items.begin(), items.end(), 0);
      std::mt19937 random(seed);
      std::size_t comparisons = 0;
      stable_sort_by(items, [&](int, int) {
        ++comparisons;
        return random() % 2 == 0;  // answers that contradict each other
      });
      std::vector<int> sorted_items = items;
      std::sort(sorted_items.begin(), sorted_items.end());
      std::vector<int> original(size);
      std::iota(original.begin(), original.end(), 0);
      EXPECT_EQ(sorted_items, original) << "size " << size << " seed " << seed;
      const double bound = size < 2 ? 0 : size * std::ceil(std::log2(size));
      EXPECT_LE(comparisons, bound) << "size " << size << " seed " << seed;
    }
  }
}

TEST(SortNewestFirst, ReadsTheFilesTimesAndKeepsTiesInOrder) {
  TempTree tree;
  tree.write("tests/old.py", "x", 100);
  tree.write("tests/tie_a.py", "x", 200);
  tree.write("tests/new.py", "x", 300);
  tree.write("tests/tie_b.py", "x", 200);
  tree.write("tests/later_nanos.py", "x", 200);
  tree.set_time("tests/later_nanos.py", 200, 5);
  auto examples = examples_at({"tests/old.py", "tests/missing.py", "tests/tie_a.py", "tests/new.py",
                               "tests/tie_b.py", "tests/later_nanos.py"});
  sort_newest_first(examples, tree.root());
  EXPECT_EQ(paths_of(examples),
            (std::vector<std::string>{"tests/new.py", "tests/later_nanos.py", "tests/tie_a.py",
                                      "tests/tie_b.py", "tests/old.py", "tests/missing.py"}));
}

TEST(SortNewestFirst, EndsWithTheSameExamplesWhenTimesChangeDuringTheSort) {
  // Every reading of a file's time is later than the one before, as if each file were
  // touched between comparisons.
  std::int64_t clock = 0;
  const TimeSource ever_later = [&](std::string_view) { return FileTime{++clock, 0}; };
  std::vector<std::string> paths;
  for (int i = 0; i < 50; ++i) paths.push_back("tests/t" + std::to_string(i) + ".py");
  auto examples = examples_at(paths);
  const auto original = examples;
  sort_newest_first(examples, "/p", ever_later);
  sort_preferred_name_then_newest(examples, "/p", "t7.py", ever_later);
  EXPECT_EQ(examples.front().path, "tests/t7.py");
  EXPECT_TRUE(
      std::is_permutation(examples.begin(), examples.end(), original.begin(), original.end()));
}

TEST(SortNewestFirst, AsksForTheTimeOfTheRootJoinedWithThePath) {
  std::map<std::string, FileTime> times{{"/p/tests/a.py", {1, 0}}, {"/abs/b.py", {2, 0}}};
  const TimeSource lookup = [&](std::string_view path) { return times[std::string(path)]; };
  auto examples = examples_at({"tests/a.py", "/abs/b.py"});
  sort_newest_first(examples, "/p", lookup);
  EXPECT_EQ(paths_of(examples), (std::vector<std::string>{"/abs/b.py", "tests/a.py"}));
}

TEST(SortPreferredNameThenNewest, PreferredLastSegmentFirstThenNewest) {
  const std::map<std::string, FileTime> times{{"/p/tests/new.py", {9, 0}},
                                              {"/p/tests/unit/userservice_test.py", {1, 0}},
                                              {"/p/userservice_test.py", {5, 0}},
                                              {"/p/tests/UserService_test.py", {8, 0}},
                                              {"/p/tests/userservice_test.py.bak", {7, 0}}};
  const TimeSource lookup = [&](std::string_view path) { return times.at(std::string(path)); };
  auto examples =
      examples_at({"tests/new.py", "tests/unit/userservice_test.py", "tests/UserService_test.py",
                   "userservice_test.py", "tests/userservice_test.py.bak"});
  sort_preferred_name_then_newest(examples, "/p", "userservice_test.py", lookup);
  EXPECT_EQ(paths_of(examples),
            (std::vector<std::string>{"userservice_test.py", "tests/unit/userservice_test.py",
                                      "tests/new.py", "tests/UserService_test.py",
                                      "tests/userservice_test.py.bak"}));
}

}  // namespace
}  // namespace vyr::lookups
