#include "lookups/search/ignore/git_excludes.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "common/utf8.hpp"
#include "lookups/search/text_file.hpp"

namespace vyr::search {
namespace {

std::optional<std::string> non_empty(const char* value) {
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> home_from_password_database() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
    return std::nullopt;
  }
  return non_empty(found->pw_dir);
}

std::optional<std::string> configuration_directory(const GitEnvironment& environment) {
  if (environment.xdg_config_home && !environment.xdg_config_home->empty()) {
    return environment.xdg_config_home;
  }
  if (environment.home) return *environment.home + "/.config";
  return std::nullopt;
}

std::optional<std::string> setting_in_file(const std::optional<std::string>& path,
                                           const GitEnvironment& environment) {
  if (!path) return std::nullopt;
  auto text = read_regular_file(*path);
  if (!text) return std::nullopt;
  return excludes_file_setting(*text, environment.home);
}

bool is_config_space(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c =
        text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != lower[i]) return false;
  }
  return true;
}

// A configuration value as git reads it from `at` (just after "="): blanks around it dropped,
// each blank inside kept as a space, double quotes grouped, \" \\ \n \t \b escapes, a
// backslash before a line feed continuing the line, "#" or ";" outside quotes starting a
// comment. Nothing for an unknown escape or a line that ends inside quotes.
std::optional<std::string> config_value(std::string_view text, std::size_t at) {
  std::string value;
  std::size_t pending_spaces = 0;
  bool quoted = false;
  bool comment = false;
  for (; at < text.size(); ++at) {
    char c = text[at];
    if (c == '\n') break;
    if (comment) continue;
    if (!quoted && is_config_space(c)) {
      if (!value.empty()) ++pending_spaces;
      continue;
    }
    if (!quoted && (c == '#' || c == ';')) {
      comment = true;
      continue;
    }
    value.append(pending_spaces, ' ');
    pending_spaces = 0;
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (c == '\\') {
      if (++at >= text.size()) return std::nullopt;
      switch (text[at]) {
        case '\n':
          continue;
        case 't':
          c = '\t';
          break;
        case 'b':
          c = '\b';
          break;
        case 'n':
          c = '\n';
          break;
        case '\\':
        case '"':
          c = text[at];
          break;
        default:
          return std::nullopt;
      }
    }
    value += c;
  }
  if (quoted) return std::nullopt;
  return value;
}

// The raw value of the first "excludesfile = ..." line, whatever its section.
std::optional<std::string> excludes_file_value(std::string_view text) {
  constexpr std::string_view kKey = "excludesfile";
  for (std::size_t line = 0; line < text.size();) {
    std::size_t end = text.find('\n', line);
    if (end == std::string_view::npos) end = text.size();
    std::size_t at = line;
    while (at < end && is_config_space(text[at])) ++at;
    if (equals_ignoring_case(text.substr(at, std::min(kKey.size(), end - at)), kKey)) {
      at += kKey.size();
      while (at < end && is_config_space(text[at])) ++at;
      if (at < end && text[at] == '=') return config_value(text, at + 1);
    }
    line = end + 1;
  }
  return std::nullopt;
}
}  // namespace

GitEnvironment GitEnvironment::from_process() {
  GitEnvironment environment;
  environment.home = non_empty(std::getenv("HOME"));
  if (!environment.home) environment.home = home_from_password_database();
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) environment.xdg_config_home = xdg;
  return environment;
}

std::optional<std::string> excludes_file_setting(std::string_view config_text,
                                                 const std::optional<std::string>& home) {
  auto value = excludes_file_value(config_text);
  if (!value || !is_valid_utf8(*value)) return std::nullopt;
  // "~" names the home directory only at the start: "~" alone or "~/...".
  if (home && (*value == "~" || value->starts_with("~/"))) value->replace(0, 1, *home);
  return value;
}

std::optional<std::string> global_excludes_path(const GitEnvironment& environment) {
  if (environment.home) {
    if (auto path = setting_in_file(*environment.home + "/.gitconfig", environment)) return path;
  }
  const auto directory = configuration_directory(environment);
  if (!directory) return std::nullopt;
  if (auto path = setting_in_file(*directory + "/git/config", environment)) return path;
  return *directory + "/git/ignore";
}

}  // namespace vyr::search
