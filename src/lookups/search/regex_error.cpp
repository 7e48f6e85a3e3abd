#include "lookups/search/regex_error.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "common/utf8.hpp"

namespace vyr::search {
namespace {

// Columns count characters, not bytes.
std::size_t columns(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !is_utf8_continuation(c); }));
}

struct Line {
  std::size_t start;
  std::string_view text;
};

std::vector<Line> split_lines(std::string_view pattern) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = pattern.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back({start, pattern.substr(start)});
      return lines;
    }
    lines.push_back({start, pattern.substr(start, end - start)});
    start = end + 1;
  }
}

// The marker under `line` for the bytes [begin, end) of the whole pattern, or "" when the
// span does not touch that line.
std::string marker(const Line& line, std::size_t begin, std::size_t end) {
  const std::size_t line_end = line.start + line.text.size();
  if (end <= line.start && !(begin == end && begin == line.start)) return "";
  if (begin > line_end) return "";
  const std::size_t from = std::max(begin, line.start) - line.start;
  const std::size_t to = std::min(end, line_end) - line.start;
  std::string mark(columns(line.text.substr(0, from)), ' ');
  mark.append(std::max<std::size_t>(1, columns(line.text.substr(from, to - from))), '^');
  return mark;
}

}  // namespace

std::string regex_parse_error(std::string_view pattern, PatternSpan faulty,
                              std::string_view reason) {
  const auto [begin, end] = faulty;
  const std::vector<Line> lines = split_lines(pattern);
  std::string text = "regex parse error:\n";
  if (lines.size() == 1) {
    text.append("    ").append(pattern).append("\n");
    text.append("    ").append(marker(lines[0], begin, end)).append("\n");
  } else {
    // Numbered lines between two dividers, as for any pattern that spans lines.
    const std::string divider(79, '~');
    const std::size_t width = std::to_string(lines.size()).size();
    text.append(divider).append("\n");
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string number = std::to_string(i + 1);
      text.append(width - number.size(), ' ').append(number).append(": ");
      text.append(lines[i].text).append("\n");
      const std::string mark = marker(lines[i], begin, end);
      if (!mark.empty()) text.append(width + 2, ' ').append(mark).append("\n");
    }
    text.append(divider).append("\n");
  }
  text.append("error: ").append(reason);
  return text;
}

std::string regex_size_error() {
  return "Compiled regex exceeds size limit of " + std::to_string(kPatternSizeLimit) + " bytes.";
}

}  // namespace vyr::search
