#include "http/http_client.hpp"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "http/header_text.hpp"
#include "http/url_parser.hpp"

namespace vyr::http {
namespace {

using Clock = std::chrono::steady_clock;

// How long a transfer waits on its sockets before it looks at the clock and the stop check.
constexpr std::chrono::milliseconds kWakeInterval{100};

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

// A request URL in the forms the client needs.
struct RequestUrl {
  std::string text;   // the URL Standard's serialization, handed to libcurl
  std::string shown;  // the same with any password as "***", for error texts
  std::string scheme;
  std::string host;
  std::uint16_t port = 0;  // the scheme's default when the URL names none
};

RequestUrl request_url(const ParsedUrl& url) {
  return RequestUrl{serialize_url(url), redacted_url(url), url.scheme, url.host.value_or(""),
                    url.port.value_or(default_port(url.scheme).value_or(0))};
}

bool is_http(const ParsedUrl& url) {
  return url.scheme == "http" || url.scheme == "https";
}

// The request URL, or the builder error: text that is no absolute URL, or one of a scheme
// other than http and https (only then with the URL).
Result<RequestUrl> parse_request_url(std::string_view text) {
  const auto url = parse_url(text);
  if (!url) return fail(std::string(kBuilderError));
  if (!is_http(*url)) return fail(error_for_url(kBuilderError, redacted_url(*url)));
  return request_url(*url);
}

// What the callbacks learn while one request runs.
struct Transfer {
  std::chrono::milliseconds timeout{};
  Clock::time_point started = Clock::now();
  Clock::time_point last_body_data;
  // Set once the head of the final response (not a redirect, not 1xx) has arrived.
  bool head_complete = false;
  // Whether the latest head seen has ended with its blank line: libcurl takes a head cut off
  // by the end of the connection as a whole answer.
  bool head_terminated = false;
  // A head line that is no "name: value" field, or Content-Length values that disagree (or
  // one that is no number): where the answer ends is unknown.
  bool framing_broken = false;
  std::optional<std::uint64_t> content_length;
  long head_status = 0;
  bool head_has_location = false;
  std::string content_type;
  std::string body;
  // What a callback threw: held until libcurl has returned, since it may not cross libcurl's
  // C frames. An answer too large for memory ends here as std::bad_alloc.
  std::exception_ptr failure;
  // Set when the stop check ended the transfer.
  bool stopped = false;
};

// Runs a callback's `work` so that nothing it throws reaches libcurl: the exception is kept in
// the transfer and the callback answers 0, which ends the transfer with an error.
template <class Work>
size_t without_escaping(Transfer& transfer, Work&& work) noexcept {
  try {
    return work();
  } catch (...) {
    transfer.failure = std::current_exception();
    return 0;
  }
}

// Only these are followed; any other 3xx, with a Location or not, is the final response.
bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// After these a POST goes on as a GET, and the body and its headers stay behind.
bool drops_body_on_redirect(long status) {
  return status == 301 || status == 302 || status == 303;
}

// A Content-Length value is a number or a list of the same number ("5, 5", empty items
// ignored); anything else, or a number other than an earlier one of the same head, leaves the
// body's end unknown.
bool agrees_with_content_length(std::string_view value, std::optional<std::uint64_t>& length) {
  bool has_number = false;
  for (std::size_t start = 0; start <= value.size();) {
    const auto comma = std::min(value.find(',', start), value.size());
    const auto item = trim_blanks(value.substr(start, comma - start));
    start = comma + 1;
    if (item.empty()) continue;
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), number);
    if (error != std::errc() || end != item.data() + item.size()) return false;
    if (length && *length != number) return false;
    length = number;
    has_number = true;
  }
  return has_number;
}

size_t read_header_line(Transfer& transfer, std::string_view line) {
  if (line.starts_with("HTTP/")) {
    const auto blank = line.find(' ');
    transfer.head_status =
        blank == std::string_view::npos ? 0 : std::strtol(line.data() + blank + 1, nullptr, 10);
    transfer.head_terminated = false;
    transfer.content_length.reset();
    transfer.head_has_location = false;
    transfer.content_type.clear();
  } else if (trim_blanks(line).empty()) {
    transfer.head_terminated = true;
    const bool interim = transfer.head_status >= 100 && transfer.head_status < 200;
    const bool followed = is_followed_redirect(transfer.head_status) && transfer.head_has_location;
    if (!interim && !followed) {
      transfer.head_complete = true;
      transfer.last_body_data = Clock::now();
    }
  } else if (!is_field_line(line)) {
    // "Content-Length : 7" beside "Content-Length: 3": skipping the first would frame the
    // body by a length that the server may not have meant.
    transfer.framing_broken = true;
    return 0;  // ends the transfer
  } else if (starts_with_ignoring_case(line, "location:")) {
    transfer.head_has_location = true;
  } else if (starts_with_ignoring_case(line, "content-type:")) {
    transfer.content_type = trim_blanks(line.substr(13));
  } else if (starts_with_ignoring_case(line, "content-length:") &&
             !agrees_with_content_length(line.substr(15), transfer.content_length)) {
    transfer.framing_broken = true;
    return 0;  // ends the transfer
  }
  return line.size();
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  return without_escaping(transfer, [&] {
    return read_header_line(transfer, std::string_view(data, size * count));
  });
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  return without_escaping(transfer, [&] {
    transfer.body.append(data, size * count);
    transfer.last_body_data = Clock::now();
    return size * count;
  });
}

// Whether the head, or the next piece of the body, is overdue.
bool is_overdue(const Transfer& transfer) {
  const auto waited_since = transfer.head_complete ? transfer.last_body_data : transfer.started;
  return Clock::now() - waited_since > transfer.timeout;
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
  RequestUrl url;
  HttpRequest::Method method;
  std::vector<HttpHeader> headers;
  const std::string* body;  // null: none
};

// Adapts the hop to the redirect `status` that points at `next`, as browsers do: 301, 302 and
// 303 turn a POST into a GET without body, and credentials never go to another origin.
void follow(Hop& hop, long status, RequestUrl next) {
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

// The easy handle's time in the multi handle, however the transfer ends (a stop check that
// takes the GIL may end the thread).
class AddedHandle {
 public:
  AddedHandle(CURLM* multi, CURL* curl)
      : multi_(multi), curl_(curl), added_(curl_multi_add_handle(multi, curl) == CURLM_OK) {}
  ~AddedHandle() {
    if (added_) curl_multi_remove_handle(multi_, curl_);
  }
  AddedHandle(const AddedHandle&) = delete;
  AddedHandle& operator=(const AddedHandle&) = delete;
  bool added() const { return added_; }

 private:
  CURLM* multi_;
  CURL* curl_;
  bool added_;
};

// Runs the transfer set up on `curl` to its end. The sockets are waited on for at most
// kWakeInterval at a time, so that a transfer whose head or next piece of body is overdue,
// or that `stop` asks to end (at most once per interval), ends within one interval; a single
// blocking call would notice neither before libcurl's own once-a-second progress check.
CURLcode run_transfer(CURLM* multi, CURL* curl, Transfer& transfer, const StopCheck& stop) {
  const AddedHandle added(multi, curl);
  if (!added.added()) return CURLE_FAILED_INIT;
  auto last_stop_check = Clock::now();
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) return CURLE_FAILED_INIT;
    if (running == 0) break;
    if (is_overdue(transfer)) return CURLE_OPERATION_TIMEDOUT;
    if (stop && Clock::now() - last_stop_check >= kWakeInterval) {
      if (stop()) {
        transfer.stopped = true;
        return CURLE_ABORTED_BY_CALLBACK;
      }
      last_stop_check = Clock::now();
    }
    const int wait_ms = static_cast<int>(kWakeInterval.count());
    if (curl_multi_poll(multi, nullptr, 0, wait_ms, nullptr) != CURLM_OK) return CURLE_FAILED_INIT;
  }
  int queued = 0;
  while (const CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == curl) return message->data.result;
  }
  return CURLE_FAILED_INIT;
}

// Sends one request of the chain (redirects are not followed here) and waits for its answer.
// The error is the builder error of headers that cannot be sent. What a callback threw is
// thrown again here.
Result<CURLcode> perform(CURLM* multi, CURL* curl, const Hop& hop, Transfer& transfer,
                         const StopCheck& stop) {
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

  curl_easy_reset(curl);
  transfer.head_complete = false;
  transfer.head_terminated = false;
  transfer.framing_broken = false;
  transfer.content_length.reset();
  transfer.head_status = 0;
  transfer.head_has_location = false;
  transfer.content_type.clear();
  transfer.body.clear();
  transfer.failure = nullptr;
  transfer.stopped = false;

  curl_easy_setopt(curl, CURLOPT_URL, hop.url.text.c_str());
  curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);  // dot segments are resolved already
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // libcurl sends a request again, unasked, when a kept connection closes before answering
  // it; on a connection of its own each request goes out once.
  curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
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

  const CURLcode code = run_transfer(multi, curl, transfer, stop);
  // The options point into this frame; drop them before it ends.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  if (transfer.failure) std::rethrow_exception(transfer.failure);
  return code;
}

}  // namespace

struct HttpClient::Handle {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl{nullptr, curl_easy_cleanup};
  // Drives the one easy handle, so that its waits can be cut short; cleaned up first.
  std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi{nullptr, curl_multi_cleanup};
  std::chrono::milliseconds timeout{};
};

HttpClient::HttpClient(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

void skip_tls_cleanup_at_exit() {
  OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}

Result<HttpClient> HttpClient::create(std::chrono::milliseconds timeout) {
  if (!global_init()) return fail(std::string(kBuilderError));
  auto handle = std::make_unique<Handle>();
  handle->curl.reset(curl_easy_init());
  handle->multi.reset(curl_multi_init());
  if (!handle->curl || !handle->multi) return fail(std::string(kBuilderError));
  handle->timeout = timeout;
  return HttpClient(std::move(handle));
}

Result<HttpResponse> HttpClient::send(const HttpRequest& request, const StopCheck& stop) {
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
    // Nothing goes out once a stop is asked for.
    if (stop && stop()) return fail(std::string(kRequestStopped));
    const auto performed = perform(handle_->multi.get(), curl, hop, transfer, stop);
    if (!performed) return std::unexpected(performed.error());
    if (transfer.stopped) return fail(std::string(kRequestStopped));
    const CURLcode code = *performed;
    // A head that broke off, one whose framing is unknown, or only interim heads (a 101
    // included) is no answer.
    if ((code != CURLE_OK && !transfer.head_complete) || !transfer.head_terminated ||
        transfer.framing_broken || transfer.head_status < 200) {
      return fail(error_for_url("error sending request", hop.url.shown));
    }

    HttpResponse response;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    if (code == CURLE_OK) {
      if (auto target = redirect_target(curl, response.status, transfer)) {
        const auto next = parse_url(*target);
        if (redirects == MAX_REDIRECTS || !next || !is_http(*next)) {
          // A target with a scheme of its own is named; one that does not parse is not.
          const bool named = next && !is_http(*next);
          return fail(error_for_url("error following redirect",
                                    named ? redacted_url(*next) : hop.url.shown));
        }
        follow(hop, response.status, request_url(*next));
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

}  // namespace vyr::http
