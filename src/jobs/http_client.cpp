#include "jobs/http_client.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <string_view>

#include "jobs/header_text.hpp"

namespace vyr::jobs {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kCipherList =
    "DEFAULT:!aNULL:!eNULL:!MD5:!3DES:!DES:!RC4:!IDEA:!SEED:!aDSS:!SRP:!PSK";

std::string error_for_url(std::string_view phrase, std::string_view url) {
  std::string text(phrase);
  text.append(" for url (").append(url).append(")");
  return text;
}

const char* environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// A header value may hold any byte but the controls (the tab excepted).
bool is_valid_header_value(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return false;
  }
  return true;
}

struct UrlParts {
  std::string url;     // as the parser normalised it
  std::string scheme;  // lower case
};

// The request URL as libcurl will use it, or the builder error: text that is no absolute URL,
// or one that names no host or a scheme other than http and https.
Result<UrlParts> parse_request_url(const std::string& text) {
  if (text.find('\0') != std::string::npos) return fail(std::string(kBuilderError));
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  if (!url) return fail(std::string(kBuilderError));
  if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(),
                   CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE | CURLU_URLENCODE) != CURLUE_OK) {
    return fail(std::string(kBuilderError));
  }
  const auto part = [&](CURLUPart which) -> std::string {
    char* value = nullptr;
    if (curl_url_get(url.get(), which, &value, 0) != CURLUE_OK || value == nullptr) return {};
    std::string copy(value);
    curl_free(value);
    return copy;
  };
  UrlParts parts{part(CURLUPART_URL), part(CURLUPART_SCHEME)};
  if (parts.scheme != "http" && parts.scheme != "https") {
    return fail(error_for_url(kBuilderError, parts.url));
  }
  if (part(CURLUPART_HOST).empty()) return fail(std::string(kBuilderError));
  return parts;
}

// What the callbacks learn while one request runs.
struct Transfer {
  std::chrono::milliseconds timeout{};
  Clock::time_point started = Clock::now();
  Clock::time_point last_body_data;
  // Set once the head of the final response (not a redirect, not 1xx) has arrived.
  bool head_complete = false;
  long head_status = 0;
  bool head_has_location = false;
  std::string content_type;
  std::string body;
};

bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    const auto blank = line.find(' ');
    transfer.head_status =
        blank == std::string_view::npos ? 0 : std::strtol(line.data() + blank + 1, nullptr, 10);
    transfer.head_has_location = false;
    transfer.content_type.clear();
  } else if (trim_blanks(line).empty()) {
    const bool interim = transfer.head_status >= 100 && transfer.head_status < 200;
    const bool followed = is_followed_redirect(transfer.head_status) && transfer.head_has_location;
    if (!interim && !followed) {
      transfer.head_complete = true;
      transfer.last_body_data = Clock::now();
    }
  } else if (starts_with_ignoring_case(line, "location:")) {
    transfer.head_has_location = true;
  } else if (starts_with_ignoring_case(line, "content-type:")) {
    transfer.content_type = trim_blanks(line.substr(13));
  }
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  transfer.body.append(data, size * count);
  transfer.last_body_data = Clock::now();
  return size * count;
}

// Ends the transfer once the head, or the next piece of the body, is overdue.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& transfer = *static_cast<const Transfer*>(user);
  const auto waited_since = transfer.head_complete ? transfer.last_body_data : transfer.started;
  return Clock::now() - waited_since > transfer.timeout ? 1 : 0;
}

// libcurl reads the proxy variables itself, except HTTP_PROXY in capitals (which reaches a
// CGI program as the request's Proxy header); under CGI no proxy variable is trusted at all.
void apply_proxy_environment(CURL* curl, std::string_view scheme) {
  if (std::getenv("REQUEST_METHOD") != nullptr) {
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    return;
  }
  if (scheme == "http" && environment("http_proxy") == nullptr) {
    if (const char* proxy = environment("HTTP_PROXY")) curl_easy_setopt(curl, CURLOPT_PROXY, proxy);
  }
}

// OpenSSL's own variables for the trust store; libcurl otherwise uses only its built-in paths.
void apply_trust_environment(CURL* curl) {
  if (const char* file = environment("SSL_CERT_FILE")) curl_easy_setopt(curl, CURLOPT_CAINFO, file);
  if (const char* directory = environment("SSL_CERT_DIR")) {
    curl_easy_setopt(curl, CURLOPT_CAPATH, directory);
  }
}

bool global_init() {
  static const bool initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return initialized;
}

std::string effective_url(CURL* curl, const std::string& fallback) {
  char* url = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || url == nullptr) {
    return fallback;
  }
  return url;
}

}  // namespace

struct HttpClient::Handle {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl{nullptr, curl_easy_cleanup};
  std::chrono::milliseconds timeout{};
};

HttpClient::HttpClient(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

Result<HttpClient> HttpClient::create(std::chrono::milliseconds timeout) {
  if (!global_init()) return fail(std::string(kBuilderError));
  auto handle = std::make_unique<Handle>();
  handle->curl.reset(curl_easy_init());
  if (!handle->curl) return fail(std::string(kBuilderError));
  handle->timeout = timeout;
  return HttpClient(std::move(handle));
}

Result<HttpResponse> HttpClient::send(const HttpRequest& request) {
  const auto url = parse_request_url(request.url);
  if (!url) return std::unexpected(url.error());

  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
  const auto add_header = [&](const std::string& line) {
    curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
    if (extended == nullptr) return false;
    headers.release();
    headers.reset(extended);
    return true;
  };
  for (const auto& [name, value] : request.headers) {
    if (!is_valid_header_value(value)) return fail(std::string(kBuilderError));
    if (!add_header(name + ": " + value)) return fail(std::string(kBuilderError));
  }
  if (!add_header("Expect:")) return fail(std::string(kBuilderError));  // no 100-continue

  CURL* curl = handle_->curl.get();
  curl_easy_reset(curl);  // keeps the connections of earlier requests
  Transfer transfer;
  transfer.timeout = handle_->timeout;

  curl_easy_setopt(curl, CURLOPT_URL, url->url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(curl, CURLOPT_SSL_CIPHER_LIST, kCipherList);
  curl_easy_setopt(curl, CURLOPT_SSL_ENABLE_ALPN, 0L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(handle_->timeout.count()));
  curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  apply_trust_environment(curl);
  apply_proxy_environment(curl, url->scheme);

  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  if (request.method == HttpRequest::Method::Post) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }

  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

  const CURLcode code = curl_easy_perform(curl);
  // The options point into this frame; drop them before it ends.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);

  if (code != CURLE_OK && !transfer.head_complete) {
    // A redirect's target that is refused before any connection: too many, a scheme other
    // than http(s), or no URL at all.
    const bool after_redirect =
        is_followed_redirect(transfer.head_status) && transfer.head_has_location;
    const bool redirect_failed =
        code == CURLE_TOO_MANY_REDIRECTS ||
        (after_redirect && (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT));
    return fail(
        error_for_url(redirect_failed ? "error following redirect" : "error sending request",
                      effective_url(curl, url->url)));
  }

  HttpResponse response;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  response.content_type = std::move(transfer.content_type);
  if (code == CURLE_OK) {
    response.body = std::move(transfer.body);
  } else {
    response.body = fail(std::string(kDecodingError));
  }
  return response;
}

}  // namespace vyr::jobs
