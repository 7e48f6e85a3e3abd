#include "lookups/search/unicode_classes.hpp"

#include <array>
#include <cstdio>
#include <vector>

#include <re2/re2.h>

#include "common/utf8.hpp"

namespace vyr::search {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// White_Space (Unicode 15).
constexpr std::array<Range, 10> kWhiteSpace{{
    {0x09, 0x0D},
    {0x20, 0x20},
    {0x85, 0x85},
    {0xA0, 0xA0},
    {0x1680, 0x1680},
    {0x2000, 0x200A},
    {0x2028, 0x2029},
    {0x202F, 0x202F},
    {0x205F, 0x205F},
    {0x3000, 0x3000},
}};

constexpr char32_t kLastCodePoint = 0x10FFFF;

void append_code_point(std::string& items, char32_t code_point) {
  char escape[16];
  std::snprintf(escape, sizeof escape, "\\x{%X}", static_cast<unsigned>(code_point));
  items += escape;
}

void append_range(std::string& items, char32_t first, char32_t last) {
  append_code_point(items, first);
  if (last != first) {
    items += '-';
    append_code_point(items, last);
  }
}

std::string white_space_items() {
  std::string items;
  for (const Range& range : kWhiteSpace) append_range(items, range.first, range.last);
  return items;
}

// Items for the code points outside the ranges, which come in ascending order.
template <class Ranges>
std::string complement_items(const Ranges& ranges) {
  std::string items;
  char32_t next = 0;
  for (const Range& range : ranges) {
    if (range.first > next) append_range(items, next, range.first - 1);
    next = range.last + 1;
  }
  if (next <= kLastCodePoint) append_range(items, next, kLastCodePoint);
  return items;
}

// Alphabetic, marks, decimal digits, connector punctuation and the join controls. Alphabetic
// is letters, letter numbers and Other_Alphabetic, whose members outside the marks are the
// circled and squared Latin letters.
constexpr std::string_view kWordItems =
    "\\p{L}\\p{M}\\p{Nd}\\p{Pc}\\p{Nl}\\x{200C}\\x{200D}\\x{24B6}-\\x{24E9}"
    "\\x{1F130}-\\x{1F149}\\x{1F150}-\\x{1F169}\\x{1F170}-\\x{1F189}";

constexpr std::string_view kDigitItems = "\\p{Nd}";

// The code points of \w as ranges. RE2 knows the properties that make it up but cannot take
// their union's complement inside a class, so it is asked once about every code point in order.
std::vector<Range> word_ranges() {
  std::string every_code_point;
  every_code_point.reserve(4 * (kLastCodePoint + 1));
  for (char32_t code_point = 0; code_point <= kLastCodePoint; ++code_point) {
    if (code_point < 0xD800 || code_point > 0xDFFF) append_utf8(every_code_point, code_point);
  }
  re2::RE2::Options options;
  options.set_log_errors(false);
  const re2::RE2 word_run("[" + std::string(kWordItems) + "]+", options);
  const std::string_view text = every_code_point;
  std::vector<Range> ranges;
  re2::StringPiece run;
  std::size_t from = 0;
  while (from < text.size() &&
         word_run.Match(text, from, text.size(), re2::RE2::UNANCHORED, &run, 1)) {
    const auto begin = static_cast<std::size_t>(run.data() - text.data());
    std::size_t last = begin + run.size() - 1;
    while (is_utf8_continuation(text[last])) --last;
    ranges.push_back(
        {decode_utf8_at(text, begin).code_point, decode_utf8_at(text, last).code_point});
    from = begin + run.size();
  }
  return ranges;
}

}  // namespace

std::string_view class_items(char letter) {
  static const std::string space = white_space_items();
  switch (letter) {
    case 'd':
      return kDigitItems;
    case 's':
      return space;
    default:
      return kWordItems;
  }
}

const std::string& non_space_items() {
  static const std::string items = complement_items(kWhiteSpace);
  return items;
}

const std::string& non_word_items() {
  static const std::string items = complement_items(word_ranges());
  return items;
}

bool is_white_space(char32_t code_point) {
  for (const Range& range : kWhiteSpace) {
    if (code_point >= range.first && code_point <= range.last) return true;
  }
  return false;
}

}  // namespace vyr::search
