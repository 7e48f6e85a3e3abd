#include "lookups/search/ignore/ignore_glob.hpp"

#include <algorithm>
#include <array>

#include "common/utf8.hpp"

namespace vyr::search {
namespace {

// The POSIX classes a bracket expression may name, with git's ASCII-only members.
struct NamedClass {
  std::string_view name;
  bool (*holds)(char32_t);
};

constexpr bool is_digit(char32_t c) {
  return c >= '0' && c <= '9';
}
constexpr bool is_upper(char32_t c) {
  return c >= 'A' && c <= 'Z';
}
constexpr bool is_lower(char32_t c) {
  return c >= 'a' && c <= 'z';
}
constexpr bool is_alpha(char32_t c) {
  return is_upper(c) || is_lower(c);
}
constexpr bool is_alnum(char32_t c) {
  return is_alpha(c) || is_digit(c);
}
constexpr bool is_graph(char32_t c) {
  return c >= 0x21 && c <= 0x7E;
}

constexpr std::array<NamedClass, 12> kNamedClasses{{
    {"alnum", is_alnum},
    {"alpha", is_alpha},
    {"blank", [](char32_t c) { return c == ' ' || c == '\t'; }},
    {"cntrl", [](char32_t c) { return c < 0x20 || c == 0x7F; }},
    {"digit", is_digit},
    {"graph", is_graph},
    {"lower", is_lower},
    {"print", [](char32_t c) { return c == ' ' || is_graph(c); }},
    {"punct", [](char32_t c) { return is_graph(c) && !is_alnum(c); }},
    // Vertical tab and form feed are not spaces to git.
    {"space", [](char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }},
    {"upper", is_upper},
    {"xdigit",
     [](char32_t c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }},
}};

std::optional<std::uint16_t> named_class_bit(std::string_view name) {
  for (std::size_t i = 0; i < kNamedClasses.size(); ++i) {
    if (kNamedClasses[i].name == name) return static_cast<std::uint16_t>(1u << i);
  }
  return std::nullopt;
}

bool in_named_classes(std::uint16_t bits, char32_t c) {
  for (std::size_t i = 0; i < kNamedClasses.size(); ++i) {
    if ((bits & (1u << i)) && kNamedClasses[i].holds(c)) return true;
  }
  return false;
}

// One character of a glob or a name: a UTF-8 sequence, or else a single byte, so that names
// and rules in a one-byte charset compare byte for byte as git compares them. A byte outside
// any sequence (a lone byte) gets a value beyond Unicode of its own, so classes and ranges of
// such bytes hold the bytes they name and no character.
struct GlobChar {
  char32_t value;
  std::size_t length;
};
constexpr char32_t kLoneByteBase = 0x110000;

GlobChar glob_char_at(std::string_view text, std::size_t at) {
  const DecodedChar decoded = decode_utf8_at(text, at);
  if (decoded.code_point != kInvalidCodePoint) return {decoded.code_point, decoded.length};
  return {kLoneByteBase + static_cast<unsigned char>(text[at]), 1};
}

// The byte git compares for a character at the start of a range (its last byte) or at its end
// (its first byte).
char32_t byte_at_range_start(char32_t c) {
  if (c >= kLoneByteBase) return c - kLoneByteBase;
  return c < 0x80 ? c : 0x80 | (c & 0x3F);
}

char32_t byte_at_range_end(char32_t c) {
  if (c >= kLoneByteBase) return c - kLoneByteBase;
  if (c < 0x80) return c;
  if (c < 0x800) return 0xC0 | (c >> 6);
  if (c < 0x10000) return 0xE0 | (c >> 12);
  return 0xF0 | (c >> 18);
}

// Ends the range of the last member at `last`. A reversed range holds only its first
// character, already a member by itself. A range with a lone byte at one end is one of bytes,
// as git compares them: the ASCII characters and lone bytes between the two bytes compared.
void end_range(std::vector<std::pair<char32_t, char32_t>>& ranges, char32_t last) {
  const char32_t first = ranges.back().first;
  if (first < kLoneByteBase && last < kLoneByteBase) {
    if (last >= first) ranges.back().second = last;
    return;
  }
  const char32_t from = byte_at_range_start(first);
  const char32_t to = byte_at_range_end(last);
  if (from > to) return;
  if (from < 0x80) ranges.emplace_back(from, std::min<char32_t>(to, 0x7F));
  if (to >= 0x80) {
    ranges.emplace_back(kLoneByteBase + std::max<char32_t>(from, 0x80), kLoneByteBase + to);
  }
}

std::vector<std::string_view> split_components(std::string_view path) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) {
      components.push_back(path.substr(start));
      return components;
    }
    components.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
}

// The classic wildcard walk: on a mismatch, let the last star take one more element.
// `element_matches(pattern_index, text_index, taken)` says whether pattern element matches
// at the text position and how many text units it takes; `is_star(pattern_index)` marks the
// elements that take any number; `step(text_index)` is the size of one text unit there.
template <class IsStar, class ElementMatches, class Step>
bool wildcard_match(std::size_t pattern_size, std::size_t text_size, IsStar is_star,
                    ElementMatches element_matches, Step step) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = pattern_size;
  std::size_t star_text = 0;
  while (t < text_size) {
    std::size_t taken = 0;
    if (p < pattern_size && is_star(p)) {
      star = p++;
      star_text = t;
    } else if (p < pattern_size && element_matches(p, t, taken)) {
      ++p;
      t += taken;
    } else if (star < pattern_size) {
      star_text += step(star_text);
      t = star_text;
      p = star + 1;
    } else {
      return false;
    }
  }
  while (p < pattern_size && is_star(p)) ++p;
  return p == pattern_size;
}

}  // namespace

// Reads the members of a class as git does: a "]" right after the opening (and its "!" or
// "^") is a member, a backslash escapes the next character, "a-z" is a range unless the "-"
// follows a range or a named class or precedes the closing "]", and "[:" without a ":]"
// before the next "]" is the member "[".
std::optional<IgnoreGlob::Token> IgnoreGlob::parse_class(std::string_view glob, std::size_t& at) {
  Token token{Token::Kind::Class, {}, false, {}, 0};
  std::size_t i = at;
  if (i < glob.size() && (glob[i] == '!' || glob[i] == '^')) {
    token.negated = true;
    ++i;
  }
  const auto next_member = [&]() -> std::optional<char32_t> {
    if (i >= glob.size()) return std::nullopt;
    if (glob[i] == '\\') {
      if (++i >= glob.size()) return std::nullopt;
    }
    const GlobChar member = glob_char_at(glob, i);
    i += member.length;
    return member.value;
  };
  bool may_start_range = false;  // the last member was a single character
  bool first = true;
  while (true) {
    if (i >= glob.size()) return std::nullopt;  // unclosed
    const char c = glob[i];
    if (c == ']' && !first) break;
    first = false;
    if (c == '-' && may_start_range && i + 1 < glob.size() && glob[i + 1] != ']') {
      ++i;
      const auto last = next_member();
      if (!last) return std::nullopt;
      end_range(token.ranges, *last);
      may_start_range = false;
      continue;
    }
    if (c == '[' && i + 1 < glob.size() && glob[i + 1] == ':') {
      const std::size_t name_start = i + 2;
      const std::size_t close = glob.find(']', name_start);
      if (close == std::string_view::npos) return std::nullopt;
      if (close > name_start && glob[close - 1] == ':') {
        const auto bit = named_class_bit(glob.substr(name_start, close - 1 - name_start));
        if (!bit) return std::nullopt;
        token.named_classes |= *bit;
        i = close + 1;
        may_start_range = false;
        continue;
      }
      // Not a named class: "[" is an ordinary member.
    }
    const auto member = next_member();
    if (!member) return std::nullopt;
    token.ranges.emplace_back(*member, *member);
    may_start_range = true;
  }
  at = i + 1;
  return token;
}

std::optional<IgnoreGlob> IgnoreGlob::parse(std::string_view glob) {
  IgnoreGlob parsed;
  Segment segment;
  std::size_t segment_start = 0;
  const auto end_segment = [&](std::size_t end, std::size_t next_start) {
    if (glob.substr(segment_start, end - segment_start) == "**") segment = Segment{true, {}};
    parsed.segments_.push_back(std::move(segment));
    segment = Segment{};
    segment_start = next_start;
  };
  std::size_t i = 0;
  while (i < glob.size()) {
    const char c = glob[i];
    if (c == '/') {
      end_segment(i, i + 1);
      ++i;
      continue;
    }
    if (c == '\\' && i + 1 < glob.size() && glob[i + 1] == '/') {
      end_segment(i, i + 2);
      i += 2;
      continue;
    }
    if (c == '*') {
      // Runs of stars that are not a whole "**" component are one star.
      while (i < glob.size() && glob[i] == '*') ++i;
      segment.tokens.push_back(Token{Token::Kind::Star, {}, false, {}, 0});
      continue;
    }
    if (c == '?') {
      segment.tokens.push_back(Token{Token::Kind::AnyChar, {}, false, {}, 0});
      ++i;
      continue;
    }
    if (c == '[') {
      ++i;
      auto token = parse_class(glob, i);
      if (!token) return std::nullopt;
      segment.tokens.push_back(std::move(*token));
      continue;
    }
    std::size_t start = i;
    if (c == '\\') {
      if (i + 1 >= glob.size()) return std::nullopt;  // dangling escape
      start = ++i;
    }
    i += glob_char_at(glob, start).length;
    segment.tokens.push_back(
        Token{Token::Kind::Literal, std::string(glob.substr(start, i - start)), false, {}, 0});
  }
  end_segment(glob.size(), glob.size());
  const Segment& last = parsed.segments_.back();
  for (auto token = last.tokens.rbegin(); token != last.tokens.rend(); ++token) {
    if (token->kind != Token::Kind::Literal) break;
    parsed.required_suffix_.insert(0, token->literal);
  }
  return parsed;
}

void IgnoreGlob::match_at_any_depth() {
  if (!segments_.front().any_components) segments_.insert(segments_.begin(), Segment{true, {}});
}

bool IgnoreGlob::token_matches(const Token& token, std::string_view text, std::size_t at,
                               std::size_t& length) {
  if (token.kind == Token::Kind::Literal) {
    length = token.literal.size();
    return text.substr(at).starts_with(token.literal);
  }
  const GlobChar c = glob_char_at(text, at);
  length = c.length;
  if (token.kind == Token::Kind::AnyChar) return true;
  bool in_class = in_named_classes(token.named_classes, c.value);
  for (const auto& [first, last] : token.ranges) {
    if (in_class) break;
    in_class = c.value >= first && c.value <= last;
  }
  return in_class != token.negated;
}

bool IgnoreGlob::segment_matches(const Segment& segment, std::string_view component) {
  const auto& tokens = segment.tokens;
  return wildcard_match(
      tokens.size(), component.size(),
      [&](std::size_t p) { return tokens[p].kind == Token::Kind::Star; },
      [&](std::size_t p, std::size_t t, std::size_t& taken) {
        return token_matches(tokens[p], component, t, taken);
      },
      [&](std::size_t t) { return glob_char_at(component, t).length; });
}

bool IgnoreGlob::matches(std::string_view path) const {
  const std::vector<std::string_view> components = split_components(path);
  if (!segments_.back().any_components && !components.back().ends_with(required_suffix_)) {
    return false;
  }
  return wildcard_match(
      segments_.size(), components.size(),
      [&](std::size_t p) { return segments_[p].any_components; },
      [&](std::size_t p, std::size_t t, std::size_t& taken) {
        taken = 1;
        return segment_matches(segments_[p], components[t]);
      },
      [](std::size_t) { return std::size_t{1}; });
}

}  // namespace vyr::search
