#include "lookups/test_examples/test_directory.hpp"

#include "common/join_path.hpp"
#include "lookups/test_examples/file_system.hpp"
#include "lookups/test_examples/path_parts.hpp"

namespace vyr::lookups {

Result<std::string> find_test_directory(const ExampleLookupConfig& config,
                                        std::string_view project_root) {
  if (config.test_directory) return *config.test_directory;
  for (const std::string_view name : TEST_DIR_CANDIDATES) {
    std::string directory = join_path(project_root, name);
    const auto status = file_status(directory);
    if (status && status->is_directory) return directory;
  }
  return fail("No test directory found");
}

}  // namespace vyr::lookups
