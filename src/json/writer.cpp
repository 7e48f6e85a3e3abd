#include "json/writer.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "common/utf8.hpp"

namespace vyr::json {
namespace {

// What a byte needs inside a string: kept as is, escaped, or (non-ASCII) UTF-8 checked first.
enum ByteClass : std::uint8_t { kPlain, kEscape, kHigh };

constexpr std::array<ByteClass, 256> kByteClass = [] {
  std::array<ByteClass, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = c < 0x20 || c == '"' || c == '\\' ? kEscape : c >= 0x80 ? kHigh : kPlain;
  }
  return table;
}();

void append_escape(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  char pair[2] = {'\\', 0};
  switch (c) {
    case '"':
      pair[1] = '"';
      break;
    case '\\':
      pair[1] = '\\';
      break;
    case '\b':
      pair[1] = 'b';
      break;
    case '\t':
      pair[1] = 't';
      break;
    case '\n':
      pair[1] = 'n';
      break;
    case '\f':
      pair[1] = 'f';
      break;
    case '\r':
      pair[1] = 'r';
      break;
    default: {
      const char unicode[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.append(unicode, sizeof unicode);
      return;
    }
  }
  out.append(pair, sizeof pair);
}

// Runs of bytes that need nothing are copied in bulk. Everything before the first non-ASCII
// byte is ASCII, so checking UTF-8 from there on once covers the whole string; only an invalid
// string pays for the lossy copy.
void append_string_body(std::string& out, std::string_view text, bool utf8_checked) {
  const char* const end = text.data() + text.size();
  const char* run = text.data();
  for (const char* p = run; p != end; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    const ByteClass kind = kByteClass[c];
    if (kind == kPlain) continue;
    if (kind == kHigh) {
      if (utf8_checked) continue;
      const std::string_view rest(p, static_cast<std::size_t>(end - p));
      if (is_valid_utf8(rest)) {
        utf8_checked = true;
        continue;
      }
      out.append(run, static_cast<std::size_t>(p - run));
      append_string_body(out, utf8_lossy(rest), true);
      return;
    }
    out.append(run, static_cast<std::size_t>(p - run));
    append_escape(out, c);
    run = p + 1;
  }
  out.append(run, static_cast<std::size_t>(end - run));
}

template <typename Integer>
void append_integer(std::string& out, Integer number) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

// Shortest round-trip digits, laid out as Python's repr does so documents written from Python
// and from here read the same: positional for exponents -4..15, scientific otherwise.
void append_float(std::string& out, double number) {
  // The reader never produces these; a non-finite number has no JSON form, so write null.
  if (!std::isfinite(number)) {
    out.append("null");
    return;
  }
  char sci[32];  // e.g. "-1.2345678901234567e-308"
  const char* const sci_end =
      std::to_chars(sci, sci + sizeof sci, number, std::chars_format::scientific).ptr;
  const char* p = sci;
  const bool negative = *p == '-';
  if (negative) ++p;
  // Significant digits without the point: the first one, then any after it.
  char digits[20];
  int count = 0;
  digits[count++] = *p++;
  if (*p == '.') {
    for (++p; *p != 'e'; ++p) digits[count++] = *p;
  }
  int exponent = 0;
  std::from_chars(*(p + 1) == '+' ? p + 2 : p + 1, sci_end, exponent);

  if (exponent < -4 || exponent >= 16) {
    // to_chars already writes "d[.ddd]e±XX" with at least two exponent digits.
    out.append(sci, static_cast<std::size_t>(sci_end - sci));
    return;
  }
  char text[40];  // at most: sign, "0.000", 17 digits
  char* q = text;
  if (negative) *q++ = '-';
  if (exponent >= 0) {
    const int whole = exponent + 1;
    for (int i = 0; i < whole; ++i) *q++ = i < count ? digits[i] : '0';
    *q++ = '.';
    if (count > whole) {
      for (int i = whole; i < count; ++i) *q++ = digits[i];
    } else {
      *q++ = '0';
    }
  } else {
    *q++ = '0';
    *q++ = '.';
    for (int i = -1; i > exponent; --i) *q++ = '0';
    for (int i = 0; i < count; ++i) *q++ = digits[i];
  }
  out.append(text, static_cast<std::size_t>(q - text));
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
  out.push_back('"');
  append_string_body(out, text, false);
  out.push_back('"');
}

void append_value(std::string& out, const Value& value) {
  switch (value.type()) {
    case Value::value_t::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, member] : value.get_ref<const Value::object_t&>()) {
        if (!first) out.push_back(',');
        first = false;
        append_string(out, key);
        out.push_back(':');
        append_value(out, member);
      }
      out.push_back('}');
      return;
    }
    case Value::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const Value& element : value.get_ref<const Value::array_t&>()) {
        if (!first) out.push_back(',');
        first = false;
        append_value(out, element);
      }
      out.push_back(']');
      return;
    }
    case Value::value_t::string:
      append_string(out, value.get_ref<const Value::string_t&>());
      return;
    case Value::value_t::boolean:
      out.append(value.get<bool>() ? "true" : "false");
      return;
    case Value::value_t::number_integer:
      append_integer(out, value.get<Value::number_integer_t>());
      return;
    case Value::value_t::number_unsigned:
      append_integer(out, value.get<Value::number_unsigned_t>());
      return;
    case Value::value_t::number_float:
      append_float(out, value.get<Value::number_float_t>());
      return;
    case Value::value_t::null:
    case Value::value_t::binary:     // never built by the reader or the module
    case Value::value_t::discarded:  // only seen inside parser callbacks
      out.append("null");
      return;
  }
}

std::string write(const Value& value) {
  std::string out;
  out.reserve(256);
  append_value(out, value);
  return out;
}

}  // namespace vyr::json
