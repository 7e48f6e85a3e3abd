// Compact JSON text: no blanks, keys in byte order, non-ASCII written as raw UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "json/value.hpp"

namespace vyr::json {

// Floats come out in their shortest round-trip form, laid out as Python's repr lays them out,
// and always carry a point or an exponent, so reading the text back yields the same type and
// the same bits. Invalid UTF-8 inside a
// string is written as U+FFFD rather than failing.
std::string write(const Value& value);

// The same text appended to `out`, for documents assembled piece by piece in one buffer.
void append_value(std::string& out, const Value& value);
// One JSON string literal, quotes included.
void append_string(std::string& out, std::string_view text);

}  // namespace vyr::json
