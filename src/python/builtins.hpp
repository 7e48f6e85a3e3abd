// Python's built-in containers and scalars: dict, list, bool, and membership tests.
// Every function expects the GIL to be held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "python/failure.hpp"

namespace vyr::python {

PyResult<Object> new_dict();
PyResult<Object> new_list();
Object new_bool(bool value);

// Instances of dict / list or of their subclasses.
bool is_dict(const Object& object);
bool is_list(const Object& object);
bool is_str(const Object& object);

PyResult<void> dict_set(const Object& dict, const Object& key, const Object& value);
// Stores under a str key made from UTF-8 text.
PyResult<void> dict_set(const Object& dict, std::string_view key, const Object& value);
// dict[key] without __missing__ or overridden __getitem__; no value when the key is absent.
PyResult<std::optional<Object>> dict_lookup(const Object& dict, std::string_view key);

// `item in container`.
PyResult<bool> contains(const Object& container, const Object& item);

PyResult<void> list_append(const Object& list, const Object& item);
std::size_t list_length(const Object& list);
// The item at `index`, which must be below the list's current length.
Object list_item(const Object& list, std::size_t index);

// A new list of convert(item) for each item, in order; the first failure ends it.
template <class Items, class Convert>
PyResult<Object> list_of(const Items& items, Convert convert) {
  auto list = new_list();
  if (!list) return list;
  for (const auto& item : items) {
    auto object = convert(item);
    if (!object) return object;
    if (auto appended = list_append(*list, *object); !appended) {
      return failed(std::move(appended.error()));
    }
  }
  return list;
}

// Walks a dict's entries in their order, holding a reference to each entry it hands out so
// that code run between steps may do anything. A dict changed since the walk began aborts the
// call (a Panic) with the interpreter's own words: "dictionary changed size during iteration",
// or "dictionary keys changed during iteration" when more entries turn up than were counted.
class DictWalk {
 public:
  explicit DictWalk(const Object& dict);

  // The next (key, value), or no value at the end.
  std::optional<std::pair<Object, Object>> next();

 private:
  Object dict_;
  Py_ssize_t size_;
  Py_ssize_t remaining_;
  Py_ssize_t position_ = 0;
};

}  // namespace vyr::python
