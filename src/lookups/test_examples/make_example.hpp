// A chosen file as the record that leaves the finder.
#pragma once

#include <string_view>

#include "lookups/test_examples/records.hpp"

namespace vyr::lookups {

// Named after the path's last component ("unknown" when it is not UTF-8), with the path
// relative to `project_root` when it lies below it (compared component by component) and
// whole otherwise, made text with invalid UTF-8 replaced by U+FFFD.
TestExample make_test_example(std::string_view path, std::string_view content,
                              std::string_view project_root);

}  // namespace vyr::lookups
