// Compact JSON text: no blanks, keys in byte order, non-ASCII written as raw UTF-8.
#pragma once

#include <string>

#include "json/value.hpp"

namespace vyr::json {

// Floats come out in their shortest round-trip form, laid out as Python's repr lays them out,
// and always carry a point or an exponent, so reading the text back yields the same type and
// the same bits. Invalid UTF-8 inside a
// string is written as U+FFFD rather than failing.
std::string write(const Value& value);

}  // namespace vyr::json
