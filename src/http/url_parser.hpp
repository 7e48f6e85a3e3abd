// Absolute URLs read as the URL Standard's basic URL parser reads them (without a base URL),
// and written back in its serialization. Request URLs go through this before libcurl sees
// them, so that what is sent and what error texts show is the Standard's normal form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyr::http {

struct ParsedUrl {
  std::string scheme;  // lower case, without ":"
  std::string username;
  std::string password;
  std::optional<std::string> host;    // serialized; empty for a "file:" URL without one
  std::optional<std::uint16_t> port;  // none for the scheme's default port
  bool opaque_path = false;           // "mailto:x": the path is its only item, written as it is
  std::vector<std::string> path;      // the segments, percent-encoded
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

// http, https, ws, wss, ftp and file: the schemes whose URLs always have a host (a file URL's
// may be empty) and whose paths take "\" as "/".
bool is_special_scheme(std::string_view scheme);

// The port the scheme uses when the URL names none; nothing for file and the other schemes.
std::optional<std::uint16_t> default_port(std::string_view scheme);

// The URL, or nothing for text that is no absolute URL.
std::optional<ParsedUrl> parse_url(std::string_view text);

// The serialization: "http://user:pw@xn--bcher-kva.example:8080/a%20b?q#f".
std::string serialize_url(const ParsedUrl& url);

// The serialization with a password written as "***", for texts that people read.
std::string redacted_url(const ParsedUrl& url);

}  // namespace vyr::http
