#include "lookups/search/git_excludes.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include <re2/re2.h>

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
  // Not a full configuration reader: the first such line anywhere counts.
  const re2::RE2 setting = [] {
    re2::RE2::Options options;
    options.set_encoding(re2::RE2::Options::EncodingLatin1);
    options.set_log_errors(false);
    constexpr const char* kBlank = "[\\t\\n\\v\\f\\r ]";
    const std::string blank = kBlank;
    return re2::RE2("(?im)^" + blank + "*excludesfile" + blank + "*=" + blank + "*\"?" + blank +
                        "*([^\\t\\n\\v\\f\\r ]+?)" + blank + "*\"?" + blank + "*$",
                    options);
  }();
  std::string value;
  if (!re2::RE2::PartialMatch(config_text, setting, &value)) return std::nullopt;
  if (!is_valid_utf8(value)) return std::nullopt;
  if (!home) return value;
  std::string expanded;
  for (char c : value) {
    if (c == '~') {
      expanded += *home;
    } else {
      expanded += c;
    }
  }
  return expanded;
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
