// Building Python lists and dicts from C++ results.
#pragma once

#include <string_view>

#include "python/failure.hpp"

namespace vyr::python {

PyResult<Object> new_list();
PyResult<void> list_append(const Object& list, const Object& item);

PyResult<Object> new_dict();
// dict[key] = value, inserted after the keys already there.
PyResult<void> dict_set(const Object& dict, std::string_view key, const Object& value);

}  // namespace vyr::python
