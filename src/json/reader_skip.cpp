// The ignoring path: what the pinned library does with a value that nobody reads, such as the
// value of an unknown member. It walks the text without recursion, keeping only a stack of
// open brackets; its checks and messages are its own where they differ from reading (see
// Reader::skip_value). Nesting counts against the same 127 levels as reading, so a text is
// refused alike whether a deep member is read or skipped.
#include <string>

#include "json/reader.hpp"

namespace vyr::json {
namespace {

namespace msg = message;

bool is_digit(std::optional<char> c) {
  return c && *c >= '0' && *c <= '9';
}

}  // namespace

Result<void> Reader::skip_value() {
  std::string open;  // the brackets around the current value, innermost last
  for (;;) {
    const auto next = skip_whitespace();
    if (!next) return peek_error(msg::kEofValue);
    Result<void> scalar;
    switch (*next) {
      case 'n':
        advance();
        scalar = scan_literal("ull");
        break;
      case 't':
        advance();
        scalar = scan_literal("rue");
        break;
      case 'f':
        advance();
        scalar = scan_literal("alse");
        break;
      case '-':
        advance();
        scalar = skip_number();
        break;
      case '"':
        advance();
        scalar = skip_string();
        break;
      case '[':
      case '{':
        if (auto ok = enter_nested(); !ok) return ok;
        advance();
        open += *next;
        break;
      default:
        if (!is_digit(next)) return peek_error(msg::kExpectedValue);
        scalar = skip_number();
    }
    if (!scalar) return scalar;
    if (open.empty()) return {};

    // After an opening bracket (no comma allowed yet) or after a value: close brackets until
    // a comma leads to the next element or member.
    bool after_value = *next != '[' && *next != '{';
    for (;;) {
      const char frame = open.back();
      const auto c = skip_whitespace();
      if (!c) return peek_error(frame == '[' ? msg::kEofList : msg::kEofObject);
      if (*c == ',' && after_value) {
        advance();
        break;
      }
      if (*c != (frame == '[' ? ']' : '}')) {
        if (!after_value) break;
        return peek_error(frame == '[' ? msg::kExpectedListCommaOrEnd
                                       : msg::kExpectedObjectCommaOrEnd);
      }
      advance();
      open.pop_back();
      leave_nested();
      if (open.empty()) return {};
      after_value = true;
    }

    if (open.back() == '{') {
      const auto quote = skip_whitespace();
      if (!quote) return peek_error(msg::kEofObject);
      if (*quote != '"') return peek_error(msg::kKeyMustBeString);
      advance();
      if (auto key = skip_string(); !key) return key;
      const auto colon = skip_whitespace();
      if (!colon) return peek_error(msg::kEofObject);
      if (*colon != ':') return peek_error(msg::kExpectedColon);
      advance();
    }
  }
}

// After the opening quote; consumes the closing one. A control character is reported at its
// own column, not after it as reading does.
Result<void> Reader::skip_string() {
  for (;;) {
    const auto c = peek();
    if (!c) return error(msg::kEofString);
    if (*c == '"') {
      advance();
      return {};
    }
    if (*c == '\\') {
      advance();
      if (auto ok = skip_escape(); !ok) return ok;
    } else if (static_cast<unsigned char>(*c) < 0x20) {
      return error(msg::kControlCharacter);
    } else {
      advance();
    }
  }
}

// After the backslash: any "\uXXXX" passes, paired or not.
Result<void> Reader::skip_escape() {
  const auto c = peek();
  if (!c) return error(msg::kEofString);
  advance();
  switch (*c) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
      return {};
    case 'u':
      if (auto hex = scan_hex4(); !hex) return std::unexpected(std::move(hex.error()));
      return {};
    default:
      return error(msg::kInvalidEscape);
  }
}

// The sign, if any, has been consumed. Only the grammar counts, never the magnitude.
Result<void> Reader::skip_number() {
  const auto first = peek();
  if (!is_digit(first)) {
    if (first) advance();
    return error(msg::kInvalidNumber);
  }
  advance();
  if (*first == '0') {
    if (is_digit(peek())) return peek_error(msg::kInvalidNumber);
  } else {
    while (is_digit(peek())) advance();
  }
  if (peek() == '.') return skip_digits_after_point();
  if (const auto c = peek(); c == 'e' || c == 'E') return skip_exponent();
  return {};
}

// At the decimal point.
Result<void> Reader::skip_digits_after_point() {
  advance();
  if (!is_digit(peek())) return peek_error(msg::kInvalidNumber);
  while (is_digit(peek())) advance();
  if (const auto c = peek(); c == 'e' || c == 'E') return skip_exponent();
  return {};
}

// At the 'e' or 'E'.
Result<void> Reader::skip_exponent() {
  advance();
  if (const auto sign = peek(); sign == '+' || sign == '-') advance();
  const auto digit = peek();
  if (digit) advance();
  if (!is_digit(digit)) return error(msg::kInvalidNumber);
  while (is_digit(peek())) advance();
  return {};
}

}  // namespace vyr::json
