#include "lookups/test_examples/selection_steps.hpp"

#include <algorithm>
#include <string>

#include "common/join_path.hpp"
#include "lookups/test_examples/collect.hpp"
#include "lookups/test_examples/content_rules.hpp"
#include "lookups/test_examples/file_system.hpp"
#include "lookups/test_examples/make_example.hpp"
#include "lookups/test_examples/module_path.hpp"
#include "lookups/test_examples/ordering.hpp"
#include "lookups/test_examples/path_parts.hpp"
#include "lookups/test_examples/stable_sort.hpp"

namespace vyr::lookups {
namespace {

// A candidate together with the text read for the search, so it is not read twice.
struct MatchedCandidate {
  TestCandidate candidate;
  std::string text;
};

// Every usable file of the test directory that contains `needle`, newest first by the
// walk's times.
std::vector<TestExample> examples_containing(const SelectionPlace& place, std::string_view needle) {
  std::vector<MatchedCandidate> matched;
  for (TestCandidate& candidate : collect_test_files(place.test_dir)) {
    auto text = read_test_file(candidate.path);
    if (text && text->find(needle) != std::string::npos && is_usable_test_content(*text)) {
      matched.push_back({std::move(candidate), std::move(*text)});
    }
  }
  stable_sort_by(matched, [](const MatchedCandidate& a, const MatchedCandidate& b) {
    return recorded_newer(a.candidate, b.candidate);
  });
  std::vector<TestExample> examples;
  for (const MatchedCandidate& match : matched) {
    examples.push_back(make_test_example(match.candidate.path, match.text, place.project_root));
  }
  return examples;
}

// Reads the first `bound` candidates in order; each usable one becomes an example. A file
// that cannot be read or used still counts against the bound.
std::vector<TestExample> scan_candidates(const std::vector<TestCandidate>& candidates,
                                         std::size_t bound, std::string_view project_root) {
  std::vector<TestExample> examples;
  for (std::size_t i = 0; i < std::min(bound, candidates.size()); ++i) {
    const auto text = read_test_file(candidates[i].path);
    if (text && is_usable_test_content(*text)) {
      examples.push_back(make_test_example(candidates[i].path, *text, project_root));
    }
  }
  return examples;
}

template <class T>
void keep_first(std::vector<T>& items, std::size_t count) {
  if (items.size() > count) items.resize(count);
}

void append(std::vector<TestCandidate>& to, std::vector<TestCandidate> from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

bool is_directory(std::string_view path) {
  const auto status = file_status(path);
  return status && status->is_directory;
}

}  // namespace

std::vector<TestExample> examples_mentioning_method(const SelectionPlace& place,
                                                    std::string_view method_name) {
  auto examples = examples_containing(place, method_name);
  if (examples.size() >= 2) sort_newest_first(examples, place.project_root);
  keep_first(examples, 2);
  return examples;
}

std::vector<TestExample> examples_mentioning_class(const SelectionPlace& place,
                                                   std::string_view class_name) {
  auto examples = examples_containing(place, class_name);
  if (examples.size() >= 2) {
    sort_preferred_name_then_newest(examples, place.project_root,
                                    preferred_test_file_name(class_name));
  }
  keep_first(examples, 2);
  return examples;
}

std::vector<TestExample> examples_for_module_path(const SelectionPlace& place,
                                                  std::string_view file_path) {
  std::vector<TestCandidate> candidates;
  // A name that occurs twice has its directory walked twice.
  for (const std::string& name : module_path_names(file_path)) {
    const std::string directory = join_path(place.test_dir, name);
    if (is_directory(directory)) append(candidates, collect_test_files(directory));
  }
  sort_candidates_newest_first(candidates);
  auto examples = scan_candidates(candidates, 2, place.project_root);
  if (examples.size() == 2) sort_newest_first(examples, place.project_root);
  return examples;
}

std::vector<TestExample> examples_from_subdirectories(const SelectionPlace& place) {
  std::vector<TestCandidate> candidates;
  const auto entries = list_directory(place.test_dir);
  for (const DirectoryEntry& entry : entries.value_or(std::vector<DirectoryEntry>{})) {
    if (!entry.is_directory) continue;
    auto newest = collect_test_files(join_path(place.test_dir, entry.name));
    sort_candidates_newest_first(newest);
    keep_first(newest, 2);
    append(candidates, std::move(newest));
  }
  sort_candidates_newest_first(candidates);
  auto examples = scan_candidates(candidates, 6, place.project_root);
  if (examples.size() >= 2) sort_newest_first(examples, place.project_root);
  keep_first(examples, 2);
  return examples;
}

std::vector<TestExample> examples_from_test_directory(const SelectionPlace& place) {
  auto candidates = collect_test_files(place.test_dir);
  sort_candidates_newest_first(candidates);
  return scan_candidates(candidates, 3, place.project_root);
}

}  // namespace vyr::lookups
