#include "http/url_parser.hpp"

#include "http/url_host.hpp"
#include "http/url_percent.hpp"

namespace vyr::http {
namespace {

constexpr int kEnd = -1;

enum class State {
  SchemeStart,
  Scheme,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  PathOrAuthority,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

bool is_alpha(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(int c) {
  return c >= '0' && c <= '9';
}
char lower(int c) {
  return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

// Without leading and trailing controls and spaces, and without any tab, CR or LF.
std::string cleaned(std::string_view text) {
  const auto is_control_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && is_control_or_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_control_or_space(text.back())) text.remove_suffix(1);
  std::string kept;
  for (const char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') kept += c;
  }
  return kept;
}

bool equals_ignoring_case(std::string_view text, std::string_view lower_text) {
  if (text.size() != lower_text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lower(static_cast<unsigned char>(text[i])) != lower_text[i]) return false;
  }
  return true;
}

bool is_single_dot(std::string_view segment) {
  return segment == "." || equals_ignoring_case(segment, "%2e");
}

bool is_double_dot(std::string_view segment) {
  for (const auto form : {"..", ".%2e", "%2e.", "%2e%2e"}) {
    if (equals_ignoring_case(segment, form)) return true;
  }
  return false;
}

bool is_windows_drive_letter(std::string_view text) {
  return text.size() == 2 && is_alpha(static_cast<unsigned char>(text[0])) &&
         (text[1] == ':' || text[1] == '|');
}

// Drops the last segment for "..", except a file URL's drive letter.
void shorten_path(ParsedUrl& url) {
  if (url.scheme == "file" && url.path.size() == 1 && url.path[0].size() == 2 &&
      is_windows_drive_letter(url.path[0]) && url.path[0][1] == ':') {
    return;
  }
  if (!url.path.empty()) url.path.pop_back();
}

void append_encoded(std::string& out, int c, EncodeSet set) {
  const char byte = static_cast<char>(c);
  append_percent_encoded(out, std::string_view(&byte, 1), set);
}

std::string serialize(const ParsedUrl& url, bool hide_password) {
  std::string text = url.scheme + ":";
  if (url.host) {
    text += "//";
    if (!url.username.empty() || !url.password.empty()) {
      text += url.username;
      if (!url.password.empty()) {
        text += ':';
        text += hide_password ? std::string_view("***") : std::string_view(url.password);
      }
      text += '@';
    }
    text += *url.host;
    if (url.port) {
      text += ':';
      text += std::to_string(*url.port);
    }
  }
  if (url.opaque_path) {
    text += url.path.empty() ? "" : url.path.front();
  } else {
    if (!url.host && url.path.size() > 1 && url.path[0].empty()) text += "/.";
    for (const auto& segment : url.path) {
      text += '/';
      text += segment;
    }
  }
  if (url.query) {
    text += '?';
    text += *url.query;
  }
  if (url.fragment) {
    text += '#';
    text += *url.fragment;
  }
  return text;
}

}  // namespace

bool is_special_scheme(std::string_view scheme) {
  for (const std::string_view special : {"http", "https", "ws", "wss", "ftp", "file"}) {
    if (scheme == special) return true;
  }
  return false;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// The states and their steps follow the Standard's basic URL parser, without a base URL and
// without a state override; the input is taken byte by byte.
std::optional<ParsedUrl> parse_url(std::string_view text) {
  const std::string input = cleaned(text);
  ParsedUrl url;
  State state = State::SchemeStart;
  std::string buffer;
  bool special = false;
  bool at_sign_seen = false;
  bool inside_brackets = false;
  bool password_token_seen = false;
  const auto start_query = [&] {
    url.query.emplace();
    state = State::Query;
  };
  const auto start_fragment = [&] {
    url.fragment.emplace();
    state = State::Fragment;
  };
  const auto ends_segment = [&](int c) {
    return c == kEnd || c == '/' || c == '?' || c == '#' || (special && c == '\\');
  };
  // The pointer may step back once before the first byte; unsigned arithmetic brings it back.
  for (std::size_t pointer = 0;; ++pointer) {
    const int c = pointer < input.size() ? static_cast<unsigned char>(input[pointer]) : kEnd;
    const auto next_is = [&](char expected) {
      return pointer + 1 < input.size() && input[pointer + 1] == expected;
    };
    switch (state) {
      case State::SchemeStart:
        if (!is_alpha(c)) return std::nullopt;  // no scheme, and no base to lean on
        buffer += lower(c);
        state = State::Scheme;
        break;
      case State::Scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer += lower(c);
        } else if (c == ':') {
          url.scheme = std::move(buffer);
          buffer.clear();
          special = is_special_scheme(url.scheme);
          if (url.scheme == "file") {
            state = State::File;
          } else if (special) {
            state = State::SpecialAuthoritySlashes;
          } else if (next_is('/')) {
            state = State::PathOrAuthority;
            ++pointer;
          } else {
            url.opaque_path = true;
            url.path.emplace_back();
            state = State::OpaquePath;
          }
        } else {
          return std::nullopt;
        }
        break;
      case State::SpecialAuthoritySlashes:
        state = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && next_is('/')) {
          ++pointer;
        } else {
          --pointer;
        }
        break;
      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::Authority;
          --pointer;
        }
        break;
      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
        } else {
          state = State::Path;
          --pointer;
        }
        break;
      case State::Authority:
        if (c == '@') {
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          for (const char byte : buffer) {
            if (byte == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_encoded(password_token_seen ? url.password : url.username,
                           static_cast<unsigned char>(byte), EncodeSet::Userinfo);
          }
          buffer.clear();
        } else if (ends_segment(c)) {
          if (at_sign_seen && buffer.empty()) return std::nullopt;
          pointer -= buffer.size() + 1;
          buffer.clear();
          state = State::Host;
        } else {
          buffer += static_cast<char>(c);
        }
        break;
      case State::Host:
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return std::nullopt;
          url.host = parse_url_host(buffer, special);
          if (!url.host) return std::nullopt;
          buffer.clear();
          state = State::Port;
        } else if (ends_segment(c)) {
          --pointer;
          if (special && buffer.empty()) return std::nullopt;
          url.host = parse_url_host(buffer, special);
          if (!url.host) return std::nullopt;
          buffer.clear();
          state = State::PathStart;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer += static_cast<char>(c);
        }
        break;
      case State::Port:
        if (is_digit(c)) {
          buffer += static_cast<char>(c);
        } else if (ends_segment(c)) {
          if (!buffer.empty()) {
            unsigned long port = 0;
            for (const char digit : buffer) {
              port = port * 10 + static_cast<unsigned long>(digit - '0');
              if (port > 65535) return std::nullopt;
            }
            url.port = static_cast<std::uint16_t>(port);
            if (url.port == default_port(url.scheme)) url.port.reset();
            buffer.clear();
          }
          state = State::PathStart;
          --pointer;
        } else {
          return std::nullopt;
        }
        break;
      case State::File:
      case State::FileSlash:
        if (state == State::File) url.host = "";
        if (c == '/' || c == '\\') {
          state = state == State::File ? State::FileSlash : State::FileHost;
        } else {
          state = State::Path;
          --pointer;
        }
        break;
      case State::FileHost:
        if (ends_segment(c)) {
          --pointer;
          if (is_windows_drive_letter(buffer)) {
            state = State::Path;  // the buffer becomes the first segment
          } else {
            auto host =
                buffer.empty() ? std::optional<std::string>("") : parse_url_host(buffer, true);
            if (!host) return std::nullopt;
            url.host = *host == "localhost" ? "" : std::move(*host);
            buffer.clear();
            state = State::PathStart;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;
      case State::PathStart:
        if (special) {
          state = State::Path;
          if (c != '/' && c != '\\') --pointer;
        } else if (c == '?') {
          start_query();
        } else if (c == '#') {
          start_fragment();
        } else if (c != kEnd) {
          state = State::Path;
          if (c != '/') --pointer;
        }
        break;
      case State::Path:
        if (ends_segment(c)) {
          const bool slash = c == '/' || (special && c == '\\');
          if (is_double_dot(buffer)) {
            shorten_path(url);
            if (!slash) url.path.emplace_back();
          } else if (is_single_dot(buffer)) {
            if (!slash) url.path.emplace_back();
          } else {
            if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(buffer)) {
              buffer[1] = ':';
            }
            url.path.push_back(buffer);
          }
          buffer.clear();
          if (c == '?') start_query();
          if (c == '#') start_fragment();
        } else {
          append_encoded(buffer, c, EncodeSet::Path);
        }
        break;
      case State::OpaquePath:
        if (c == '?') {
          start_query();
        } else if (c == '#') {
          start_fragment();
        } else if (c != kEnd) {
          append_encoded(url.path.front(), c, EncodeSet::C0Control);
        }
        break;
      case State::Query:
        if (c == '#' || c == kEnd) {
          append_percent_encoded(*url.query, buffer,
                                 special ? EncodeSet::SpecialQuery : EncodeSet::Query);
          buffer.clear();
          if (c == '#') start_fragment();
        } else {
          buffer += static_cast<char>(c);
        }
        break;
      case State::Fragment:
        if (c != kEnd) append_encoded(*url.fragment, c, EncodeSet::Fragment);
        break;
    }
    if (pointer == input.size()) break;
  }
  return url;
}

std::string serialize_url(const ParsedUrl& url) {
  return serialize(url, false);
}

std::string redacted_url(const ParsedUrl& url) {
  return serialize(url, true);
}

}  // namespace vyr::http
