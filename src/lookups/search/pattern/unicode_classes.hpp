// The code point sets behind a pattern's classes: \d \s \w, [:name:] classes, \p{...}
// properties, and the closure of a set under simple case folding. The data is Unicode 16.0,
// from the tables in unicode_tables/, and names resolve as the pinned dialect resolves them.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "lookups/search/pattern/code_point_set.hpp"

namespace vyr::search {

// \d, \s or \w (by its lower-case letter): Unicode-aware, or the ASCII forms.
CodePointSet unicode_perl_class(char letter);
CodePointSet ascii_perl_class(char letter);

// A [:name:] class (alnum, alpha, ascii, blank, cntrl, digit, graph, lower, print, punct,
// space, upper, word, xdigit); nothing for another name.
std::optional<CodePointSet> ascii_class(std::string_view name);

// \pN or \p{Name}: a binary property, a general category or a script. The error is the
// reason to report ("Unicode property not found" or "Unicode property value not found").
std::expected<CodePointSet, std::string> unicode_property(std::string_view name);

// \p{name=value}: the value of a general category, script, script extensions, age, or a
// grapheme cluster, sentence or word break property.
std::expected<CodePointSet, std::string> unicode_property(std::string_view name,
                                                          std::string_view value);

// Adds every code point that simple case folding makes equal to one in the set.
void close_over_simple_case(CodePointSet& set);

// Adds the other case of every ASCII letter in the set.
void close_over_ascii_case(CodePointSet& set);

// Case-insensitive matching: simple case folding with Unicode, ASCII letters without.
void close_over_case(CodePointSet& set, bool unicode);

// Whether the code point has the Unicode White_Space property.
bool is_white_space(char32_t code_point);

// Whether the code point is Alphabetic, or Alphabetic or a number (general category N): what
// decides capture names.
bool is_alphabetic(char32_t code_point);
bool is_alphanumeric(char32_t code_point);

}  // namespace vyr::search
