// The Python function of the example-test finder.
#pragma once

#include <optional>
#include <string>

#include "python/failure.hpp"

namespace vyr::lookups {

// get_test_examples(config_json, project_root, file_path, method_name, class_name=None):
// a list of dicts with the keys name, path and content. A config_json that is not JSON
// counts as an empty object; a missing test directory raises ValueError.
python::PyResult<python::Object> py_get_test_examples(std::string config_json,
                                                      std::string project_root,
                                                      std::string file_path,
                                                      std::string method_name,
                                                      std::optional<std::string> class_name);

}  // namespace vyr::lookups
