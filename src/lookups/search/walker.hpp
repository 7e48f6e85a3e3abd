// The walk of a code search: single-threaded, depth first, each directory in the order the
// operating system lists it, hidden entries included, ignore files honoured (see
// ignore_stack.hpp), links below the root not followed, errors skipped.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "lookups/search/ignore/git_excludes.hpp"
#include "lookups/search/ignore/ignore_rules.hpp"

namespace vyr::search {

enum class EntryType { File, Directory, Link, Other };

struct WalkEntry {
  // The root text joined with the names below it, bytes as they are.
  std::string_view path;
  // The entry's own type; for the root, the type of what a link leads to.
  EntryType type;
  std::size_t depth;
  // The entry as openat(dir_fd, name) reaches it.
  int dir_fd;
  const char* name;
};

using WalkVisitor = std::function<void(const WalkEntry&)>;

class SearchWalker {
 public:
  SearchWalker(std::string root, IgnoreRules global_excludes)
      : root_(std::move(root)), global_excludes_(std::move(global_excludes)) {}

  // Visits the root and everything below it that is not ignored, parents before children.
  // A root of "-" or one that does not exist gives nothing.
  void walk(const WalkVisitor& visit) const;

 private:
  std::string root_;
  IgnoreRules global_excludes_;
};

// A walker of `root` with the global excludes file named by `environment`.
SearchWalker build_search_walker(std::string root, const GitEnvironment& environment);

}  // namespace vyr::search
