// Where the user's global git excludes file is: the excludesfile setting of $HOME/.gitconfig,
// else of git/config under the configuration directory, else git/ignore there. The
// configuration directory is $XDG_CONFIG_HOME, or $HOME/.config when that is unset or empty.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vyr::search {

struct GitEnvironment {
  std::optional<std::string> home;
  std::optional<std::string> xdg_config_home;

  // $HOME (the password database's entry when unset or empty) and $XDG_CONFIG_HOME.
  static GitEnvironment from_process();
};

// The value of the first "excludesfile = ..." line of a git configuration text, read as git
// reads values (quotes, escapes, comments), with a leading "~" replaced by `home`; nothing
// when there is none, it is malformed or it is not UTF-8.
std::optional<std::string> excludes_file_setting(std::string_view config_text,
                                                 const std::optional<std::string>& home);

// The path of the global excludes file (which need not exist), if one can be named.
std::optional<std::string> global_excludes_path(const GitEnvironment& environment);

}  // namespace vyr::search
