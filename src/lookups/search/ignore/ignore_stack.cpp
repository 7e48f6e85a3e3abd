#include "lookups/search/ignore/ignore_stack.hpp"

namespace vyr::search {
namespace {

std::optional<IgnoreRules> rules_from(const DirectoryFileReader& read, const char* name) {
  auto text = read(name);
  if (!text) return std::nullopt;
  IgnoreRules rules = IgnoreRules::parse(*text);
  if (rules.empty()) return std::nullopt;
  return rules;
}

std::size_t offset_after(std::string_view directory) {
  if (directory.empty() || directory.ends_with('/')) return directory.size();
  return directory.size() + 1;
}

IgnoreMatch first_decided(std::initializer_list<IgnoreMatch> matches) {
  for (IgnoreMatch match : matches) {
    if (match != IgnoreMatch::None) return match;
  }
  return IgnoreMatch::None;
}

}  // namespace

void IgnoreStack::push(std::string_view match_path, bool has_git, const DirectoryFileReader& read) {
  const bool above_in_repository = !frames_.empty() && frames_.back().in_repository;
  Frame frame{offset_after(match_path),
              rules_from(read, ".ignore"),
              std::nullopt,
              std::nullopt,
              has_git,
              above_in_repository || has_git,
              false};
  if (frame.in_repository) frame.gitignore = rules_from(read, ".gitignore");
  if (has_git) frame.exclude = rules_from(read, ".git/info/exclude");
  frame.rules_here_or_above = frame.dot_ignore || frame.gitignore || frame.exclude ||
                              (!frames_.empty() && frames_.back().rules_here_or_above);
  frames_.push_back(std::move(frame));
}

bool IgnoreStack::is_ignored(std::string_view match_path, bool is_dir) const {
  const Frame& innermost = frames_.back();
  const bool use_global = innermost.in_repository && !global_.empty();
  if (!innermost.rules_here_or_above && !use_global) return false;

  IgnoreMatch dot_ignore = IgnoreMatch::None;
  IgnoreMatch gitignore = IgnoreMatch::None;
  IgnoreMatch exclude = IgnoreMatch::None;
  std::string_view repository_relative = match_path;
  bool passed_repository_root = false;
  for (auto frame = frames_.rbegin(); frame != frames_.rend(); ++frame) {
    const std::string_view relative = match_path.substr(frame->relative_offset);
    if (dot_ignore == IgnoreMatch::None && frame->dot_ignore) {
      dot_ignore = frame->dot_ignore->match(relative, is_dir);
    }
    if (innermost.in_repository && !passed_repository_root) {
      if (gitignore == IgnoreMatch::None && frame->gitignore) {
        gitignore = frame->gitignore->match(relative, is_dir);
      }
      if (exclude == IgnoreMatch::None && frame->exclude) {
        exclude = frame->exclude->match(relative, is_dir);
      }
      if (frame->has_git) {
        passed_repository_root = true;
        repository_relative = relative;
      }
    }
    if (dot_ignore != IgnoreMatch::None) break;
    // Nothing further out can decide.
    if (!frame->rules_here_or_above && (passed_repository_root || !innermost.in_repository)) {
      break;
    }
  }
  IgnoreMatch decided = first_decided({dot_ignore, gitignore, exclude});
  if (decided == IgnoreMatch::None && use_global) {
    decided = global_.match(repository_relative, is_dir);
  }
  return decided == IgnoreMatch::Ignore;
}

}  // namespace vyr::search
