// Pieces that typed record readers share: how a value of the wrong kind is named in an error,
// and string and optional fields read straight from the text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "json/reader.hpp"
#include "json/value.hpp"

namespace vyr::json {

// The words an "invalid type" error uses for a scalar: "null", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"text\"".
std::string describe_unexpected(const Value& scalar);

// Reads the next value only as far as needed to name it, then fails with
// "invalid type: {found}, expected {expected}". Arrays and objects are named "sequence" and
// "map" without being read, so the error points at their opening bracket; scalars are read
// first, so it points just past them. Malformed text gives the reader's own error instead.
std::unexpected<Error> invalid_type(Reader& reader, std::string_view expected);

// A JSON string; any other value fails with invalid_type(reader, "a string").
Result<std::string> read_string_field(Reader& reader);
// JSON null as absent, otherwise as read_string_field.
Result<std::optional<std::string>> read_optional_string_field(Reader& reader);
// JSON null as absent, otherwise any value.
Result<std::optional<Value>> read_optional_value_field(Reader& reader);

}  // namespace vyr::json
