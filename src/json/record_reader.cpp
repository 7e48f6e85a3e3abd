#include "json/record_reader.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "common/utf8.hpp"
#include "json/debug_escapes.hpp"

namespace vyr::json {
namespace {

constexpr std::string_view kExpectedString = "a string";
constexpr std::string_view kExpectedInt64 = "i64";

// Shortest round-trip digits, laid out the way error texts show floats: positional up to
// sixteen integer digits or five leading zeros, otherwise "1e+30" / "1.5e-7".
std::string float_text(double number) {
  if (!std::isfinite(number)) return number != number ? "NaN" : number < 0 ? "-inf" : "inf";
  std::string out;
  if (std::signbit(number)) out += '-';
  number = std::fabs(number);
  if (number == 0.0) return out + "0.0";
  char sci[32];
  const char* const sci_end =
      std::to_chars(sci, sci + sizeof sci, number, std::chars_format::scientific).ptr;
  std::string digits;
  const char* p = sci;
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits += *p;
  }
  int exponent = 0;
  std::from_chars(p[1] == '+' ? p + 2 : p + 1, sci_end, exponent);
  const int length = static_cast<int>(digits.size());
  const int point = exponent + 1;  // digits before the decimal point

  if (exponent >= length - 1 && point <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(point - length), '0');
    out += ".0";
  } else if (point > 0 && point <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  } else if (point > -5 && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += exponent < 0 ? "e" : "e+";
    out += std::to_string(exponent);
  }
  return out;
}

// Double quotes around the text, escaped as the pinned library's messages quote strings:
// backslash escapes for the usual few, \u{hex} for what is not printable or would combine
// with the quote before it.
std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto [code_point, length] = decode_utf8_at(text, i);
    switch (code_point) {
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\0':
        out += "\\0";
        break;
      default:
        if (is_debug_escaped(code_point)) {
          char escape[16];
          std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(code_point));
          out += escape;
        } else {
          out.append(text.substr(i, length));
        }
    }
    i += length;
  }
  out += '"';
  return out;
}

std::unexpected<Error> type_error(const Reader& reader, std::string_view found,
                                  std::string_view expected) {
  std::string message = "invalid type: ";
  message += found;
  message += ", expected ";
  message += expected;
  return reader.error(message);
}

// After '{'; consumes the closing '}'.
Result<void> read_object_form(Reader& reader, std::span<const RecordField> fields) {
  std::vector<bool> seen(fields.size(), false);
  std::string key;
  for (bool first = true;; first = false) {
    const auto more = reader.next_key(first, key);
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    std::size_t index = 0;
    while (index < fields.size() && fields[index].name != key) ++index;
    if (index < fields.size() && seen[index]) {
      // Reported where the key's colon is expected.
      reader.skip_whitespace();
      return reader.error("duplicate field `" + key + "`");
    }
    if (auto colon = reader.member_colon(); !colon) return colon;
    if (index == fields.size()) {
      if (auto skipped = reader.skip_value(); !skipped) return skipped;
      continue;
    }
    seen[index] = true;
    if (auto read = fields[index].read(reader); !read) return read;
  }
  for (std::size_t index = 0; index < fields.size(); ++index) {
    if (fields[index].required && !seen[index]) {
      return reader.error("missing field `" + std::string(fields[index].name) + "`");
    }
  }
  return {};
}

// After '['; consumes the closing ']'.
Result<void> read_array_form(Reader& reader, std::string_view expecting,
                             std::span<const RecordField> fields) {
  for (std::size_t index = 0; index < fields.size(); ++index) {
    const auto more = reader.next_element(index == 0);
    if (!more) return std::unexpected(more.error());
    if (!*more) {
      return reader.error("invalid length " + std::to_string(index) + ", expected " +
                          std::string(expecting) + " with " + std::to_string(fields.size()) +
                          " elements");
    }
    if (auto read = fields[index].read(reader); !read) return read;
  }
  const auto next = reader.skip_whitespace();
  if (!next) return reader.peek_error(message::kEofList);
  if (*next == ']') {
    reader.advance();
    return {};
  }
  // One element too many, or a comma with nothing after it.
  if (*next == ',') {
    reader.advance();
    if (reader.skip_whitespace() == ']') return reader.peek_error(message::kTrailingComma);
  }
  return reader.peek_error(message::kTrailingCharacters);
}

}  // namespace

Result<void> read_record(std::string_view text, std::string_view expecting,
                         std::span<const RecordField> fields) {
  Reader reader(text);
  const auto next = reader.skip_whitespace();
  if (!next) return reader.peek_error(message::kEofValue);
  if (*next != '{' && *next != '[') return invalid_type(reader, expecting);

  if (auto entered = reader.enter_nested(); !entered) return entered;
  reader.advance();
  auto read =
      *next == '{' ? read_object_form(reader, fields) : read_array_form(reader, expecting, fields);
  if (!read) return read;
  reader.leave_nested();
  return reader.finish();
}

Result<std::string> read_string_field(Reader& reader) {
  if (reader.skip_whitespace() != '"') return invalid_type(reader, kExpectedString);
  reader.advance();
  return reader.read_string();
}

Result<std::optional<std::string>> read_optional_string_field(Reader& reader) {
  if (reader.skip_whitespace() == 'n') {
    // Either null, or the reader's error for a broken literal.
    if (auto value = reader.read_value(); !value) return std::unexpected(std::move(value.error()));
    return std::nullopt;
  }
  auto text = read_string_field(reader);
  if (!text) return std::unexpected(std::move(text.error()));
  return std::move(*text);
}

Result<std::optional<Value>> read_optional_value_field(Reader& reader) {
  auto value = reader.read_value();
  if (!value) return std::unexpected(std::move(value.error()));
  if (value->is_null()) return std::nullopt;
  return std::move(*value);
}

Result<std::int64_t> read_int64_field(Reader& reader) {
  const auto next = reader.skip_whitespace();
  if (next == '[' || next == '{') return invalid_type(reader, kExpectedInt64);
  auto value = reader.read_value();
  if (!value) return std::unexpected(std::move(value.error()));
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return reader.error("invalid value: integer out of range for i64");
    }
    return static_cast<std::int64_t>(number);
  }
  if (value->is_number_integer()) return value->get<std::int64_t>();
  return type_error(reader, describe_unexpected(*value), kExpectedInt64);
}

std::string describe_unexpected(const Value& scalar) {
  switch (scalar.type()) {
    case Value::value_t::boolean:
      return scalar.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Value::value_t::number_integer:
      return "integer `" + std::to_string(scalar.get<Value::number_integer_t>()) + "`";
    case Value::value_t::number_unsigned:
      return "integer `" + std::to_string(scalar.get<Value::number_unsigned_t>()) + "`";
    case Value::value_t::number_float:
      return "floating point `" + float_text(scalar.get<double>()) + "`";
    case Value::value_t::string:
      return "string " + debug_quoted(scalar.get_ref<const Value::string_t&>());
    case Value::value_t::array:
      return "sequence";
    case Value::value_t::object:
      return "map";
    default:
      return "null";
  }
}

std::unexpected<Error> invalid_type(Reader& reader, std::string_view expected) {
  const auto next = reader.skip_whitespace();
  if (next == '[') return type_error(reader, "sequence", expected);
  if (next == '{') return type_error(reader, "map", expected);
  auto value = reader.read_value();
  if (!value) return std::unexpected(std::move(value.error()));
  return type_error(reader, describe_unexpected(*value), expected);
}

}  // namespace vyr::json
