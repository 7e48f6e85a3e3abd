// The newest-first orders of the finder. Candidates are ordered by the times the walk
// recorded; examples by their files' times read anew at every comparison.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "lookups/test_examples/records.hpp"

namespace vyr::lookups {

// The modification time of a path; the epoch when it cannot be read.
using TimeSource = std::function<FileTime(std::string_view path)>;

// Reads the file system at each call.
FileTime current_modification_time(std::string_view path);

// Whether `a` was recorded with a later time than `b`.
bool recorded_newer(const TestCandidate& a, const TestCandidate& b);

// Later recorded times first; equal times keep their order.
void sort_candidates_newest_first(std::vector<TestCandidate>& candidates);

// Later times first, the time of an example being that of `project_root` joined with its
// path, asked of `time_of` at every comparison. Equal times keep their order.
void sort_newest_first(std::vector<TestExample>& examples, std::string_view project_root,
                       const TimeSource& time_of = current_modification_time);

// Examples whose path ends in `preferred_name` (after the last "/") first, then newest first
// within each group.
void sort_preferred_name_then_newest(std::vector<TestExample>& examples,
                                     std::string_view project_root, std::string_view preferred_name,
                                     const TimeSource& time_of = current_modification_time);

}  // namespace vyr::lookups
