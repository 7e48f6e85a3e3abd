#include "lookups/test_examples/ordering.hpp"

#include "common/join_path.hpp"
#include "lookups/test_examples/file_system.hpp"
#include "lookups/test_examples/path_parts.hpp"
#include "lookups/test_examples/stable_sort.hpp"

namespace vyr::lookups {
namespace {

std::string_view last_segment(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool newer(const TestExample& a, const TestExample& b, std::string_view project_root,
           const TimeSource& time_of) {
  return time_of(join_path(project_root, a.path)) > time_of(join_path(project_root, b.path));
}

}  // namespace

FileTime current_modification_time(std::string_view path) {
  const auto status = file_status(path);
  return status ? status->modified : FileTime{};
}

bool recorded_newer(const TestCandidate& a, const TestCandidate& b) {
  return a.modified > b.modified;
}

void sort_candidates_newest_first(std::vector<TestCandidate>& candidates) {
  stable_sort_by(candidates, recorded_newer);
}

void sort_newest_first(std::vector<TestExample>& examples, std::string_view project_root,
                       const TimeSource& time_of) {
  stable_sort_by(examples, [&](const TestExample& a, const TestExample& b) {
    return newer(a, b, project_root, time_of);
  });
}

void sort_preferred_name_then_newest(std::vector<TestExample>& examples,
                                     std::string_view project_root, std::string_view preferred_name,
                                     const TimeSource& time_of) {
  stable_sort_by(examples, [&](const TestExample& a, const TestExample& b) {
    const bool a_preferred = last_segment(a.path) == preferred_name;
    const bool b_preferred = last_segment(b.path) == preferred_name;
    if (a_preferred != b_preferred) return a_preferred;
    return newer(a, b, project_root, time_of);
  });
}

}  // namespace vyr::lookups
