// Rules on the text of test files and on their names.
#pragma once

#include <string>
#include <string_view>

namespace vyr::lookups {

// True when the text is shorter than MAX_TEST_FILE_BYTES and holds a character outside
// Unicode's White_Space property.
bool is_usable_test_content(std::string_view text);

// The file name that marks a class's own test: the class name in Unicode's full lower case
// (a final capital sigma becomes the final form) followed by "_test.py".
std::string preferred_test_file_name(std::string_view class_name);

}  // namespace vyr::lookups
