#include "json/record_reader.hpp"

#include <limits>
#include <vector>

namespace vyr::json {
namespace {

Result<void> read_object_form(Reader& reader, std::span<const RecordField> fields) {
  std::vector<bool> seen(fields.size(), false);
  std::string key;
  for (bool first = true;; first = false) {
    const auto more = reader.next_member(first, key);
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    std::size_t k = 0;
    while (k < fields.size() && fields[k].name != key) ++k;
    if (k == fields.size()) {
      if (auto skipped = reader.skip_value(); !skipped) return skipped;
      continue;
    }
    if (seen[k]) return reader.error("duplicate field `" + key + "`");
    seen[k] = true;
    if (auto read = fields[k].read(reader); !read) return read;
  }
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (fields[k].required && !seen[k]) {
      return reader.error("missing field `" + std::string(fields[k].name) + "`");
    }
  }
  return {};
}

Result<void> read_array_form(Reader& reader, std::string_view record,
                             std::span<const RecordField> fields) {
  const auto wrong_length = [&](std::size_t length) {
    return reader.error("invalid length " + std::to_string(length) + ", expected struct " +
                        std::string(record) + " with " + std::to_string(fields.size()) +
                        " elements");
  };
  std::size_t count = 0;
  for (bool first = true;; first = false) {
    const auto more = reader.next_element(first);
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    if (count == fields.size()) return wrong_length(count + 1);
    if (auto read = fields[count].read(reader); !read) return read;
    ++count;
  }
  if (count < fields.size()) return wrong_length(count);
  return {};
}

std::unexpected<Error> invalid_type(Reader& reader, std::string_view expected) {
  return reader.error("invalid type, expected " + std::string(expected));
}

}  // namespace

Result<void> read_record(std::string_view text, std::string_view record,
                         std::span<const RecordField> fields) {
  Reader reader(text);
  const auto next = reader.skip_whitespace();
  if (!next) return reader.peek_error(message::kEofValue);
  if (*next != '{' && *next != '[') {
    return reader.peek_error("invalid type, expected struct " + std::string(record));
  }
  if (auto entered = reader.enter_nested(); !entered) return entered;
  reader.advance();
  auto read =
      *next == '{' ? read_object_form(reader, fields) : read_array_form(reader, record, fields);
  if (!read) return read;
  reader.leave_nested();
  return reader.finish();
}

Result<std::int64_t> read_int64(Reader& reader) {
  auto value = reader.read_value();
  if (!value) return std::unexpected(value.error());
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return reader.error("invalid value: integer out of range for i64");
    }
    return static_cast<std::int64_t>(number);
  }
  if (value->is_number_integer()) return value->get<std::int64_t>();
  return invalid_type(reader, "i64");
}

Result<std::string> read_text(Reader& reader) {
  const auto next = reader.skip_whitespace();
  if (next == '"') {
    reader.advance();
    return reader.read_string();
  }
  if (auto skipped = reader.skip_value(); !skipped) return std::unexpected(skipped.error());
  return invalid_type(reader, "a string");
}

Result<std::optional<std::string>> read_optional_text(Reader& reader) {
  if (reader.skip_whitespace() != 'n') return read_text(reader);
  if (auto skipped = reader.skip_value(); !skipped) return std::unexpected(skipped.error());
  return std::nullopt;
}

Result<std::optional<Value>> read_optional_value(Reader& reader) {
  auto value = reader.read_value();
  if (!value) return std::unexpected(value.error());
  if (value->is_null()) return std::nullopt;
  return std::move(*value);
}

}  // namespace vyr::json
