// What a walk over arbitrary Python data needs: the kinds of objects it meets, and their items
// as C++ values. Every function expects the GIL to be held.
#pragma once

#include <utility>
#include <vector>

#include "python/failure.hpp"

namespace vyr::python {

// Instances of the type or of a subclass (bool counts as an int).
bool is_int(const Object& object);
bool is_float(const Object& object);
bool is_tuple(const Object& object);
// set, frozenset or a subclass of either.
bool is_set(const Object& object);
bool is_none(const Object& object);
bool is_callable(const Object& object);

// The items a list or tuple stores, read directly (a subclass's own iteration is not used).
std::vector<Object> sequence_items(const Object& list_or_tuple);

// mapping.items() as pairs (a dict's own entries when it is exactly a dict); ValueError
// "items must return 2-tuples" for an item that is not a pair.
PyResult<std::vector<std::pair<Object, Object>>> mapping_items(const Object& mapping);

// list(iterable), and sorted(iterable): the exceptions of the iteration or the comparisons
// pass through.
PyResult<std::vector<Object>> items_of(const Object& iterable);
PyResult<std::vector<Object>> sorted_items_of(const Object& iterable);

}  // namespace vyr::python
