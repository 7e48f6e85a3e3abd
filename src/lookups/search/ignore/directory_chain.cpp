#include "lookups/search/ignore/directory_chain.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace vyr::search {
namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

}  // namespace

bool DirectoryChain::open_root(const std::string& root) {
  int fd = -1;
  retrying([&] {
    fd = open(root.c_str(), kDirectoryFlags);
    return fd >= 0;
  });
  if (fd < 0) return false;
  levels_.push_back(Level{root, FileDescriptor(fd)});
  return true;
}

bool DirectoryChain::enter(const std::string& name) {
  const int parent = innermost();
  int fd = -1;
  retrying([&] {
    fd = openat(parent, name.c_str(), kDirectoryFlags | O_NOFOLLOW);
    return fd >= 0;
  });
  if (fd < 0) return false;
  levels_.push_back(Level{name, FileDescriptor(fd)});
  release_beyond_limit();
  return true;
}

bool DirectoryChain::leave() {
  const Level child = std::move(levels_.back());
  levels_.pop_back();
  if (levels_.empty() || levels_.back().fd.valid()) return true;
  FileDescriptor parent(-1);
  if (child.fd.valid()) {
    retrying([&] {
      parent = FileDescriptor(openat(child.fd.get(), "..", kDirectoryFlags));
      return parent.valid();
    });
  }
  // ".." cannot be searched, or leads elsewhere since the child moved: go by the names.
  if (!is_level(parent, levels_.back())) parent = open_by_names(levels_.size() - 1);
  if (!is_level(parent, levels_.back())) return false;
  levels_.back().fd = std::move(parent);
  return true;
}

std::size_t DirectoryChain::held() const {
  return static_cast<std::size_t>(std::count_if(
      levels_.begin(), levels_.end(), [](const Level& level) { return level.fd.valid(); }));
}

bool DirectoryChain::release_shallowest() {
  if (levels_.size() < 2) return false;
  const auto level = std::find_if(levels_.begin(), levels_.end() - 1,
                                  [](const Level& candidate) { return candidate.fd.valid(); });
  if (level == levels_.end() - 1) return false;
  struct stat status {};
  if (fstat(level->fd.get(), &status) == 0) {
    level->device = status.st_dev;
    level->inode = status.st_ino;
  }
  level->fd.reset();
  return true;
}

bool DirectoryChain::hold_fewer() {
  held_limit_ = std::max<std::size_t>(1, held() / 2);
  const std::size_t before = held();
  release_beyond_limit();
  return held() < before || release_shallowest();
}

void DirectoryChain::release_beyond_limit() {
  while (held() > held_limit_ && release_shallowest()) {
  }
}

// Opens the level at `index` from the root's path down, one name at a time.
FileDescriptor DirectoryChain::open_by_names(std::size_t index) {
  FileDescriptor fd(-1);
  retrying([&] {
    fd = FileDescriptor(open(levels_.front().name.c_str(), kDirectoryFlags));
    return fd.valid();
  });
  for (std::size_t i = 1; i <= index && fd.valid(); ++i) {
    const int parent = fd.get();
    FileDescriptor child(-1);
    retrying([&] {
      child = FileDescriptor(openat(parent, levels_[i].name.c_str(), kDirectoryFlags | O_NOFOLLOW));
      return child.valid();
    });
    fd = std::move(child);
  }
  return fd;
}

bool DirectoryChain::is_level(const FileDescriptor& fd, const Level& level) const {
  struct stat status {};
  return fd.valid() && fstat(fd.get(), &status) == 0 && status.st_dev == level.device &&
         status.st_ino == level.inode;
}

}  // namespace vyr::search
