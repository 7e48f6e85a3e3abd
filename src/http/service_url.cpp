#include "http/service_url.hpp"

namespace vyr::http {

std::string service_url(std::string_view base_url, std::string_view path) {
  const auto last_kept = base_url.find_last_not_of('/');
  std::string url(base_url.substr(0, last_kept == std::string_view::npos ? 0 : last_kept + 1));
  url.append(path);
  return url;
}

}  // namespace vyr::http
