#include "lookups/search/ignore_rules.hpp"

#include <string>

#include "common/utf8.hpp"
#include "lookups/search/unicode_classes.hpp"

namespace vyr::search {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view trim_trailing_white_space(std::string_view line) {
  while (!line.empty()) {
    std::size_t start = line.size() - 1;
    while (start > 0 && is_utf8_continuation(line[start])) --start;
    if (!is_white_space(decode_utf8_at(line, start).code_point)) break;
    line = line.substr(0, start);
  }
  return line;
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
    if (is_valid_utf8(line)) rules.add_line(line);
  }
  return rules;
}

void IgnoreRules::add_line(std::string_view line) {
  if (line.starts_with('#')) return;
  // "\ " at the end keeps a trailing blank.
  if (!line.ends_with("\\ ")) line = trim_trailing_white_space(line);
  if (line.empty()) return;

  bool whitelist = false;
  bool anchored = false;
  if (line.starts_with("\\!") || line.starts_with("\\#")) {
    line.remove_prefix(1);
  } else {
    if (line.starts_with('!')) {
      whitelist = true;
      line.remove_prefix(1);
    }
    if (line.starts_with('/')) {
      anchored = true;
      line.remove_prefix(1);
    }
  }
  bool only_dir = false;
  if (line.ends_with('/')) {
    only_dir = true;
    line.remove_suffix(1);
    if (line.ends_with('\\')) line.remove_suffix(1);
  }
  std::string glob(line);
  // Without a slash a glob matches at any depth.
  if (!anchored && glob.find('/') == std::string::npos && !glob.starts_with("**/") &&
      glob != "**") {
    glob.insert(0, "**/");
  }
  // "dir/**" matches what is inside the directory, not the directory itself.
  if (glob.ends_with("/**")) glob += "/*";
  auto parsed = IgnoreGlob::parse(glob);
  if (!parsed) return;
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
