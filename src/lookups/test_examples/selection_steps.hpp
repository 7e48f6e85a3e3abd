// The five ways of choosing examples from the test directory, from the closest relation to
// the method to the loosest. Each gives what it found, possibly nothing.
#pragma once

#include <string_view>
#include <vector>

#include "lookups/test_examples/records.hpp"

namespace vyr::lookups {

struct SelectionPlace {
  std::string_view test_dir;
  std::string_view project_root;
};

// The two newest usable files that contain the method's name.
std::vector<TestExample> examples_mentioning_method(const SelectionPlace& place,
                                                    std::string_view method_name);

// Two usable files that contain the class's name, its own test file
// (`preferred_test_file_name`) first.
std::vector<TestExample> examples_mentioning_class(const SelectionPlace& place,
                                                   std::string_view class_name);

// The usable ones among the two newest files of the test subdirectories named after the
// source file's directories and stem.
std::vector<TestExample> examples_for_module_path(const SelectionPlace& place,
                                                  std::string_view file_path);

// Two examples among the two newest files of each test subdirectory (six files read at most).
std::vector<TestExample> examples_from_subdirectories(const SelectionPlace& place);

// The usable ones among the three newest files of the test directory, newest first.
std::vector<TestExample> examples_from_test_directory(const SelectionPlace& place);

}  // namespace vyr::lookups
