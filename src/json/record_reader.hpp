// Strict typed reading of fixed records on top of the reader: a record is a JSON object whose
// known members may each appear once (unknown ones are checked and skipped), or an array of
// exactly its fields in declaration order. Only whitespace may follow it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/error.hpp"
#include "json/reader.hpp"
#include "json/value.hpp"

namespace vyr::json {

struct RecordField {
  std::string_view name;
  // A required field must be present; an optional one reads its own null.
  bool required;
  // Reads the member's value (next at the cursor) into its destination.
  std::function<Result<void>(Reader&)> read;
};

// Reads the whole document `text` as a record with these fields. `expecting` names the record
// in type errors ("struct Config"); the array form's length errors add " with N elements".
Result<void> read_record(std::string_view text, std::string_view expecting,
                         std::span<const RecordField> fields);

// A RecordField::read that stores what `read_typed` gives into `destination`.
template <class T, class ReadTyped>
auto store_into(T& destination, ReadTyped read_typed) {
  return [&destination, read_typed](Reader& reader) -> Result<void> {
    auto value = read_typed(reader);
    if (!value) return std::unexpected(std::move(value.error()));
    destination = std::move(*value);
    return {};
  };
}

// Typed values for RecordField::read.
// A JSON string; any other value, null included, fails with invalid_type(reader, "a string").
Result<std::string> read_string_field(Reader& reader);
// JSON null as absent, otherwise as read_string_field.
Result<std::optional<std::string>> read_optional_string_field(Reader& reader);
// JSON null as absent, otherwise any value.
Result<std::optional<Value>> read_optional_value_field(Reader& reader);
// A JSON integer from -2^63 to 2^63-1: no fraction, no exponent, no string.
Result<std::int64_t> read_int64_field(Reader& reader);

// The words an "invalid type" error uses for a scalar: "null", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"text\"".
std::string describe_unexpected(const Value& scalar);

// Reads the next value only as far as needed to name it, then fails with
// "invalid type: {found}, expected {expected}". Arrays and objects are named "sequence" and
// "map" without being read, so the error points at their opening bracket; scalars are read
// first, so it points just past them. Malformed text gives the reader's own error instead.
std::unexpected<Error> invalid_type(Reader& reader, std::string_view expected);

}  // namespace vyr::json
