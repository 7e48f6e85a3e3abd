// The example-test finder: a few test files of the project that relate to one method.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "lookups/test_examples/records.hpp"

namespace vyr::lookups {

// Tries, in order, files mentioning the method, files mentioning the class (when a class is
// given, even an empty one), the test subdirectories named after the file's module path, the
// newest files of each test subdirectory and the newest files of the test directory; the
// first that finds anything gives the result (at most 2 examples, 3 from the last).
// When none does, the configured examples. Fails only with "No test directory found".
Result<std::vector<TestExample>> find_test_examples(const ExampleLookupConfig& config,
                                                    std::string_view project_root,
                                                    std::string_view file_path,
                                                    std::string_view method_name,
                                                    std::optional<std::string_view> class_name);

// The configured examples whose files (below `project_root` unless absolute) are regular
// files with usable text, in the configured order, reported with the configured name and
// path unchanged.
std::vector<TestExample> examples_from_config(const std::vector<ConfiguredTestExample>& configured,
                                              std::string_view project_root);

}  // namespace vyr::lookups
