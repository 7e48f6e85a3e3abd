#include "lookups/test_examples/find_examples.hpp"

#include "common/join_path.hpp"
#include "lookups/test_examples/content_rules.hpp"
#include "lookups/test_examples/file_system.hpp"
#include "lookups/test_examples/path_parts.hpp"
#include "lookups/test_examples/selection_steps.hpp"
#include "lookups/test_examples/test_directory.hpp"

namespace vyr::lookups {

Result<std::vector<TestExample>> find_test_examples(const ExampleLookupConfig& config,
                                                    std::string_view project_root,
                                                    std::string_view file_path,
                                                    std::string_view method_name,
                                                    std::optional<std::string_view> class_name) {
  const auto test_dir = find_test_directory(config, project_root);
  if (!test_dir) return std::unexpected(test_dir.error());
  const SelectionPlace place{*test_dir, project_root};

  if (auto found = examples_mentioning_method(place, method_name); !found.empty()) return found;
  if (class_name) {
    if (auto found = examples_mentioning_class(place, *class_name); !found.empty()) return found;
  }
  if (auto found = examples_for_module_path(place, file_path); !found.empty()) return found;
  if (auto found = examples_from_subdirectories(place); !found.empty()) return found;
  if (auto found = examples_from_test_directory(place); !found.empty()) return found;
  return examples_from_config(config.test_examples, project_root);
}

std::vector<TestExample> examples_from_config(const std::vector<ConfiguredTestExample>& configured,
                                              std::string_view project_root) {
  std::vector<TestExample> examples;
  for (const ConfiguredTestExample& entry : configured) {
    const std::string file = join_path(project_root, entry.path);
    const auto status = file_status(file);
    if (!status || !status->is_regular_file || status->size > MAX_TEST_FILE_BYTES) continue;
    auto text = read_test_file(file);
    if (!text || !is_usable_test_content(*text)) continue;
    examples.push_back({entry.name, entry.path, std::move(*text)});
  }
  return examples;
}

}  // namespace vyr::lookups
