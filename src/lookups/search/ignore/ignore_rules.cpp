#include "lookups/search/ignore/ignore_rules.hpp"

#include <string>

namespace vyr::search {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Trailing spaces go, unless a backslash escapes them; tabs and other blanks stay.
std::string_view trim_trailing_spaces(std::string_view line) {
  std::size_t end = line.size();
  std::size_t spaces_from = std::string_view::npos;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ') {
      if (spaces_from == std::string_view::npos) spaces_from = i;
      continue;
    }
    if (line[i] == '\\') ++i;  // the escaped character is kept, a space too
    spaces_from = std::string_view::npos;
  }
  if (spaces_from != std::string_view::npos) end = spaces_from;
  return line.substr(0, end);
}

}  // namespace

IgnoreRules IgnoreRules::parse(std::string_view file_text) {
  IgnoreRules rules;
  if (file_text.starts_with(kByteOrderMark)) file_text.remove_prefix(kByteOrderMark.size());
  while (!file_text.empty()) {
    const std::size_t end = file_text.find('\n');
    std::string_view line = file_text.substr(0, end);
    file_text = end == std::string_view::npos ? std::string_view() : file_text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    rules.add_line(line);
  }
  return rules;
}

void IgnoreRules::add_line(std::string_view line) {
  if (line.starts_with('#')) return;
  line = trim_trailing_spaces(line);

  bool whitelist = false;
  if (line.starts_with('!')) {
    whitelist = true;
    line.remove_prefix(1);
  }
  // One trailing "/" means directories only, whatever comes before it.
  bool only_dir = false;
  if (line.ends_with('/')) {
    only_dir = true;
    line.remove_suffix(1);
  }
  bool anchored = false;
  if (line.starts_with('/')) {
    anchored = true;
    line.remove_prefix(1);
  }
  if (line.empty()) return;
  std::string glob(line);
  // "dir/**" matches what is inside the directory, not the directory itself.
  if (glob.ends_with("/**")) glob += "/*";
  auto parsed = IgnoreGlob::parse(glob);
  if (!parsed) return;
  // Without a separator a glob matches at any depth.
  if (!anchored && !parsed->has_separator()) parsed->match_at_any_depth();
  rules_.push_back(Rule{std::move(*parsed), whitelist, only_dir});
}

IgnoreMatch IgnoreRules::match(std::string_view relative_path, bool is_dir) const {
  for (auto rule = rules_.rbegin(); rule != rules_.rend(); ++rule) {
    if (rule->only_dir && !is_dir) continue;
    if (rule->glob.matches(relative_path)) {
      return rule->whitelist ? IgnoreMatch::Whitelist : IgnoreMatch::Ignore;
    }
  }
  return IgnoreMatch::None;
}

}  // namespace vyr::search
