#include "jobs/json_safe.hpp"

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "python/builtins.hpp"
#include "python/data_kinds.hpp"
#include "python/interpreter.hpp"
#include "python/text.hpp"

namespace vyr::jobs {
namespace {

using python::Object;
using python::PyResult;

// What json.dumps writes by itself, as a value and as a key.
bool is_json_scalar(const Object& value) {
  return python::is_str(value) || python::is_int(value) || python::is_float(value) ||
         python::is_none(value);
}

// "module.qualname" of a class or function ("qualname" alone when __module__ is not a str);
// no value for anything else.
PyResult<std::optional<Object>> qualified_name(const Object& value) {
  if (!python::is_callable(value)) return std::nullopt;
  auto qualname = python::optional_attribute(value, "__qualname__");
  if (!qualname) return python::failed(std::move(qualname.error()));
  if (!*qualname || !python::is_str(**qualname)) return std::nullopt;
  auto module = python::optional_attribute(value, "__module__");
  if (!module) return python::failed(std::move(module.error()));
  std::string text = python::lossy_text_of((*qualname)->get());
  if (*module && python::is_str(**module)) {
    text = python::lossy_text_of((*module)->get()) + "." + text;
  }
  auto name = python::to_str(text);
  if (!name) return python::failed(std::move(name.error()));
  return std::move(*name);
}

// A class or function as its name, anything else as str().
PyResult<Object> text_of(const Object& value) {
  auto name = qualified_name(value);
  if (!name) return python::failed(std::move(name.error()));
  if (*name) return std::move(**name);
  return python::str_of(value);
}

// Copies depth first with a stack of its own, so that no nesting can exhaust the thread's
// stack: how deep data may go is json.dumps's own rule (RecursionError).
class JsonSafeCopy {
 public:
  PyResult<Object> copy(const Object& value) {
    auto root = start(value);
    if (!root) return root;
    while (!open_.empty()) {
      OpenContainer& top = open_.back();
      if (top.next == top.items.size()) {
        open_.pop_back();
        continue;
      }
      // Taken out of `top`, which starting the item may move by opening a container.
      auto [key, item] = std::move(top.items[top.next++]);
      Object container = top.copy.new_reference();
      auto safe_key = !key || is_json_scalar(key) ? key.new_reference() : text_of(key);
      if (!safe_key) return safe_key;
      auto safe_item = start(item);
      if (!safe_item) return safe_item;
      if (auto stored = store(container, *safe_key, *safe_item); !stored) {
        return python::failed(std::move(stored.error()));
      }
    }
    return root;
  }

 private:
  // A container copied so far: its items (keys empty for a list) and the next one to copy.
  struct OpenContainer {
    Object copy;
    std::vector<std::pair<Object, Object>> items;
    std::size_t next = 0;
  };

  // The copy of `value`; a container's copy is made empty and opened for its items.
  PyResult<Object> start(const Object& value) {
    if (is_json_scalar(value)) return value.new_reference();
    if (auto made = copies_.find(value.get()); made != copies_.end()) {
      return made->second.second.new_reference();
    }
    if (python::is_dict(value)) {
      auto items = python::mapping_items(value);
      if (!items) return python::failed(std::move(items.error()));
      return open(value, python::new_dict(), std::move(*items));
    }
    if (python::is_list(value) || python::is_tuple(value)) {
      return open(value, python::new_list(), unkeyed(python::sequence_items(value)));
    }
    if (python::is_set(value)) {
      auto items = python::sorted_items_of(value);
      if (!items && items.error().is_type_error()) items = python::items_of(value);
      if (!items) return python::failed(std::move(items.error()));
      return open(value, python::new_list(), unkeyed(std::move(*items)));
    }
    return text_of(value);
  }

  // Opens `copy` for the items and remembers it as the copy of `original`, so that an item
  // leading back to the original finds it.
  PyResult<Object> open(const Object& original, PyResult<Object> copy,
                        std::vector<std::pair<Object, Object>> items) {
    if (!copy) return copy;
    copies_.emplace(original.get(), std::pair{original.new_reference(), copy->new_reference()});
    open_.push_back({copy->new_reference(), std::move(items), 0});
    return copy;
  }

  static std::vector<std::pair<Object, Object>> unkeyed(std::vector<Object> items) {
    std::vector<std::pair<Object, Object>> pairs;
    pairs.reserve(items.size());
    for (Object& item : items) pairs.emplace_back(Object(), std::move(item));
    return pairs;
  }

  static PyResult<void> store(const Object& container, const Object& key, const Object& item) {
    if (python::is_dict(container)) return python::dict_set(container, key, item);
    return python::list_append(container, item);
  }

  std::vector<OpenContainer> open_;
  // Copies made so far, by original; the originals are held so that no address is reused.
  std::unordered_map<PyObject*, std::pair<Object, Object>> copies_;
};

}  // namespace

python::PyResult<python::Object> json_safe(const python::Object& value) {
  return JsonSafeCopy().copy(value);
}

}  // namespace vyr::jobs
