#include "lookups/fastapi/describe.hpp"

#include <cstddef>
#include <optional>

#include "lookups/fastapi/resolve.hpp"
#include "python/builtins.hpp"
#include "python/convert.hpp"
#include "python/interpreter.hpp"
#include "python/text.hpp"

namespace vyr::lookups {
namespace {

using python::Object;
using python::PyResult;

// An attribute read that raises, whatever it raises, only leaves the value out.
std::optional<Object> read(const Object& object, std::string_view name) {
  auto value = python::get_attribute(object, name);
  if (!value) return std::nullopt;
  return std::move(*value);
}

std::optional<Object> present(PyResult<Object> value) {
  if (!value) return std::nullopt;
  return std::move(*value);
}

// Stores `value` under `key` when there is a value.
PyResult<void> store_if(const Object& dict, std::string_view key,
                        const std::optional<Object>& value) {
  if (!value) return {};
  return python::dict_set(dict, key, *value);
}

// One description per item of `items` when it is a list, walked by index up to the length
// it had at the start and ending early if it shrinks meanwhile.
template <class Describe>
PyResult<Object> describe_each(const std::optional<Object>& items, Describe describe) {
  auto descriptions = python::new_list();
  if (!descriptions || !items || !python::is_list(*items)) return descriptions;
  const std::size_t length = python::list_length(*items);
  for (std::size_t i = 0; i < length && i < python::list_length(*items); ++i) {
    auto description = describe(python::list_item(*items, i), i);
    if (!description) return description;
    if (auto appended = python::list_append(*descriptions, *description); !appended) {
      return python::failed(std::move(appended.error()));
    }
  }
  return descriptions;
}

// The route's `__dict__` entries under str keys that the description lacks so far; the keys
// become plain str.
PyResult<void> merge_instance_dict(const Object& description, const Object& route) {
  std::optional<Object> instance_dict = read(route, "__dict__");
  if (!instance_dict || !python::is_dict(*instance_dict)) return {};
  python::DictWalk walk(*instance_dict);
  while (auto entry = walk.next()) {
    if (!python::is_str(entry->first)) continue;
    auto text = python::utf8_of(entry->first.get());
    if (!text) continue;
    auto key = python::to_str(*text);
    if (!key) return python::failed(std::move(key.error()));
    auto taken = python::contains(description, *key);
    if (!taken) return python::failed(std::move(taken.error()));
    if (*taken) continue;
    if (auto stored = python::dict_set(description, *key, entry->second); !stored) return stored;
  }
  return {};
}

// The `__name__` of the route's type, when it is a str.
std::optional<Object> type_name(const Object& route) {
  std::optional<Object> name = read(python::type_of(route), "__name__");
  if (!name || !python::is_str(*name)) return std::nullopt;
  return name;
}

PyResult<Object> describe_route(const Object& route, std::size_t index) {
  auto description = python::new_dict();
  if (!description) return description;
  auto position = python::to_python(static_cast<std::int64_t>(index));
  if (!position) return position;
  if (auto stored = python::dict_set(*description, "route_index", *position); !stored) {
    return python::failed(std::move(stored.error()));
  }
  for (const std::string_view name : ROUTE_ATTRIBUTES) {
    if (auto stored = store_if(*description, name, read(route, name)); !stored) {
      return python::failed(std::move(stored.error()));
    }
  }
  if (auto merged = merge_instance_dict(*description, route); !merged) {
    return python::failed(std::move(merged.error()));
  }
  // These replace a `__dict__` entry of the same name, which keeps its place.
  const std::pair<std::string_view, std::optional<Object>> computed[] = {
      {"str_repr", present(python::str_of(route))},
      {"repr_repr", present(python::repr_of(route))},
      {"type_name", type_name(route)},
  };
  for (const auto& [key, value] : computed) {
    if (auto stored = store_if(*description, key, value); !stored) {
      return python::failed(std::move(stored.error()));
    }
  }
  return description;
}

PyResult<Object> routes_section(const Object& app) {
  return describe_each(read(app, "routes"), describe_route);
}

// The schemas of an `openapi` dict (never called when it is a method) under "models".
PyResult<Object> schemas_section(const Object& app) {
  auto section = python::new_dict();
  if (!section) return section;
  std::optional<Object> openapi = read(app, "openapi");
  if (!openapi || !python::is_dict(*openapi)) return section;
  auto components = python::dict_lookup(*openapi, "components");
  if (!components) return python::failed(std::move(components.error()));
  if (!*components || !python::is_dict(**components)) return section;
  auto schemas = python::dict_lookup(**components, "schemas");
  if (!schemas) return python::failed(std::move(schemas.error()));
  if (auto stored = store_if(*section, "models", *schemas); !stored) {
    return python::failed(std::move(stored.error()));
  }
  return section;
}

PyResult<Object> app_info_section(const Object& app) {
  auto section = python::new_dict();
  if (!section) return section;
  for (const std::string_view name : {"title", "description", "version"}) {
    if (auto stored = store_if(*section, name, read(app, name)); !stored) {
      return python::failed(std::move(stored.error()));
    }
  }
  // Read again: the application's code may have changed it since the routes were described.
  std::optional<Object> routes = read(app, "routes");
  if (routes && python::is_list(*routes)) {
    auto count = python::to_python(static_cast<std::int64_t>(python::list_length(*routes)));
    if (!count) return count;
    if (auto stored = python::dict_set(*section, "routes_count", *count); !stored) {
      return python::failed(std::move(stored.error()));
    }
  }
  return section;
}

// `name` and `module` of a class or function, each when it reads.
PyResult<void> store_origin(const Object& description, const std::optional<Object>& origin) {
  if (!origin) return {};
  if (auto stored = store_if(description, "name", read(*origin, "__name__")); !stored) {
    return stored;
  }
  return store_if(description, "module", read(*origin, "__module__"));
}

PyResult<Object> describe_middleware(const Object& middleware, std::size_t) {
  auto description = python::new_dict();
  if (!description) return description;
  if (auto stored = store_origin(*description, read(middleware, "cls")); !stored) {
    return python::failed(std::move(stored.error()));
  }
  if (auto stored = store_if(*description, "options", read(middleware, "options")); !stored) {
    return python::failed(std::move(stored.error()));
  }
  return description;
}

PyResult<Object> describe_dependency(const Object& dependency, std::size_t) {
  auto description = python::new_dict();
  if (!description) return description;
  if (auto stored = store_origin(*description, read(dependency, "dependency")); !stored) {
    return python::failed(std::move(stored.error()));
  }
  return description;
}

PyResult<Object> middleware_section(const Object& app) {
  return describe_each(read(app, "user_middleware"), describe_middleware);
}

PyResult<Object> dependencies_section(const Object& app) {
  return describe_each(read(app, "dependencies"), describe_dependency);
}

PyResult<Object> exception_handlers_section(const Object& app) {
  auto section = python::new_dict();
  if (!section) return section;
  if (auto stored = store_if(*section, "handlers", read(app, "exception_handlers")); !stored) {
    return python::failed(std::move(stored.error()));
  }
  return section;
}

struct Section {
  std::string_view key;
  PyResult<Object> (*build)(const Object& app);
};

constexpr Section kSections[] = {
    {"routes", routes_section},
    {"schemas", schemas_section},
    {"app_info", app_info_section},
    {"middleware", middleware_section},
    {"dependencies", dependencies_section},
    {"exception_handlers", exception_handlers_section},
};

PyResult<Object> failure_form(const std::string& app_path) {
  auto description = python::new_dict();
  if (!description) return description;
  auto error = python::to_str("Could not load FastAPI app from: " + app_path);
  if (!error) return error;
  if (auto stored = python::dict_set(*description, "success", python::new_bool(false)); !stored) {
    return python::failed(std::move(stored.error()));
  }
  if (auto stored = python::dict_set(*description, "error", *error); !stored) {
    return python::failed(std::move(stored.error()));
  }
  return description;
}

PyResult<Object> success_form(const Object& app, const std::string& app_path) {
  auto description = python::new_dict();
  if (!description) return description;
  auto path = python::to_str(app_path);
  if (!path) return path;
  if (auto stored = python::dict_set(*description, "success", python::new_bool(true)); !stored) {
    return python::failed(std::move(stored.error()));
  }
  if (auto stored = python::dict_set(*description, "app_path", *path); !stored) {
    return python::failed(std::move(stored.error()));
  }
  for (const Section& section : kSections) {
    // A section that cannot be built is left out; the others still are.
    auto built = section.build(app);
    if (!built) continue;
    if (auto stored = python::dict_set(*description, section.key, *built); !stored) {
      return python::failed(std::move(stored.error()));
    }
  }
  return description;
}

}  // namespace

PyResult<Object> collect_fastapi_routes(const std::string& app_path) {
  auto app = resolve_fastapi_app(app_path);
  if (!app) return python::failed(std::move(app.error()));
  if (!*app) return failure_form(app_path);
  return success_form(**app, app_path);
}

}  // namespace vyr::lookups
