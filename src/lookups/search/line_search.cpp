#include "lookups/search/line_search.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "common/utf8.hpp"

namespace vyr::search {
namespace {

// Text searched for the prefilter's strings at once, rounded up to a whole line.
constexpr std::size_t kWindowSize = 256 * 1024;

std::size_t line_end_from(std::string_view text, std::size_t at) {
  const std::size_t end = text.find('\n', at);
  return end == std::string_view::npos ? text.size() : end;
}

struct Span {
  std::size_t begin;
  std::size_t end;
};

// The leftmost match of the line-boundary form that starts at or after `from`.
std::optional<Span> next_candidate(std::string_view text, std::size_t from,
                                   const Expression& expression) {
  if (expression.literal) {
    const std::size_t begin = expression.literal->find(text, from);
    if (begin == std::string_view::npos) return std::nullopt;
    return Span{begin, begin + expression.literal->needle().size()};
  }
  re2::StringPiece found;
  if (!expression.line_candidates->Match(re2::StringPiece(text.data(), text.size()), from,
                                         text.size(), re2::RE2::UNANCHORED, &found, 1)) {
    return std::nullopt;
  }
  const auto begin = static_cast<std::size_t>(found.data() - text.data());
  return Span{begin, begin + found.size()};
}

// Every line on its own; for texts with carriage returns, which the whole-text search below
// would see at line ends, and for patterns best run on one line at a time.
void match_each_line(std::string_view text, const Expression& expression,
                     const LineVisitor& on_line) {
  std::size_t number = 1;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = line_end_from(text, start);
    std::string_view line = text.substr(start, end - start);
    if (end < text.size() && line.ends_with('\r')) line.remove_suffix(1);
    if (matches_line(expression, line)) on_line(number, line);
    ++number;
    start = end + 1;
  }
}

// One search over the whole text finds the next line that may match: a match inside one
// line is a match of that line; a match across lines has each line it touches checked alone.
// Lines before a match start cannot match, since any match of a line alone is also a match
// of the line-boundary form in the whole text.
// Matching lines come in runs, and one line alone is quicker to check than a search for the
// next match with its start: after a matching line the next one is tried alone first.
void match_through_text(std::string_view text, const Expression& expression,
                        const LineVisitor& on_line) {
  std::size_t number = 1;  // of the line that starts at `position`
  std::size_t position = 0;
  bool after_match = false;
  while (position < text.size()) {
    if (after_match) {
      const std::size_t line_end = line_end_from(text, position);
      const std::string_view line = text.substr(position, line_end - position);
      after_match = matches_line(expression, line);
      if (after_match) on_line(number, line);
      ++number;
      position = line_end + 1;
      continue;
    }
    const std::optional<Span> found = next_candidate(text, position, expression);
    if (!found) return;
    const auto [begin, end] = *found;
    if (begin == text.size() && text.back() == '\n') return;  // after the last line
    const std::string_view skipped = text.substr(position, begin - position);
    number += static_cast<std::size_t>(std::count(skipped.begin(), skipped.end(), '\n'));
    const std::size_t last_break = skipped.rfind('\n');
    std::size_t line_start =
        last_break == std::string_view::npos ? position : position + last_break + 1;
    std::size_t line_end = line_end_from(text, begin);
    if (end <= line_end) {
      on_line(number, text.substr(line_start, line_end - line_start));
      after_match = true;
    } else {
      while (true) {
        const std::string_view line = text.substr(line_start, line_end - line_start);
        after_match = matches_line(expression, line);
        if (after_match) on_line(number, line);
        if (line_end + 1 >= end || line_end == text.size()) break;
        ++number;
        line_start = line_end + 1;
        line_end = line_end_from(text, line_start);
      }
    }
    ++number;
    position = line_end + 1;
  }
}

// The starts of the lines in `text` that hold one of the prefilter's strings, ascending.
// The strings hold no line feed, so each occurrence lies within one line.
std::vector<std::size_t> lines_holding_literals(std::string_view text, const Prefilter& prefilter) {
  std::vector<std::size_t> starts;
  std::size_t line_start = 0;
  std::size_t line_end = 0;  // the last line found; empty at first
  prefilter.scanner.for_each_start(text, [&](std::size_t at) {
    if (at >= line_start && at < line_end) return true;
    const std::size_t last_break = text.substr(0, at).rfind('\n');
    line_start = last_break == std::string_view::npos ? 0 : last_break + 1;
    line_end = line_end_from(text, at);
    starts.push_back(line_start);
    return true;
  });
  if (!std::is_sorted(starts.begin(), starts.end())) std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  return starts;
}

// Only the lines that hold one of the prefilter's strings, each checked alone (or taken as
// it is when holding a string is a match). The text goes in windows of whole lines, which
// bounds what is collected at once.
void match_prefiltered_lines(std::string_view text, const Expression& expression,
                             const LineVisitor& on_line) {
  const Prefilter& prefilter = *expression.prefilter;
  std::size_t number = 1;  // of the line that starts at `counted`
  std::size_t counted = 0;
  for (std::size_t window = 0; window < text.size();) {
    const std::size_t window_end =
        window + kWindowSize >= text.size()
            ? text.size()
            : std::min(line_end_from(text, window + kWindowSize) + 1, text.size());
    const std::string_view lines = text.substr(window, window_end - window);
    for (const std::size_t start : lines_holding_literals(lines, prefilter)) {
      const std::size_t line_start = window + start;
      const std::string_view skipped = text.substr(counted, line_start - counted);
      number += static_cast<std::size_t>(std::count(skipped.begin(), skipped.end(), '\n'));
      const std::size_t line_end = line_end_from(text, line_start);
      std::string_view line = text.substr(line_start, line_end - line_start);
      if (line_end < text.size() && line.ends_with('\r')) line.remove_suffix(1);
      if (prefilter.complete || matches_line(expression, line)) on_line(number, line);
      ++number;
      counted = line_end + 1;
    }
    window = window_end;
  }
}

}  // namespace

void for_each_matching_line(std::string_view text, const Expression& expression,
                            const LineVisitor& on_line) {
  if (expression.prefilter && !expression.literal) {
    match_prefiltered_lines(text, expression, on_line);
  } else if (expression.line_by_line || text.find('\r') != std::string_view::npos) {
    match_each_line(text, expression, on_line);
  } else {
    match_through_text(text, expression, on_line);
  }
}

bool text_matches(std::string_view text, const Expression& expression) {
  if (expression.prefilter && !expression.literal && !expression.prefilter->at_text_start) {
    if (!expression.prefilter->scanner.found_in(text)) return false;
    if (expression.prefilter->complete) return true;
  }
  return matches_anywhere(expression, text);
}

std::string_view first_chars(std::string_view text, std::size_t max_chars) {
  if (text.size() <= max_chars) return text;  // no more characters than bytes
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_utf8_continuation(text[i])) continue;
    if (chars == max_chars) return text.substr(0, i);
    ++chars;
  }
  return text;
}

}  // namespace vyr::search
