#include "common/read_file.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <ostream>
#include <string>

#include "temp_tree.hpp"

namespace vyr {
namespace {

using test_support::TempTree;

constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();

struct ReadCase {
  const char* name;
  const char* path;  // below the tree, which holds text.py ("some text"), links and a folder
  std::size_t max_bytes;
  std::string bytes;  // or, when it fails, the error's message
  bool fails = false;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

class ReadFileBytesTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadFileBytesTest, ReadsOnlyRegularFiles) {
  const ReadCase& c = GetParam();
  TempTree tree;
  tree.write("text.py", "some text");
  tree.link(tree.path("text.py"), "link.py");
  tree.link("/dev/null", "null.py");
  tree.make_directory("folder.py");
  const auto read = read_file_bytes(tree.path(c.path), c.max_bytes);
  ASSERT_EQ(read.has_value(), !c.fails);
  EXPECT_EQ(read ? *read : read.error().message, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ReadFileBytesTest,
    testing::Values(
        ReadCase{"regular file", "text.py", kWhole, "some text"},
        ReadCase{"link to a regular file", "link.py", kWhole, "some text"},
        // A device reads as empty, so only the check after opening tells it apart.
        ReadCase{"link to a device", "null.py", kWhole, "not a regular file", true},
        ReadCase{"directory", "folder.py", kWhole, "Is a directory (os error 21)", true},
        ReadCase{"missing", "gone.py", kWhole, "No such file or directory (os error 2)",
                 true},
        ReadCase{"cut at the bound", "text.py", 4, "some"},
        ReadCase{"bound of the exact size", "text.py", 9, "some text"},
        ReadCase{"bound of nothing", "text.py", 0, ""}),
    [](const testing::TestParamInfo<ReadCase>& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        if (c == ' ' || c == '/') c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace vyr
