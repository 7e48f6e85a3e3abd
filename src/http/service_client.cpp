#include "http/service_client.hpp"

#include "http/body_text.hpp"
#include "http/service_url.hpp"
#include "http/status_text.hpp"

namespace vyr::http {
namespace {

// The steps ping and get_user_stats share: a GET whose successful body is returned as text.
Result<std::string> get_text(std::string_view base_url, std::string_view path,
                             const std::optional<std::string>& api_key, const StopCheck& stop) {
  auto client = create_client();
  if (!client) return std::unexpected(client.error());
  HttpRequest request;
  request.url = service_url(base_url, path);
  if (api_key) request.headers.push_back(bearer_header(*api_key));
  auto response = send_expecting_success(*client, request, stop);
  if (!response) return std::unexpected(response.error());
  if (!response->body) return fail("Read error: " + response->body.error().message);
  return decode_body_text(*response->body, response->content_type);
}

}  // namespace

Result<HttpClient> create_client(std::chrono::milliseconds timeout) {
  auto client = HttpClient::create(timeout);
  if (!client) return fail("Failed to create HTTP client: " + client.error().message);
  return client;
}

HttpHeader bearer_header(std::string_view api_key) {
  return {"Authorization", "Bearer " + std::string(api_key)};
}

Result<HttpResponse> send_request(HttpClient& client, const HttpRequest& request,
                                  const StopCheck& stop) {
  auto response = client.send(request, stop);
  if (!response) return fail("Request failed: " + response.error().message);
  return response;
}

Result<HttpResponse> send_expecting_success(HttpClient& client, const HttpRequest& request,
                                            const StopCheck& stop) {
  auto response = send_request(client, request, stop);
  if (!response || (response->status >= 200 && response->status <= 299)) return response;
  const std::string body =
      response->body ? decode_body_text(*response->body, response->content_type) : "";
  return fail("HTTP " + status_text(response->status) + ": " + body);
}

Result<std::string> ping(std::string_view base_url, const std::optional<std::string>& api_key,
                         const StopCheck& stop) {
  return get_text(base_url, "/ping", api_key, stop);
}

Result<std::string> get_user_stats(std::string_view base_url, std::string_view api_key,
                                   const StopCheck& stop) {
  return get_text(base_url, "/cli/vyr_python/stats", std::string(api_key), stop);
}

}  // namespace vyr::http
