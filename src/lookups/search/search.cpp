#include "lookups/search/search.hpp"

#include "common/utf8.hpp"
#include "lookups/search/expression.hpp"
#include "lookups/search/line_search.hpp"
#include "lookups/search/text_file.hpp"
#include "lookups/search/walker.hpp"

namespace vyr::search {
namespace {

struct CompiledRequest {
  Expression content;
  std::vector<Expression> file_filters;
};

Result<CompiledRequest> compile_request(const SearchRequest& request) {
  auto content = compile_expression(request.pattern);
  if (!content) return std::unexpected(std::move(content.error()));
  CompiledRequest compiled{std::move(*content), {}};
  for (const std::string& file_pattern : request.file_patterns) {
    auto filter = compile_expression(glob_to_regex(file_pattern));
    if (!filter) return std::unexpected(std::move(filter.error()));
    compiled.file_filters.push_back(std::move(*filter));
  }
  return compiled;
}

bool passes_filters(const CompiledRequest& compiled, std::string_view path) {
  if (compiled.file_filters.empty()) return true;
  for (const Expression& filter : compiled.file_filters) {
    if (text_matches(path, filter)) return true;
  }
  return false;
}

// Calls on_text(path text, file text) for each regular UTF-8 file that passes the filters,
// until on_text returns false.
template <class OnText>
Result<void> for_each_text_file(const SearchRequest& request, OnText on_text) {
  auto compiled = compile_request(request);
  if (!compiled) return std::unexpected(std::move(compiled.error()));
  std::string content;
  bool going = true;
  build_search_walker(request.root, request.environment).walk([&](const WalkEntry& entry) {
    if (!going || entry.type != EntryType::File) return;
    std::string path = utf8_lossy(entry.path);
    if (!passes_filters(*compiled, path)) return;
    if (!read_utf8_file(entry.dir_fd, entry.name, content)) return;
    going = on_text(compiled->content, path, content);
  });
  return {};
}

}  // namespace

Result<void> search(const SearchRequest& request, const HitVisitor& visit) {
  return for_each_text_file(
      request, [&](const Expression& expression, std::string_view path, std::string_view text) {
        bool going = true;
        bool first = true;
        for_each_matching_line(text, expression, [&](std::size_t number, std::string_view line) {
          if (!going) return;
          going = visit(SearchHit{path, first, number, first_chars(line, SEARCH_LINE_MAX_CHARS)});
          first = false;
        });
        return going;
      });
}

Result<std::vector<std::string>> search_files(const SearchRequest& request) {
  std::vector<std::string> files;
  auto walked = for_each_text_file(
      request, [&](const Expression& expression, std::string_view path, std::string_view text) {
        if (text_matches(text, expression)) files.emplace_back(path);
        return true;
      });
  if (!walked) return std::unexpected(std::move(walked.error()));
  return files;
}

}  // namespace vyr::search
