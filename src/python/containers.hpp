// Building Python lists, dicts and ints from plain values.
#pragma once

#include <cstdint>
#include <string_view>

#include "python/failure.hpp"

namespace vyr::python {

PyResult<Object> new_list();
PyResult<void> list_append(const Object& list, Object item);

PyResult<Object> new_dict();
// dict[key] = value; keys keep the order in which they are set.
PyResult<void> dict_set(const Object& dict, std::string_view key, Object value);

PyResult<Object> to_int(std::uint64_t value);

}  // namespace vyr::python
