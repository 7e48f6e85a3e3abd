// The ignore rules in force at one point of a walk: one frame per directory from the
// file-system root down to the directory being listed.
//
// For a path, within each kind of ignore file the nearest directory whose file has a
// matching rule decides; .ignore comes before .gitignore, then the repository's info/exclude,
// then the global excludes file. The git kinds apply only inside a repository (a directory
// holding .git or .jj at or above the path), and not above the repository's own directory.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lookups/search/ignore/ignore_rules.hpp"

namespace vyr::search {

// Reads a file of the directory being entered by its relative name ("" when absent).
using DirectoryFileReader = std::function<std::optional<std::string>(const char* name)>;

class IgnoreStack {
 public:
  explicit IgnoreStack(IgnoreRules global) : global_(std::move(global)) {}

  // Enters a directory. `match_path` is its path in the form that entries' match paths
  // extend; `has_git` whether it holds .git or .jj.
  void push(std::string_view match_path, bool has_git, const DirectoryFileReader& read);
  void pop() { frames_.pop_back(); }
  bool empty() const { return frames_.empty(); }

  // Whether the entry at `match_path` (a child of the innermost directory) is ignored.
  bool is_ignored(std::string_view match_path, bool is_dir) const;

 private:
  struct Frame {
    std::size_t relative_offset;  // where a path relative to this directory begins
    std::optional<IgnoreRules> dot_ignore;
    std::optional<IgnoreRules> gitignore;
    std::optional<IgnoreRules> exclude;
    bool has_git;
    bool in_repository;
    bool rules_here_or_above;
  };

  std::vector<Frame> frames_;
  IgnoreRules global_;
};

}  // namespace vyr::search
