#include "lookups/search/pattern/regex_error.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "common/utf8.hpp"

namespace vyr::search {
namespace {

// Lines and columns count from 1; columns count characters, not bytes.
struct Position {
  std::size_t line;
  std::size_t column;
};

Position position_of(std::string_view pattern, std::size_t offset) {
  Position position{1, 1};
  for (std::size_t i = 0; i < offset && i < pattern.size(); ++i) {
    if (pattern[i] == '\n') {
      ++position.line;
      position.column = 1;
    } else if (!is_utf8_continuation(pattern[i])) {
      ++position.column;
    }
  }
  return position;
}

struct MarkedSpan {
  Position start;
  Position end;
};

// The pattern's lines as shown: split at line feeds, a carriage return before one dropped,
// and nothing after a final line feed.
std::vector<std::string_view> shown_lines(std::string_view pattern) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < pattern.size()) {
    std::size_t end = pattern.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = pattern.size();
    std::string_view line = pattern.substr(start, end - start);
    if (!last && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The carets under one line for the spans that lie on it.
std::string carets(const std::vector<MarkedSpan>& spans, std::size_t padding) {
  std::string notes(padding, ' ');
  std::size_t column = 1;
  for (const MarkedSpan& span : spans) {
    for (; column < span.start.column; ++column) notes += ' ';
    const std::size_t width = std::max<std::size_t>(
        1, span.end.column > span.start.column ? span.end.column - span.start.column : 0);
    notes.append(width, '^');
    column += width;
  }
  return notes;
}

}  // namespace

std::string regex_parse_error(std::string_view pattern, PatternSpan faulty,
                              std::optional<PatternSpan> original, std::string_view reason) {
  const std::vector<std::string_view> lines = shown_lines(pattern);
  std::size_t line_count = lines.size();
  if (pattern.ends_with('\n')) ++line_count;
  const std::size_t number_width = line_count <= 1 ? 0 : std::to_string(line_count).size();

  std::vector<std::vector<MarkedSpan>> by_line(std::max<std::size_t>(line_count, 1));
  std::vector<MarkedSpan> across_lines;
  for (const std::optional<PatternSpan>& span : {std::optional(faulty), original}) {
    if (!span) continue;
    const MarkedSpan marked{position_of(pattern, span->begin), position_of(pattern, span->end)};
    if (marked.start.line != marked.end.line) {
      across_lines.push_back(marked);
    } else if (marked.start.line <= by_line.size()) {
      auto& on_line = by_line[marked.start.line - 1];
      on_line.push_back(marked);
      std::sort(on_line.begin(), on_line.end(), [](const MarkedSpan& a, const MarkedSpan& b) {
        return a.start.column < b.start.column;
      });
    }
  }

  std::string notated;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (number_width > 0) {
      const std::string number = std::to_string(i + 1);
      notated.append(number_width - number.size(), ' ').append(number).append(": ");
    } else {
      notated.append("    ");
    }
    notated.append(lines[i]).append("\n");
    if (!by_line[i].empty()) {
      notated.append(carets(by_line[i], number_width == 0 ? 4 : number_width + 2)).append("\n");
    }
  }

  std::string text = "regex parse error:\n";
  if (pattern.find('\n') == std::string_view::npos) {
    text.append(notated);
  } else {
    const std::string divider(79, '~');
    text.append(divider).append("\n").append(notated).append(divider).append("\n");
    for (const MarkedSpan& span : across_lines) {
      text.append("on line " + std::to_string(span.start.line) + " (column " +
                  std::to_string(span.start.column) + ") through line " +
                  std::to_string(span.end.line) + " (column " +
                  std::to_string(span.end.column - 1) + ")\n");
    }
  }
  text.append("error: ").append(reason);
  return text;
}

std::string regex_size_error() {
  return "Compiled regex exceeds size limit of " + std::to_string(kPatternSizeLimit) + " bytes.";
}

}  // namespace vyr::search
