// Matching a text line by line: a line ends at a line feed, which is not part of it, nor is a
// carriage return just before it; text after the last line feed is a last line when it is
// not empty, and keeps a trailing carriage return.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "lookups/search/expression.hpp"

namespace vyr::search {

using LineVisitor = std::function<void(std::size_t number, std::string_view line)>;

// Calls `on_line` in order for each line (numbered from 1) on which the expression finds a
// match, once per line.
void for_each_matching_line(std::string_view text, const Expression& expression,
                            const LineVisitor& on_line);

// Whether the expression finds a match in the text taken as a whole: the prefilter first
// (unless the pattern looks at the text's start alone), then the pattern where the
// prefilter does not decide.
bool text_matches(std::string_view text, const Expression& expression);

// The first `max_chars` characters of UTF-8 text.
std::string_view first_chars(std::string_view text, std::size_t max_chars);

}  // namespace vyr::search
