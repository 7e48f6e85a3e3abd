// The directories of a walk from its root down to the one being listed. The innermost is
// always open; of the others only the deepest few stay open, and fewer once the process runs
// short of descriptors. A closed one is reopened when the walk climbs back to it, from its
// child's ".." (or, failing that, by the names from the root), and only if it is still the
// same directory. So the depth of a walk is not bounded by the open-file limit.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include "common/file_descriptor.hpp"

namespace vyr::search {

class DirectoryChain {
 public:
  // `held_limit`: how many levels stay open at most; real trees seldom go deeper.
  explicit DirectoryChain(std::size_t held_limit = 16) : held_limit_(held_limit) {}

  // Opens the root directory by its path (a link is followed); false when it cannot be.
  bool open_root(const std::string& root);

  // Opens `name` below the innermost directory, not through a link, and makes it the
  // innermost; false when it cannot be opened.
  bool enter(const std::string& name);

  // Closes the innermost directory. Its parent, now innermost, is reopened if it had been
  // closed; false when that fails (it vanished or was replaced), and the parent stays closed.
  bool leave();

  // The innermost directory's descriptor (negative after a failed leave).
  int innermost() const { return levels_.back().fd.get(); }
  bool empty() const { return levels_.empty(); }
  std::size_t size() const { return levels_.size(); }

  // Runs `attempt` (an open or a read that sets errno and returns false when it fails), and
  // again after closing held directories as long as it fails for want of descriptors.
  template <class Attempt>
  bool retrying(Attempt attempt) {
    errno = 0;
    while (!attempt()) {
      if ((errno != EMFILE && errno != ENFILE) || !hold_fewer()) return false;
      errno = 0;
    }
    return true;
  }

 private:
  struct Level {
    std::string name;  // the root's path, or the name below the parent
    FileDescriptor fd;
    // Recorded when the level is closed, to recognise it when it is opened again.
    dev_t device = 0;
    ino_t inode = 0;
  };

  std::size_t held() const;
  // Closes the shallowest open level other than the innermost; false when there is none.
  bool release_shallowest();
  // Halves the number of levels held; false when only the innermost is left open.
  bool hold_fewer();
  void release_beyond_limit();
  FileDescriptor open_by_names(std::size_t index);
  bool is_level(const FileDescriptor& fd, const Level& level) const;

  std::vector<Level> levels_;
  std::size_t held_limit_;
};

}  // namespace vyr::search
