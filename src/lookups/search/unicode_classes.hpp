// Unicode meanings of the Perl classes \d, \s and \w, as regular-expression class items and
// as a code point test. The expression library reads these classes as ASCII only.
#pragma once

#include <string>
#include <string_view>

namespace vyr::search {

// Class items (the text between "[" and "]") for the class letter d, s or w.
std::string_view class_items(char letter);

// Class items for the complement of \s (what [^\s] holds), for use inside a class.
const std::string& non_space_items();

// Class items for the complement of \w (what \W holds), as explicit ranges, for use inside a
// class; worked out on first use.
const std::string& non_word_items();

// Items of \D, for use inside a class.
inline constexpr std::string_view kNonDigitItems = "\\P{Nd}";

// Whether the code point has the Unicode White_Space property.
bool is_white_space(char32_t code_point);

}  // namespace vyr::search
