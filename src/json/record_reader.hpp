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

#include "json/reader.hpp"

namespace vyr::json {

struct RecordField {
  std::string_view name;
  // A required field must be present; an optional one reads its own null.
  bool required;
  // Reads the member's value (next at the cursor) into its destination.
  std::function<Result<void>(Reader&)> read;
};

// Reads the whole document `text` as the record `record` with these fields.
Result<void> read_record(std::string_view text, std::string_view record,
                         std::span<const RecordField> fields);

// Typed values for RecordField::read.
// A JSON integer from -2^63 to 2^63-1: no fraction, no exponent, no string.
Result<std::int64_t> read_int64(Reader& reader);
// A JSON string; null is refused.
Result<std::string> read_text(Reader& reader);
// A JSON string, or null for none.
Result<std::optional<std::string>> read_optional_text(Reader& reader);
// Any value, null for none.
Result<std::optional<Value>> read_optional_value(Reader& reader);

}  // namespace vyr::json
