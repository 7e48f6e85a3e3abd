#include "lookups/search/walker.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "lookups/search/ignore/directory_chain.hpp"
#include "lookups/search/ignore/ignore_stack.hpp"
#include "lookups/search/text_file.hpp"

namespace vyr::search {
namespace {

// Appends a name the way paths are joined: no separator after an empty path or one that
// already ends in "/".
void push_name(std::string& path, std::string_view name) {
  if (!path.empty() && !path.ends_with('/')) path += '/';
  path += name;
}

EntryType type_of_mode(mode_t mode) {
  if (S_ISREG(mode)) return EntryType::File;
  if (S_ISDIR(mode)) return EntryType::Directory;
  if (S_ISLNK(mode)) return EntryType::Link;
  return EntryType::Other;
}

EntryType type_of_entry(int dir_fd, const dirent& entry) {
  switch (entry.d_type) {
    case DT_REG:
      return EntryType::File;
    case DT_DIR:
      return EntryType::Directory;
    case DT_LNK:
      return EntryType::Link;
    case DT_UNKNOWN: {
      struct stat status {};
      if (fstatat(dir_fd, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return EntryType::Other;
      }
      return type_of_mode(status.st_mode);
    }
    default:
      return EntryType::Other;
  }
}

struct Listed {
  std::string name;
  EntryType type;
};

struct DirectoryCloser {
  void operator()(DIR* directory) const { closedir(directory); }
};
using DirectoryHandle = std::unique_ptr<DIR, DirectoryCloser>;

// The entries of the directory `fd` in listing order, read in full so that the listing's
// buffer is freed before the walk goes deeper; false when it cannot be opened for listing.
bool list(int fd, std::vector<Listed>& entries) {
  entries.clear();
  const int listing_fd = dup(fd);
  if (listing_fd < 0) return false;
  DirectoryHandle directory(fdopendir(listing_fd));
  if (!directory) {
    close(listing_fd);
    return false;
  }
  while (const dirent* entry = readdir(directory.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back({std::string(name), type_of_entry(fd, *entry)});
  }
  return true;
}

bool entry_exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

// One directory being walked: its entries and how far the walk has got through them.
struct Listing {
  std::vector<Listed> entries;
  std::size_t next = 0;
  // The lengths of the walk and match paths before the directory's name was added.
  std::size_t walk_length = 0;
  std::size_t match_length = 0;
};

class Walk {
 public:
  Walk(const WalkVisitor& visit, const IgnoreRules& global) : visit_(visit), ignores_(global) {}

  void run(const std::string& root) {
    // "-" names standard input, not a path; a NUL byte cannot be part of a path.
    if (root == "-" || root.find('\0') != std::string::npos) return;
    struct stat status {};
    if (stat(root.c_str(), &status) != 0) return;
    const EntryType type = type_of_mode(status.st_mode);
    visit_(WalkEntry{root, type, 0, AT_FDCWD, root.c_str()});
    if (type != EntryType::Directory || !directories_.open_root(root)) return;
    walk_path_ = root;
    enter_parents(root);
    start_listing(0, 0);
    // Depth first without recursion: each step visits the next entry of the innermost
    // directory, or climbs out of it when it has none left.
    while (!listings_.empty()) {
      Listing& listing = listings_.back();
      if (listing.next < listing.entries.size()) {
        visit_child(listing.entries[listing.next++]);
      } else {
        climb();
      }
    }
  }

 private:
  // The ignore files of the root's parent directories, from the file-system root down. Their
  // paths and the paths matched against them are the root's resolved absolute path.
  void enter_parents(const std::string& root) {
    char resolved[PATH_MAX];
    if (realpath(root.c_str(), resolved) == nullptr) return;
    const std::string absolute = resolved;
    std::vector<std::string> parents;
    if (absolute != "/") parents.emplace_back("/");
    for (std::size_t slash = absolute.find('/', 1); slash != std::string::npos;
         slash = absolute.find('/', slash + 1)) {
      parents.push_back(absolute.substr(0, slash));
    }
    for (const std::string& directory : parents) {
      const auto in_directory = [&](const char* name) {
        std::string path = directory;
        push_name(path, name);
        return path;
      };
      const bool has_git = entry_exists(in_directory(".git")) || entry_exists(in_directory(".jj"));
      ignores_.push(directory, has_git,
                    [&](const char* name) { return read_regular_file(in_directory(name)); });
    }
    match_path_ = absolute;
  }

  // Lists the innermost directory, just entered, and takes in its ignore files.
  void start_listing(std::size_t walk_length, std::size_t match_length) {
    const int fd = directories_.innermost();
    Listing listing{{}, 0, walk_length, match_length};
    directories_.retrying([&] { return list(fd, listing.entries); });
    // Only files that the listing shows are opened.
    bool has_git = false;
    bool has_dot_ignore = false;
    bool has_gitignore = false;
    for (const Listed& entry : listing.entries) {
      has_git = has_git || entry.name == ".git" || entry.name == ".jj";
      has_dot_ignore = has_dot_ignore || entry.name == ".ignore";
      has_gitignore = has_gitignore || entry.name == ".gitignore";
    }
    ignores_.push(match_path_, has_git, [&](const char* name) -> std::optional<std::string> {
      const std::string_view wanted = name;
      if ((wanted == ".ignore" && !has_dot_ignore) || (wanted == ".gitignore" && !has_gitignore)) {
        return std::nullopt;
      }
      std::string text;
      if (!directories_.retrying([&] { return read_regular_file(fd, name, text); })) {
        return std::nullopt;
      }
      return text;
    });
    listings_.push_back(std::move(listing));
  }

  void climb() {
    const Listing finished = std::move(listings_.back());
    listings_.pop_back();
    ignores_.pop();
    walk_path_.resize(finished.walk_length);
    match_path_.resize(finished.match_length);
    // A parent that cannot be reopened as it was has vanished: the rest of it is skipped.
    if (!directories_.leave() && !listings_.empty()) {
      listings_.back().next = listings_.back().entries.size();
    }
  }

  void visit_child(const Listed& entry) {
    const std::size_t walk_length = walk_path_.size();
    const std::size_t match_length = match_path_.size();
    push_name(walk_path_, entry.name);
    push_name(match_path_, entry.name);
    const bool is_dir = entry.type == EntryType::Directory;
    if (!ignores_.is_ignored(match_path_, is_dir)) {
      visit_(WalkEntry{walk_path_, entry.type, listings_.size(), directories_.innermost(),
                       entry.name.c_str()});
      if (is_dir && directories_.enter(entry.name)) {
        start_listing(walk_length, match_length);
        return;
      }
    }
    walk_path_.resize(walk_length);
    match_path_.resize(match_length);
  }

  const WalkVisitor& visit_;
  IgnoreStack ignores_;
  DirectoryChain directories_;
  std::vector<Listing> listings_;
  std::string walk_path_;
  std::string match_path_;
};

}  // namespace

void SearchWalker::walk(const WalkVisitor& visit) const {
  Walk(visit, global_excludes_).run(root_);
}

SearchWalker build_search_walker(std::string root, const GitEnvironment& environment) {
  IgnoreRules global;
  if (const auto path = global_excludes_path(environment)) {
    if (const auto text = read_regular_file(*path)) global = IgnoreRules::parse(*text);
  }
  return SearchWalker(std::move(root), std::move(global));
}

}  // namespace vyr::search
