#include "lookups/test_examples/collect.hpp"

#include <string>

#include "common/join_path.hpp"
#include "lookups/test_examples/file_system.hpp"
#include "lookups/test_examples/path_parts.hpp"

namespace vyr::lookups {
namespace {

void collect_if_python_file(const std::string& path, std::vector<TestCandidate>& candidates) {
  if (file_extension(path) != "py") return;
  const auto status = file_status(path);
  if (!status || status->size > MAX_TEST_FILE_BYTES) return;
  candidates.push_back({path, status->modified});
}

// Visits the entries of `directory`, which lies at `depth`, and what lies below them.
void walk_entries(const std::string& directory, int depth, std::vector<TestCandidate>& candidates) {
  const auto entries = list_directory(directory);
  if (!entries) return;
  for (const DirectoryEntry& entry : *entries) {
    const std::string path = join_path(directory, entry.name);
    collect_if_python_file(path, candidates);
    if (entry.is_directory && depth + 1 < TEST_WALK_MAX_DEPTH) {
      walk_entries(path, depth + 1, candidates);
    }
  }
}

}  // namespace

std::vector<TestCandidate> collect_test_files(std::string_view dir) {
  std::vector<TestCandidate> candidates;
  const std::string root(dir);
  const auto status = file_status(root);
  if (!status) return candidates;
  collect_if_python_file(root, candidates);
  if (status->is_directory) walk_entries(root, 0, candidates);
  return candidates;
}

}  // namespace vyr::lookups
