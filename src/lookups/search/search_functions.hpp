// The Python functions of the code search.
#pragma once

#include <optional>
#include <string>

#include "python/failure.hpp"

namespace vyr::search {

// rg_search(root, pattern, file_pattern): a list of {"file", "line", "content"} dicts.
python::PyResult<python::Object> py_rg_search(std::string root, std::string pattern,
                                              std::optional<std::string> file_pattern);

// rg_search_files(root, pattern, file_pattern): a list of paths.
python::PyResult<python::Object> py_rg_search_files(std::string root, std::string pattern,
                                                    std::optional<std::string> file_pattern);

}  // namespace vyr::search
