#include "jobs/http_client.hpp"

#include <curl/curl.h>

#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <optional>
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
  std::string host;
  std::string port;  // the scheme's default when the URL names none
};

// The URL as libcurl will use it, or nothing for text that is no absolute URL.
std::optional<UrlParts> parse_url(const std::string& text) {
  if (text.find('\0') != std::string::npos) return std::nullopt;
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  if (!url) return std::nullopt;
  if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(),
                   CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE | CURLU_URLENCODE) != CURLUE_OK) {
    return std::nullopt;
  }
  const auto part = [&](CURLUPart which, unsigned flags = 0) -> std::string {
    char* value = nullptr;
    if (curl_url_get(url.get(), which, &value, flags) != CURLUE_OK || value == nullptr) return {};
    std::string copy(value);
    curl_free(value);
    return copy;
  };
  return UrlParts{part(CURLUPART_URL), part(CURLUPART_SCHEME), part(CURLUPART_HOST),
                  part(CURLUPART_PORT, CURLU_DEFAULT_PORT)};
}

bool is_usable(const UrlParts& url) {
  return (url.scheme == "http" || url.scheme == "https") && !url.host.empty();
}

// Text such as "localhost:8000/ping" or "mailto:x", which libcurl does not parse, is still an
// absolute URL of a scheme that has no host: "scheme:" and an opaque rest, in which controls
// and non-ASCII bytes are percent-encoded. Nothing for other text or the special schemes.
std::optional<std::string> opaque_url(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 ||
      !std::isalpha(static_cast<unsigned char>(text[0])))
    return std::nullopt;
  const std::string scheme = ascii_lower(text.substr(0, colon));
  for (const char c : scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
      return std::nullopt;
    }
  }
  for (const std::string_view special : {"http", "https", "ws", "wss", "ftp", "file"}) {
    if (scheme == special) return std::nullopt;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = scheme + ":";
  for (const char c : text.substr(colon + 1)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 0xF];
    } else {
      url += c;
    }
  }
  return url;
}

// The request URL, or the builder error: text that is no absolute URL, or one that names no
// host or a scheme other than http and https (only then with the URL).
Result<UrlParts> parse_request_url(const std::string& text) {
  auto parts = parse_url(text);
  if (!parts) {
    if (const auto opaque = opaque_url(text)) return fail(error_for_url(kBuilderError, *opaque));
    return fail(std::string(kBuilderError));
  }
  if (parts->scheme != "http" && parts->scheme != "https") {
    return fail(error_for_url(kBuilderError, parts->url));
  }
  if (!is_usable(*parts)) return fail(std::string(kBuilderError));
  return std::move(*parts);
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

// Only these are followed; any other 3xx, with a Location or not, is the final response.
bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// After these a POST goes on as a GET, and the body and its headers stay behind.
bool drops_body_on_redirect(long status) {
  return status == 301 || status == 302 || status == 303;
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

// Where a redirect answer points, resolved against the request's URL; nothing when the
// answer is no redirect that is followed.
std::optional<std::string> redirect_target(CURL* curl, long status, const Transfer& transfer) {
  if (!is_followed_redirect(status) || !transfer.head_has_location) return std::nullopt;
  char* target = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &target) != CURLE_OK || target == nullptr) {
    return std::nullopt;
  }
  return std::string(target);
}

bool is_header(const HttpHeader& header, std::string_view lower_name) {
  return ascii_lower(header.name) == lower_name;
}

void remove_headers(std::vector<HttpHeader>& headers,
                    std::initializer_list<std::string_view> lower_names) {
  std::erase_if(headers, [&](const HttpHeader& header) {
    for (const auto name : lower_names) {
      if (is_header(header, name)) return true;
    }
    return false;
  });
}

// One request of a redirect chain, as it goes on from hop to hop.
struct Hop {
  UrlParts url;
  HttpRequest::Method method;
  std::vector<HttpHeader> headers;
  const std::string* body;  // null: none
};

// Adapts the hop to the redirect `status` that points at `next`, as browsers do: 301, 302 and
// 303 turn a POST into a GET without body, and credentials never go to another origin.
void follow(Hop& hop, long status, UrlParts next) {
  if (drops_body_on_redirect(status)) {
    if (hop.method == HttpRequest::Method::Post) hop.method = HttpRequest::Method::Get;
    hop.body = nullptr;
    remove_headers(hop.headers,
                   {"content-type", "content-encoding", "content-length", "transfer-encoding"});
  }
  if (next.scheme != hop.url.scheme || next.host != hop.url.host || next.port != hop.url.port) {
    remove_headers(hop.headers, {"authorization", "cookie", "proxy-authorization"});
  }
  hop.url = std::move(next);
}

// Sends one request of the chain (redirects are not followed here) and waits for its answer.
// The error is the builder error of headers that cannot be sent.
Result<CURLcode> perform(CURL* curl, const Hop& hop, Transfer& transfer) {
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
  const auto add_header = [&](const std::string& line) {
    curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
    if (extended == nullptr) return false;
    headers.release();
    headers.reset(extended);
    return true;
  };
  for (const auto& [name, value] : hop.headers) {
    if (!add_header(name + ": " + value)) return fail(std::string(kBuilderError));
  }
  if (!add_header("Expect:")) return fail(std::string(kBuilderError));  // no 100-continue

  curl_easy_reset(curl);  // keeps the connections of earlier requests
  transfer.head_complete = false;
  transfer.head_status = 0;
  transfer.head_has_location = false;
  transfer.content_type.clear();
  transfer.body.clear();

  curl_easy_setopt(curl, CURLOPT_URL, hop.url.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(curl, CURLOPT_SSL_CIPHER_LIST, kCipherList);
  curl_easy_setopt(curl, CURLOPT_SSL_ENABLE_ALPN, 0L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(transfer.timeout.count()));
  curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  apply_trust_environment(curl);
  apply_proxy_environment(curl, hop.url.scheme);

  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  if (hop.method == HttpRequest::Method::Post) {
    static const std::string kNoBody;
    const std::string& body = hop.body != nullptr ? *hop.body : kNoBody;
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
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
  return code;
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
  auto url = parse_request_url(request.url);
  if (!url) return std::unexpected(url.error());
  for (const auto& header : request.headers) {
    if (!is_valid_header_value(header.value)) return fail(std::string(kBuilderError));
  }

  Hop hop{std::move(*url), request.method, request.headers,
          request.method == HttpRequest::Method::Post ? &request.body : nullptr};
  CURL* curl = handle_->curl.get();
  // The head's deadline covers the whole chain of redirects.
  Transfer transfer;
  transfer.timeout = handle_->timeout;
  for (long redirects = 0;; ++redirects) {
    const auto performed = perform(curl, hop, transfer);
    if (!performed) return std::unexpected(performed.error());
    const CURLcode code = *performed;
    if (code != CURLE_OK && !transfer.head_complete) {
      return fail(error_for_url("error sending request", effective_url(curl, hop.url.url)));
    }

    HttpResponse response;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    if (code == CURLE_OK) {
      if (auto target = redirect_target(curl, response.status, transfer)) {
        const std::string from = effective_url(curl, hop.url.url);
        auto next = parse_url(*target);
        if (redirects == MAX_REDIRECTS || !next || !is_usable(*next)) {
          // A target with a scheme of its own is named; one that does not parse is not.
          const bool named = next && next->scheme != "http" && next->scheme != "https";
          return fail(error_for_url("error following redirect", named ? next->url : from));
        }
        follow(hop, response.status, std::move(*next));
        continue;
      }
    }
    response.content_type = std::move(transfer.content_type);
    if (code == CURLE_OK) {
      response.body = std::move(transfer.body);
    } else {
      response.body = fail(std::string(kDecodingError));
    }
    return response;
  }
}

}  // namespace vyr::jobs
