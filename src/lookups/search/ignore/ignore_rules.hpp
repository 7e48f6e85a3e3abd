// The rules of one ignore file in gitignore syntax, read from its text.
#pragma once

#include <string_view>
#include <vector>

#include "lookups/search/ignore/ignore_glob.hpp"

namespace vyr::search {

enum class IgnoreMatch { None, Ignore, Whitelist };

class IgnoreRules {
 public:
  // Blank lines, comments and malformed globs are left out. Lines are bytes, as git reads
  // them: one that is not UTF-8 matches names with the same bytes.
  static IgnoreRules parse(std::string_view file_text);

  // The last rule that matches decides. `relative_path` is relative to the ignore file's
  // directory; rules ending in "/" match directories only.
  IgnoreMatch match(std::string_view relative_path, bool is_dir) const;

  bool empty() const { return rules_.empty(); }
  std::size_t size() const { return rules_.size(); }

 private:
  struct Rule {
    IgnoreGlob glob;
    bool whitelist;
    bool only_dir;
  };

  void add_line(std::string_view line);

  std::vector<Rule> rules_;
};

}  // namespace vyr::search
