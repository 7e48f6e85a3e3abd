// Strict JSON reading. Every failure is an error value whose message ends in
// " at line L column C", so a caller can point at the offending byte.
//
// Reader is the cursor and grammar; parse() reads one whole document with it. Typed readers
// walk objects member by member with the same primitives, so their errors share the same
// wording, positions and nesting limit.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "json/value.hpp"

namespace vyr::json {

// All error texts of the reader, kept together; typed readers add their own and raise them
// with Reader::error or Reader::peek_error.
namespace message {
inline constexpr std::string_view kEofValue = "EOF while parsing a value";
inline constexpr std::string_view kEofList = "EOF while parsing a list";
inline constexpr std::string_view kEofObject = "EOF while parsing an object";
inline constexpr std::string_view kEofString = "EOF while parsing a string";
inline constexpr std::string_view kExpectedColon = "expected `:`";
inline constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr std::string_view kExpectedValue = "expected value";
inline constexpr std::string_view kExpectedIdent = "expected ident";
inline constexpr std::string_view kKeyMustBeString = "key must be a string";
inline constexpr std::string_view kInvalidEscape = "invalid escape";
inline constexpr std::string_view kInvalidNumber = "invalid number";
inline constexpr std::string_view kNumberOutOfRange = "number out of range";
inline constexpr std::string_view kInvalidUnicode = "invalid unicode code point";
inline constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view kUnexpectedEndOfHexEscape = "unexpected end of hex escape";
inline constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view kTrailingCharacters = "trailing characters";
inline constexpr std::string_view kTrailingComma = "trailing comma";
inline constexpr std::string_view kRecursionLimit = "recursion limit exceeded";
}  // namespace message

class Reader {
 public:
  // Arrays and objects may nest 127 deep; opening the 128th level fails.
  static constexpr int kDepthBudget = 128;

  // The text must outlive the reader.
  explicit Reader(std::string_view text) : text_(text) {}

  // --- Cursor -------------------------------------------------------------------------------
  std::size_t index() const { return pos_; }
  bool at_end() const { return pos_ >= text_.size(); }
  // The next unconsumed byte, if any.
  std::optional<char> peek() const {
    if (at_end()) return std::nullopt;
    return text_[pos_];
  }
  // Consumes one byte; only after peek() returned one.
  void advance() { ++pos_; }
  // Skips ' ', '\n', '\t' and '\r', then peeks.
  std::optional<char> skip_whitespace();

  // --- Values -------------------------------------------------------------------------------
  // Any value, after optional whitespace.
  Result<Value> read_value();
  // Passes over a value that nobody reads, as the pinned library ignores one: the grammar is
  // checked, but not what only reading needs (escapes are four hex digits, surrogates need no
  // pair, numbers may be out of range, bytes need not be UTF-8), nesting counts as in reading,
  // and a few malformed shapes get that path's own messages ("[1,]" is "expected value").
  Result<void> skip_value();
  // The rest of a string whose opening quote has been consumed.
  Result<std::string> read_string();

  // --- Structure, for callers that walk an array or object themselves -----------------------
  // Call with '[' or '{' as the next byte, before consuming it; pair with leave_nested().
  Result<void> enter_nested();
  void leave_nested() { ++depth_budget_; }
  // After '[' (or the previous element): true when an element follows, to be read next;
  // false once the closing ']' has been consumed.
  Result<bool> next_element(bool first);
  // After '{' (or the previous member's value): reads the key into `key`, stopping right after
  // its closing quote, so that a reader may judge the key before its colon is read; false once
  // the closing '}' has been consumed. member_colon then consumes the colon, leaving the
  // member's value next.
  Result<bool> next_key(bool first, std::string& key);
  Result<void> member_colon();
  // Only whitespace may follow the document.
  Result<void> finish();

  // --- Errors -------------------------------------------------------------------------------
  // At the current index, i.e. just after what has been consumed.
  std::unexpected<Error> error(std::string_view message) const;
  // At the next unconsumed byte (its 1-based column).
  std::unexpected<Error> peek_error(std::string_view message) const;

 private:
  Result<void> scan_value(Value& out);
  Result<void> scan_literal(std::string_view rest);
  Result<void> scan_number(bool negative, Value& out);
  Result<void> scan_string(std::string& out);
  Result<void> scan_unicode_escape(std::string& out);
  Result<unsigned> scan_hex4();
  Result<void> scan_array(Value& out);
  Result<void> scan_object(Value& out);
  Result<bool> next_item(bool first, char close, std::string_view eof,
                         std::string_view expected_comma_or_close);
  Result<bool> scan_key(bool first, std::string& key);

  // The ignoring path (reader_skip.cpp).
  Result<void> skip_string();
  Result<void> skip_escape();
  Result<void> skip_number();
  Result<void> skip_digits_after_point();
  Result<void> skip_exponent();
  std::unexpected<Error> error_at(std::size_t index, std::string_view message) const;

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_budget_ = kDepthBudget;
};

// One whole document: a value surrounded by optional whitespace.
Result<Value> parse(std::string_view text);

}  // namespace vyr::json
