#include "json/reader.hpp"

#include "common/utf8.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>
#include <utility>

namespace vyr::json {
namespace {

namespace msg = message;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_digit(std::optional<char> c) {
  return c && is_digit(*c);
}

// Bytes that end a run of plain string content.
constexpr std::array<bool, 256> kStringStop = [] {
  std::array<bool, 256> stop{};
  for (int b = 0; b < 0x20; ++b) stop[b] = true;
  stop['"'] = true;
  stop['\\'] = true;
  return stop;
}();

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<char> Reader::skip_whitespace() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
    ++pos_;
  }
  return std::nullopt;
}

std::unexpected<Error> Reader::error(std::string_view message) const {
  return error_at(pos_, message);
}

std::unexpected<Error> Reader::peek_error(std::string_view message) const {
  return error_at(std::min(text_.size(), pos_ + 1), message);
}

// Positions are only needed on failure, so lines are counted then rather than tracked.
std::unexpected<Error> Reader::error_at(std::size_t index, std::string_view message) const {
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t k = 0; k < index; ++k) {
    if (text_[k] == '\n') {
      ++line;
      line_start = k + 1;
    }
  }
  std::string text(message);
  text += " at line ";
  text += std::to_string(line);
  text += " column ";
  text += std::to_string(index - line_start);
  return std::unexpected(Error{std::move(text)});
}

Result<Value> Reader::read_value() {
  Value value;
  if (auto ok = scan_value(value); !ok) return std::unexpected(std::move(ok.error()));
  return value;
}

Result<std::string> Reader::read_string() {
  std::string text;
  if (auto ok = scan_string(text); !ok) return std::unexpected(std::move(ok.error()));
  return text;
}

Result<void> Reader::enter_nested() {
  if (--depth_budget_ == 0) return peek_error(msg::kRecursionLimit);
  return {};
}

// Before an array element or object member: true when one follows (its first byte is next),
// false once `close` has been consumed. Arrays and objects differ only in their messages.
Result<bool> Reader::next_item(bool first, char close, std::string_view eof,
                               std::string_view expected_comma_or_close) {
  auto next = skip_whitespace();
  if (!next) return peek_error(eof);
  if (*next == close) {
    advance();
    return false;
  }
  if (!first) {
    if (*next != ',') return peek_error(expected_comma_or_close);
    advance();
    next = skip_whitespace();
    if (!next) return peek_error(msg::kEofValue);
    if (*next == close) return peek_error(msg::kTrailingComma);
  }
  return true;
}

Result<bool> Reader::next_element(bool first) {
  return next_item(first, ']', msg::kEofList, msg::kExpectedListCommaOrEnd);
}

Result<bool> Reader::next_key(bool first, std::string& key) {
  key.clear();
  return scan_key(first, key);
}

Result<bool> Reader::scan_key(bool first, std::string& key) {
  const auto more = next_item(first, '}', msg::kEofObject, msg::kExpectedObjectCommaOrEnd);
  if (!more || !*more) return more;
  if (*peek() != '"') return peek_error(msg::kKeyMustBeString);
  advance();
  if (auto ok = scan_string(key); !ok) return std::unexpected(std::move(ok.error()));
  return true;
}

Result<void> Reader::member_colon() {
  const auto next = skip_whitespace();
  if (!next) return peek_error(msg::kEofObject);
  if (*next != ':') return peek_error(msg::kExpectedColon);
  advance();
  return {};
}

Result<void> Reader::finish() {
  if (skip_whitespace()) return peek_error(msg::kTrailingCharacters);
  return {};
}

Result<void> Reader::scan_value(Value& out) {
  const auto next = skip_whitespace();
  if (!next) return peek_error(msg::kEofValue);
  switch (*next) {
    case 'n':
      advance();
      if (auto ok = scan_literal("ull"); !ok) return ok;
      out = nullptr;
      return {};
    case 't':
      advance();
      if (auto ok = scan_literal("rue"); !ok) return ok;
      out = true;
      return {};
    case 'f':
      advance();
      if (auto ok = scan_literal("alse"); !ok) return ok;
      out = false;
      return {};
    case '-':
      advance();
      return scan_number(true, out);
    case '"': {
      advance();
      std::string text;
      if (auto ok = scan_string(text); !ok) return ok;
      out = std::move(text);
      return {};
    }
    case '[':
      return scan_array(out);
    case '{':
      return scan_object(out);
    default:
      if (is_digit(*next)) return scan_number(false, out);
      return peek_error(msg::kExpectedValue);
  }
}

Result<void> Reader::scan_literal(std::string_view rest) {
  for (const char expected : rest) {
    if (at_end()) return error(msg::kEofValue);
    const char actual = text_[pos_];
    advance();
    if (actual != expected) return error(msg::kExpectedIdent);
  }
  return {};
}

Result<void> Reader::scan_array(Value& out) {
  if (auto ok = enter_nested(); !ok) return ok;
  advance();
  out = Value::array();
  auto& items = out.get_ref<Value::array_t&>();
  for (bool first = true;; first = false) {
    const auto more = next_element(first);
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    if (auto ok = scan_value(items.emplace_back()); !ok) return ok;
  }
  leave_nested();
  return {};
}

Result<void> Reader::scan_object(Value& out) {
  if (auto ok = enter_nested(); !ok) return ok;
  advance();
  out = Value::object();
  auto& members = out.get_ref<Value::object_t&>();
  std::string key;
  for (bool first = true;; first = false) {
    const auto more = next_key(first, key);
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    if (auto ok = member_colon(); !ok) return ok;
    // A repeated key is read into the same slot, so the last one wins.
    if (auto ok = scan_value(members.try_emplace(key).first->second); !ok) return ok;
  }
  leave_nested();
  return {};
}

Result<void> Reader::scan_string(std::string& out) {
  const std::size_t size = text_.size();
  // Runs of raw bytes end at ASCII bytes and escapes yield whole sequences, so checking each
  // run on its own is the same as checking the finished string.
  bool valid = true;
  for (;;) {
    const std::size_t start = pos_;
    unsigned char seen = 0;
    while (pos_ < size && !kStringStop[static_cast<unsigned char>(text_[pos_])]) {
      seen |= static_cast<unsigned char>(text_[pos_]);
      ++pos_;
    }
    const std::string_view run = text_.substr(start, pos_ - start);
    if ((seen & 0x80) && valid) valid = is_valid_utf8(run);
    out.append(run);
    if (pos_ == size) return error(msg::kEofString);

    const char c = text_[pos_];
    advance();
    if (c == '"') {
      if (!valid) return error(msg::kInvalidUnicode);
      return {};
    }
    if (c != '\\') return error(msg::kControlCharacter);

    if (at_end()) return error(msg::kEofString);
    const char escape = text_[pos_];
    advance();
    char plain = 0;
    switch (escape) {
      case '"':
      case '\\':
      case '/':
        plain = escape;
        break;
      case 'b':
        plain = '\b';
        break;
      case 'f':
        plain = '\f';
        break;
      case 'n':
        plain = '\n';
        break;
      case 'r':
        plain = '\r';
        break;
      case 't':
        plain = '\t';
        break;
      case 'u':
        if (auto ok = scan_unicode_escape(out); !ok) return ok;
        continue;
      default:
        return error(msg::kInvalidEscape);
    }
    out += plain;
  }
}

Result<unsigned> Reader::scan_hex4() {
  if (text_.size() - pos_ < 4) {
    pos_ = text_.size();
    return error(msg::kEofString);
  }
  unsigned value = 0;
  bool valid = true;
  for (int k = 0; k < 4; ++k) {
    const int digit = hex_value(text_[pos_ + k]);
    valid = valid && digit >= 0;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  pos_ += 4;
  if (!valid) return error(msg::kInvalidEscape);
  return value;
}

// After "\u": one code point, or a surrogate pair written as two escapes.
Result<void> Reader::scan_unicode_escape(std::string& out) {
  const auto first = scan_hex4();
  if (!first) return std::unexpected(first.error());
  unsigned cp = *first;
  if (cp >= 0xDC00 && cp <= 0xDFFF) return error(msg::kLoneSurrogate);
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    for (const char expected : {'\\', 'u'}) {
      if (at_end()) return error(msg::kEofString);
      const char actual = text_[pos_];
      advance();
      if (actual != expected) return error(msg::kUnexpectedEndOfHexEscape);
    }
    const auto second = scan_hex4();
    if (!second) return std::unexpected(second.error());
    if (*second < 0xDC00 || *second > 0xDFFF) return error(msg::kLoneSurrogate);
    cp = 0x10000 + ((cp - 0xD800) << 10) + (*second - 0xDC00);
  }
  append_utf8(out, static_cast<char32_t>(cp));
  return {};
}

// The sign, if any, has been consumed. Integers stay exact when 64 bits hold them; anything
// else goes through from_chars on the whole lexeme, which rounds correctly.
Result<void> Reader::scan_number(bool negative, Value& out) {
  const std::size_t start = negative ? pos_ - 1 : pos_;
  const std::size_t digits_start = pos_;

  std::uint64_t integer = 0;
  bool integer_fits = true;
  auto c = peek();
  if (c == '0') {
    advance();
    if (is_digit(peek())) return peek_error(msg::kInvalidNumber);
  } else if (is_digit(c)) {
    while (is_digit(c = peek())) {
      const auto digit = static_cast<unsigned>(*c - '0');
      if (integer > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
        integer_fits = false;
      } else {
        integer = integer * 10 + digit;
      }
      advance();
    }
  } else {
    // A lone minus sign: the number, not its digits, is what is missing.
    if (!c) return error(msg::kEofValue);
    advance();
    return error(msg::kInvalidNumber);
  }
  const std::size_t integer_digits = text_[digits_start] == '0' ? 0 : pos_ - digits_start;
  // Significant digits seen so far decide how an out-of-range exponent is treated.
  bool nonzero = integer_digits > 0;
  std::size_t fraction_zeros = 0;
  bool is_float = false;

  if (peek() == '.') {
    is_float = true;
    advance();
    c = peek();
    if (!c) return peek_error(msg::kEofValue);
    if (!is_digit(*c)) return peek_error(msg::kInvalidNumber);
    while (is_digit(c = peek())) {
      if (*c != '0') nonzero = true;
      if (!nonzero) ++fraction_zeros;
      advance();
    }
  }

  std::int64_t exponent = 0;
  bool exponent_overflow = false;
  if (c = peek(); c == 'e' || c == 'E') {
    is_float = true;
    advance();
    bool exponent_negative = false;
    if (c = peek(); c == '+' || c == '-') {
      exponent_negative = *c == '-';
      advance();
    }
    c = peek();
    if (!c) return error(msg::kEofValue);
    advance();
    if (!is_digit(*c)) return error(msg::kInvalidNumber);
    std::int32_t magnitude = *c - '0';
    while (is_digit(c = peek())) {
      advance();
      const int digit = *c - '0';
      if (magnitude > (std::numeric_limits<std::int32_t>::max() - digit) / 10) {
        if (nonzero && !exponent_negative) return error(msg::kNumberOutOfRange);
        while (is_digit(peek())) advance();
        exponent_overflow = true;
        break;
      }
      magnitude = magnitude * 10 + digit;
    }
    exponent = exponent_negative ? -std::int64_t{magnitude} : std::int64_t{magnitude};
  }

  if (!is_float && integer_fits) {
    constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
    if (!negative) {
      out = integer;
      return {};
    }
    if (integer == 0) {
      out = -0.0;
      return {};
    }
    if (integer <= kMinMagnitude) {
      // Negating in unsigned arithmetic reaches INT64_MIN without overflow.
      out = static_cast<std::int64_t>(~integer + 1);
      return {};
    }
  }

  if (exponent_overflow) {
    out = negative ? -0.0 : 0.0;
    return {};
  }
  double value = 0.0;
  const char* first = text_.data() + start;
  const char* last = text_.data() + pos_;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small: the decimal magnitude tells which.
    const std::int64_t scale = integer_digits > 0
                                   ? static_cast<std::int64_t>(integer_digits) + exponent
                                   : exponent - static_cast<std::int64_t>(fraction_zeros);
    if (scale > 0) return error(msg::kNumberOutOfRange);
    value = negative ? -0.0 : 0.0;
  } else if (ec != std::errc() || end != last) {
    return error(msg::kInvalidNumber);
  }
  out = value;
  return {};
}

Result<Value> parse(std::string_view text) {
  Reader reader(text);
  auto value = reader.read_value();
  if (!value) return value;
  if (auto ok = reader.finish(); !ok) return std::unexpected(std::move(ok.error()));
  return value;
}

}  // namespace vyr::json
