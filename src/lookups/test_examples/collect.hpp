// Candidate test files: the Python files of a directory tree with their times.
#pragma once

#include <string_view>
#include <vector>

#include "lookups/test_examples/records.hpp"

namespace vyr::lookups {

// Walks `dir` depth first in directory-listing order down to TEST_WALK_MAX_DEPTH, following
// a link only for `dir` itself, and keeps every entry (`dir` included, whatever its type)
// whose extension is exactly "py" and whose size is at most MAX_TEST_FILE_BYTES. Anything
// that cannot be read is skipped.
std::vector<TestCandidate> collect_test_files(std::string_view dir);

}  // namespace vyr::lookups
