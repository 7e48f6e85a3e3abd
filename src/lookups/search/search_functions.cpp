#include "lookups/search/search_functions.hpp"

#include <array>
#include <functional>
#include <utility>

#include "lookups/search/search.hpp"
#include "python/builtins.hpp"
#include "python/convert.hpp"
#include "python/text.hpp"

namespace vyr::search {
namespace {

// The whole call keeps the GIL: the walk is short and shares nothing with other threads.
SearchRequest request_of(std::string root, std::string pattern,
                         std::optional<std::string> file_pattern) {
  SearchRequest request{std::move(root), std::move(pattern), {}, GitEnvironment::from_process()};
  if (file_pattern) request.file_patterns.push_back(std::move(*file_pattern));
  return request;
}

// The result list, filled as the walk finds hits: the keys are made once and each file's
// path once, shared by the file's hits.
class HitList {
 public:
  python::PyResult<void> start() {
    for (auto& [key, text] : keys()) {
      auto made = python::to_str(text);
      if (!made) return python::failed(std::move(made.error()));
      key.get() = std::move(*made);
    }
    auto list = python::new_list();
    if (!list) return python::failed(std::move(list.error()));
    list_ = std::move(*list);
    return {};
  }

  python::PyResult<void> add(const SearchHit& hit) {
    if (hit.first_in_file) {
      auto path = python::to_str(hit.file);
      if (!path) return python::failed(std::move(path.error()));
      path_ = std::move(*path);
    }
    auto dict = python::new_dict();
    if (!dict) return python::failed(std::move(dict.error()));
    auto line = python::to_python(static_cast<std::int64_t>(hit.line));
    if (!line) return python::failed(std::move(line.error()));
    auto content = python::to_str(hit.content);
    if (!content) return python::failed(std::move(content.error()));
    if (auto set = python::dict_set(*dict, file_key_, path_); !set) return set;
    if (auto set = python::dict_set(*dict, line_key_, *line); !set) return set;
    if (auto set = python::dict_set(*dict, content_key_, *content); !set) return set;
    return python::list_append(list_, *dict);
  }

  python::Object take() { return std::move(list_); }

 private:
  std::array<std::pair<std::reference_wrapper<python::Object>, const char*>, 3> keys() {
    return {{{file_key_, "file"}, {line_key_, "line"}, {content_key_, "content"}}};
  }

  python::Object file_key_, line_key_, content_key_;
  python::Object path_;
  python::Object list_;
};

}  // namespace

python::PyResult<python::Object> py_rg_search(std::string root, std::string pattern,
                                              std::optional<std::string> file_pattern) {
  HitList hits;
  if (auto started = hits.start(); !started) return python::failed(std::move(started.error()));
  std::optional<python::Failure> failure;
  auto searched = search(request_of(std::move(root), std::move(pattern), std::move(file_pattern)),
                         [&](const SearchHit& hit) {
                           auto added = hits.add(hit);
                           if (!added) failure.emplace(std::move(added.error()));
                           return added.has_value();
                         });
  if (!searched) return python::failed(python::Failure::runtime_error(searched.error().message));
  if (failure) return python::failed(std::move(*failure));
  return hits.take();
}

python::PyResult<python::Object> py_rg_search_files(std::string root, std::string pattern,
                                                    std::optional<std::string> file_pattern) {
  auto files =
      search_files(request_of(std::move(root), std::move(pattern), std::move(file_pattern)));
  if (!files) return python::failed(python::Failure::runtime_error(files.error().message));
  return python::list_of(*files, [](const std::string& file) { return python::to_str(file); });
}

}  // namespace vyr::search
