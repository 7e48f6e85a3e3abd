// Which directory holds the project's tests.
#pragma once

#include <string>
#include <string_view>

#include "common/error.hpp"
#include "lookups/test_examples/records.hpp"

namespace vyr::lookups {

// The configured test directory as it is (neither joined to `project_root` nor checked),
// else the first of TEST_DIR_CANDIDATES below `project_root` that is a directory (links
// followed), else the error "No test directory found".
Result<std::string> find_test_directory(const ExampleLookupConfig& config,
                                        std::string_view project_root);

}  // namespace vyr::lookups
