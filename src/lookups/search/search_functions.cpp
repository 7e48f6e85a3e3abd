#include "lookups/search/search_functions.hpp"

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

python::PyResult<python::Object> hit_dict(const SearchHit& hit) {
  auto dict = python::new_dict();
  if (!dict) return dict;
  auto file = python::to_str(hit.file);
  if (!file) return file;
  if (auto set = python::dict_set(*dict, "file", std::move(*file)); !set) {
    return python::failed(std::move(set.error()));
  }
  auto line = python::to_python(static_cast<std::int64_t>(hit.line));
  if (!line) return line;
  if (auto set = python::dict_set(*dict, "line", std::move(*line)); !set) {
    return python::failed(std::move(set.error()));
  }
  auto content = python::to_str(hit.content);
  if (!content) return content;
  if (auto set = python::dict_set(*dict, "content", std::move(*content)); !set) {
    return python::failed(std::move(set.error()));
  }
  return dict;
}

}  // namespace

python::PyResult<python::Object> py_rg_search(std::string root, std::string pattern,
                                              std::optional<std::string> file_pattern) {
  auto hits = search(request_of(std::move(root), std::move(pattern), std::move(file_pattern)));
  if (!hits) return python::failed(python::Failure::runtime_error(hits.error().message));
  return python::list_of(*hits, hit_dict);
}

python::PyResult<python::Object> py_rg_search_files(std::string root, std::string pattern,
                                                    std::optional<std::string> file_pattern) {
  auto files =
      search_files(request_of(std::move(root), std::move(pattern), std::move(file_pattern)));
  if (!files) return python::failed(python::Failure::runtime_error(files.error().message));
  return python::list_of(*files, [](const std::string& file) { return python::to_str(file); });
}

}  // namespace vyr::search
