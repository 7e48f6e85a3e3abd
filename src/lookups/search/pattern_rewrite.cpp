#include "lookups/search/pattern_rewrite.hpp"

#include <cstddef>
#include <optional>

#include "lookups/search/unicode_classes.hpp"

namespace vyr::search {
namespace {

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_class_letter(char c) {
  return c == 'd' || c == 'D' || c == 's' || c == 'S' || c == 'w' || c == 'W';
}

bool is_upper(char c) {
  return c >= 'A' && c <= 'Z';
}

char lower(char c) {
  return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

struct Converted {
  std::string text;
  std::size_t length;  // of the escape in the pattern
};

// \u{X...}, \uXXXX, \U{X...} and \UXXXXXXXX at `at` as \x{...}; nothing when malformed.
std::optional<Converted> unicode_escape(std::string_view pattern, std::size_t at) {
  std::string_view digits;
  std::size_t length = 0;
  if (at + 2 < pattern.size() && pattern[at + 2] == '{') {
    const std::size_t close = pattern.find('}', at + 3);
    if (close == std::string_view::npos) return std::nullopt;
    digits = pattern.substr(at + 3, close - at - 3);
    length = close + 1 - at;
  } else {
    const std::size_t count = pattern[at + 1] == 'u' ? 4 : 8;
    digits = pattern.substr(at + 2, count);
    if (digits.size() != count) return std::nullopt;
    length = 2 + count;
  }
  if (digits.empty()) return std::nullopt;
  for (char digit : digits) {
    if (!is_hex_digit(digit)) return std::nullopt;
  }
  std::string text = "\\x{";
  text.append(digits).append("}");
  return Converted{std::move(text), length};
}

// Writes both forms of the pattern in one pass.
class Rewriter {
 public:
  explicit Rewriter(std::string_view pattern) : pattern_(pattern) {}

  RewrittenPattern run() {
    while (at_ < pattern_.size()) step();
    return std::move(out_);
  }

 private:
  void emit(std::string_view text) {
    out_.exact += text;
    out_.line_candidates += text;
  }
  void emit(std::string_view exact, std::string_view line_candidates) {
    out_.exact += exact;
    out_.line_candidates += line_candidates;
  }
  void copy(std::size_t count) {
    emit(pattern_.substr(at_, count));
    at_ += count;
  }
  bool starts_with(std::string_view text) const { return pattern_.substr(at_).starts_with(text); }

  void step() {
    const char c = pattern_[at_];
    if (c == '\\') return escape();
    if (c == '[') return character_class();
    if (c == '^') return anchor("^", "(?m:^)");
    if (c == '$') return anchor("$", "(?m:$)");
    if (starts_with("(?<") && at_ + 3 < pattern_.size() && pattern_[at_ + 3] != '=' &&
        pattern_[at_ + 3] != '!') {
      emit("(?P<");
      at_ += 3;
      return;
    }
    copy(1);
  }

  void anchor(std::string_view exact, std::string_view line_candidates) {
    emit(exact, line_candidates);
    ++at_;
  }

  void escape() {
    if (at_ + 1 >= pattern_.size()) return copy(1);
    const char letter = pattern_[at_ + 1];
    if (is_class_letter(letter)) {
      at_ += 2;
      return perl_class(letter);
    }
    switch (letter) {
      case 'A':
        at_ += 2;
        return emit("\\A", "(?m:^)");
      case 'z':
        at_ += 2;
        return emit("\\z", "(?m:$)");
      case 'Q':
        return quoted_literal();
      case 'p':
      case 'P':
        return property();
      case 'u':
      case 'U':
        if (const auto converted = unicode_escape(pattern_, at_)) {
          emit(converted->text);
          at_ += converted->length;
          return;
        }
        return copy(2);
      default:
        return copy(2);
    }
  }

  void perl_class(char letter) {
    const std::string_view items = class_items(lower(letter));
    if (letter == 'd') return emit("\\p{Nd}");
    if (letter == 'D') return emit(kNonDigitItems);
    std::string text = is_upper(letter) ? "[^" : "[";
    text.append(items).append("]");
    emit(text);
  }

  // \Q...\E: copied unchanged up to and including \E (or to the end).
  void quoted_literal() {
    const std::size_t end = pattern_.find("\\E", at_ + 2);
    copy(end == std::string_view::npos ? pattern_.size() - at_ : end + 2 - at_);
  }

  // \pL or \p{Name}: copied unchanged, so that the name is not read as pattern text.
  void property() {
    if (at_ + 2 < pattern_.size() && pattern_[at_ + 2] == '{') {
      const std::size_t close = pattern_.find('}', at_ + 3);
      return copy(close == std::string_view::npos ? pattern_.size() - at_ : close + 1 - at_);
    }
    copy(std::min<std::size_t>(3, pattern_.size() - at_));
  }

  // A bracketed class, read the way RE2 reads it, with Perl classes inside expanded.
  void character_class() {
    const std::size_t start = at_;
    std::size_t i = at_ + 1;
    const bool negated = i < pattern_.size() && pattern_[i] == '^';
    if (negated) ++i;
    std::string items;
    bool has_non_word = false;
    bool first = true;
    while (true) {
      if (i >= pattern_.size()) {
        // Unclosed: left for RE2 to report.
        copy(pattern_.size() - start);
        return;
      }
      const char c = pattern_[i];
      if (c == ']' && !first) break;
      first = false;
      if (c == '[' && i + 1 < pattern_.size() && pattern_[i + 1] == ':') {
        const std::size_t close = pattern_.find(":]", i + 2);
        if (close != std::string_view::npos) {
          items.append(pattern_.substr(i, close + 2 - i));
          i = close + 2;
          continue;
        }
      }
      if (c == '\\' && i + 1 < pattern_.size()) {
        const char letter = pattern_[i + 1];
        if (letter == 'W' && !negated) {
          has_non_word = true;
        } else if (letter == 'W') {
          // A negated class needs \W's items themselves: what it leaves is \w without the rest.
          items.append(non_word_items());
        } else if (letter == 'u' || letter == 'U') {
          if (const auto converted = unicode_escape(pattern_, i)) {
            items.append(converted->text);
            i += converted->length;
            continue;
          }
          items.append(pattern_.substr(i, 2));
        } else if (is_class_letter(letter)) {
          items.append(letter == 'S'   ? std::string_view(non_space_items())
                       : letter == 'D' ? kNonDigitItems
                                       : class_items(letter));
        } else {
          items.append(pattern_.substr(i, 2));
        }
        i += 2;
        continue;
      }
      items += c;
      ++i;
    }
    at_ = i + 1;
    std::string exact;
    if (has_non_word) {
      const std::string non_word = "[^" + std::string(class_items('w')) + "]";
      exact = items.empty() ? non_word : "(?:[" + items + "]|" + non_word + ")";
    } else {
      exact = (negated ? "[^" : "[") + items + "]";
    }
    emit(exact);
  }

  std::string_view pattern_;
  std::size_t at_ = 0;
  RewrittenPattern out_;
};

}  // namespace

RewrittenPattern rewrite_pattern(std::string_view pattern) {
  return Rewriter(pattern).run();
}

}  // namespace vyr::search
