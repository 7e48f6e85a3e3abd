// The records of the example-test finder and its bounds.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyr::lookups {

// Size bound of example files: a size from metadata passes at <= this, a text at < this.
inline constexpr std::uint64_t MAX_TEST_FILE_BYTES = 512000;
// Deepest level of the walk; the walked directory is level 0.
inline constexpr int TEST_WALK_MAX_DEPTH = 3;
// Names tried below the project root when no test directory is configured, in this order.
inline constexpr std::array<std::string_view, 3> TEST_DIR_CANDIDATES{"tests", "test", "spec"};

// An example test file as it leaves the finder.
struct TestExample {
  std::string name;     // file name, "unknown" when it is not UTF-8
  std::string path;     // relative to the project root where possible, as text
  std::string content;  // the whole UTF-8 text
  bool operator==(const TestExample&) const = default;
};

// A modification time since the Unix epoch; later times compare greater.
struct FileTime {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;  // 0 to 999,999,999
  auto operator<=>(const FileTime&) const = default;
};

// A file found by the walk, not yet read.
struct TestCandidate {
  std::string path;  // the walked path, in the file system's bytes
  FileTime modified;
};

// An example listed in the configuration: reported with this name and path as they are.
struct ConfiguredTestExample {
  std::string name;
  std::string path;
};

// What the lookup reads from its configuration.
struct ExampleLookupConfig {
  // Taken as the test directory unchanged (a relative one resolves against the working
  // directory); without it "tests", "test" and "spec" are tried below the project root.
  std::optional<std::string> test_directory;
  // Used only when no selection step finds an example.
  std::vector<ConfiguredTestExample> test_examples;
};

}  // namespace vyr::lookups
