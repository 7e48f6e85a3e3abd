// Request URLs of the service: the caller's base URL with a fixed path appended as text.
#pragma once

#include <string>
#include <string_view>

namespace vyr::http {

// The base URL without any of its trailing "/", immediately followed by `path` (which begins
// with "/"). Nothing else is changed, checked or escaped: a query or fragment of the base
// stays in front of the path.
std::string service_url(std::string_view base_url, std::string_view path);

}  // namespace vyr::http
