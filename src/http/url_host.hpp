// Hosts of URLs as the URL Standard reads them: domains in their ASCII (IDNA) form, IPv4
// addresses in any of their historic notations, IPv6 addresses, and the opaque hosts of the
// schemes that are not special.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vyr::http {

// The host as a URL writes it ("xn--bcher-kva.example", "127.0.0.1", "[::1]"), or nothing
// for text that is no host. `special`: the URL's scheme is http, https, ws, wss, ftp or file.
std::optional<std::string> parse_url_host(std::string_view input, bool special);

}  // namespace vyr::http
