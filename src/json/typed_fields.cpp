#include "json/typed_fields.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

namespace vyr::json {
namespace {

constexpr std::string_view kExpectedString = "a string";

// Shortest round-trip digits, laid out the way error texts show floats: positional up to
// sixteen integer digits or five leading zeros, otherwise "1e30" / "1.5e-7" (no '+' sign).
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
    out += 'e';
    out += std::to_string(exponent);
  }
  return out;
}

// Double quotes around the text, with quotes, backslashes and control characters escaped.
std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          char escape[12];
          std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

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
  std::string found;
  const auto next = reader.skip_whitespace();
  if (next == '[') {
    found = "sequence";
  } else if (next == '{') {
    found = "map";
  } else {
    auto value = reader.read_value();
    if (!value) return std::unexpected(std::move(value.error()));
    found = describe_unexpected(*value);
  }
  std::string message = "invalid type: ";
  message += found;
  message += ", expected ";
  message += expected;
  return reader.error(message);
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

}  // namespace vyr::json
