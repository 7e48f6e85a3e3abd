// The text side of finding a FastAPI application: what `app_path` ("api/main.py:app") names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vyr::lookups {

// The attribute looked up when the application path names none.
inline constexpr std::string_view DEFAULT_APP_ATTRIBUTE = "app";

struct AppPath {
  // A file-system path relative to the working directory, normally a Python source file.
  std::string module_part;
  // The text between the first and a second colon, when there is a colon.
  std::optional<std::string> attribute;
};

// Splits at the colons; anything from a second colon on is dropped.
AppPath split_app_path(std::string_view app_path);

// The dotted module name: trailing ".py" removed as often as it ends the text, then every
// slash and backslash turned into a dot. Nothing else is normalised.
std::string module_name_of(std::string_view module_part);

// Whether something exists at `path`, following symbolic links (a dangling one does not count).
bool path_exists(const std::string& path);

}  // namespace vyr::lookups
