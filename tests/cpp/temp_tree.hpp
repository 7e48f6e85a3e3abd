// A temporary directory tree for file-system tests, removed with everything in it.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vyr::test_support {

class TempTree {
 public:
  TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vyr-tree-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  ~TempTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string path(std::string_view relative) const { return root_ + "/" + std::string(relative); }

  // Writes the file (making its parents) and sets its modification time to `seconds`.
  std::string write(std::string_view relative, std::string_view content,
                    std::int64_t seconds = 1'000'000) const {
    const std::string file = path(relative);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << content;
    set_time(relative, seconds);
    return file;
  }

  std::string make_directory(std::string_view relative) const {
    const std::string directory = path(relative);
    std::filesystem::create_directories(directory);
    return directory;
  }

  void link(std::string_view target, std::string_view relative) const {
    const std::string file = path(relative);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::filesystem::create_symlink(target, file);
  }

  // Sets the modification time of the entry (of a link's target).
  void set_time(std::string_view relative, std::int64_t seconds,
                std::int64_t nanoseconds = 0) const {
    const timespec times[2] = {{static_cast<time_t>(seconds), static_cast<long>(nanoseconds)},
                               {static_cast<time_t>(seconds), static_cast<long>(nanoseconds)}};
    if (utimensat(AT_FDCWD, path(relative).c_str(), times, 0) != 0) {
      throw std::runtime_error("utimensat failed");
    }
  }

 private:
  std::string root_;
};

}  // namespace vyr::test_support
