#include "lookups/test_examples/make_example.hpp"

#include <string>

#include "common/utf8.hpp"
#include "lookups/test_examples/path_parts.hpp"

namespace vyr::lookups {

TestExample make_test_example(std::string_view path, std::string_view content,
                              std::string_view project_root) {
  const auto name = file_name(path);
  const auto relative = strip_path_prefix(path, project_root);
  return TestExample{
      name && is_valid_utf8(*name) ? std::string(*name) : std::string("unknown"),
      utf8_lossy(relative.value_or(path)),
      std::string(content),
  };
}

}  // namespace vyr::lookups
