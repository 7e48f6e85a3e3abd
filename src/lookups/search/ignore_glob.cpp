#include "lookups/search/ignore_glob.hpp"

#include "common/utf8.hpp"

namespace vyr::search {
namespace {

// Splits at "/" that is not escaped; an escaped "/" separates all the same.
std::vector<std::string_view> split_segments(std::string_view glob) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  for (std::size_t i = 0; i < glob.size(); ++i) {
    if (glob[i] == '\\' && i + 1 < glob.size()) {
      if (glob[i + 1] == '/') {
        segments.push_back(glob.substr(start, i - start));
        start = i + 2;
      }
      ++i;
    } else if (glob[i] == '/') {
      segments.push_back(glob.substr(start, i - start));
      start = i + 1;
    }
  }
  segments.push_back(glob.substr(start));
  return segments;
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

std::optional<IgnoreGlob::Segment> IgnoreGlob::parse_segment(std::string_view text) {
  Segment segment;
  if (text == "**") {
    segment.any_components = true;
    return segment;
  }
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    Token token{Token::Kind::Literal, {}, false, {}};
    if (c == '*') {
      while (i < text.size() && text[i] == '*') ++i;
      token.kind = Token::Kind::Star;
      segment.tokens.push_back(std::move(token));
      continue;
    }
    if (c == '?') {
      token.kind = Token::Kind::AnyChar;
      ++i;
    } else if (c == '[') {
      token.kind = Token::Kind::Class;
      ++i;
      if (i < text.size() && (text[i] == '!' || text[i] == '^')) {
        token.negated = true;
        ++i;
      }
      bool first = true;
      bool in_range = false;
      while (true) {
        if (i >= text.size()) return std::nullopt;  // unclosed class
        const DecodedChar decoded = decode_utf8_at(text, i);
        i += decoded.length;
        const char32_t member = decoded.code_point;
        if (member == ']' && !first) break;
        if (member == '-' && !first && !in_range) {
          in_range = true;
        } else if (in_range) {
          if (member < token.ranges.back().first) return std::nullopt;  // reversed range
          token.ranges.back().second = member;
          in_range = false;
        } else {
          token.ranges.emplace_back(member, member);
        }
        first = false;
      }
      if (in_range) token.ranges.emplace_back('-', '-');
    } else {
      std::size_t start = i;
      if (c == '\\') {
        if (i + 1 >= text.size()) return std::nullopt;  // dangling escape
        start = ++i;
      }
      i += decode_utf8_at(text, start).length;
      token.literal = std::string(text.substr(start, i - start));
    }
    segment.tokens.push_back(std::move(token));
  }
  return segment;
}

std::optional<IgnoreGlob> IgnoreGlob::parse(std::string_view glob) {
  IgnoreGlob parsed;
  for (std::string_view text : split_segments(glob)) {
    auto segment = parse_segment(text);
    if (!segment) return std::nullopt;
    parsed.segments_.push_back(std::move(*segment));
  }
  const Segment& last = parsed.segments_.back();
  for (auto token = last.tokens.rbegin(); token != last.tokens.rend(); ++token) {
    if (token->kind != Token::Kind::Literal) break;
    parsed.required_suffix_.insert(0, token->literal);
  }
  return parsed;
}

bool IgnoreGlob::token_matches(const Token& token, std::string_view text, std::size_t at,
                               std::size_t& length) {
  if (token.kind == Token::Kind::Literal) {
    length = token.literal.size();
    return text.substr(at).starts_with(token.literal);
  }
  const DecodedChar decoded = decode_utf8_at(text, at);
  length = decoded.length;
  if (token.kind == Token::Kind::AnyChar) return true;
  bool in_class = false;
  for (const auto& [first, last] : token.ranges) {
    if (decoded.code_point >= first && decoded.code_point <= last) {
      in_class = true;
      break;
    }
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
      [&](std::size_t t) { return decode_utf8_at(component, t).length; });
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
