// A blocking HTTP(S) client over libcurl with the settings every service request shares:
// REQUEST_TIMEOUT_SECS until the response head and again for each wait on the body, at most
// MAX_REDIRECTS redirects, proxies from the environment (none under CGI, that is when
// REQUEST_METHOD is set), the system's trust store plus SSL_CERT_FILE / SSL_CERT_DIR, a fixed
// cipher list, no ALPN, "accept: */*" and no user-agent. TLS verification is always on.
//
// Request URLs are read as the URL Standard reads them (http/url_parser.hpp). An answer
// whose head breaks off, holds a line that is no header field, has Content-Length values
// that disagree or is only interim (1xx) counts as not received. Every request, each
// redirect hop included, is sent once, on a connection of its own.
//
// Failures are the "HTTP error text": a fixed phrase for the kind of failure, followed by
// " for url (<url>)" when a request was sent, with any password of the URL as "***". Causes
// below the kind are not part of it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/error.hpp"

namespace vyr::http {

inline constexpr int REQUEST_TIMEOUT_SECS = 30;
inline constexpr long MAX_REDIRECTS = 10;

inline constexpr std::string_view kBuilderError = "builder error";
inline constexpr std::string_view kDecodingError = "error decoding response body";
// The error of a request that a stop check ended; its caller says why it stopped.
inline constexpr std::string_view kRequestStopped = "request stopped";

// Asked before each request and about every 100 ms while one is waited for: true ends the
// request at once with kRequestStopped. An empty function never stops it.
using StopCheck = std::function<bool()>;

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpRequest {
  enum class Method { Get, Post };
  Method method = Method::Get;
  std::string url;
  // Sent in this order, after the host and "accept".
  std::vector<HttpHeader> headers;
  std::string body;
};

struct HttpResponse {
  long status = 0;
  // The Content-Type of the final response, empty when it has none.
  std::string content_type;
  // The whole body, or the HTTP error text of a body that could not be read in time.
  Result<std::string> body;
};

// OpenSSL frees a thread's own state when the thread ends, and the same state again from an
// atexit handler when the process ends: a daemon thread that the interpreter ends while the
// process exits can then free it twice. Called before anything else starts OpenSSL (at
// import), this leaves that cleanup to the end of the process.
void skip_tls_cleanup_at_exit();

class HttpClient {
 public:
  // A new client; `timeout` stands in for REQUEST_TIMEOUT_SECS. The error is the HTTP error
  // text of the failure.
  static Result<HttpClient> create(
      std::chrono::milliseconds timeout = std::chrono::seconds(REQUEST_TIMEOUT_SECS));

  // Sends the request and waits for the head and body of its final response. The error
  // (no response head in time, or the request could not be built or sent) is the HTTP error
  // text, or kRequestStopped. A body too large for memory throws std::bad_alloc once the
  // transfer has ended.
  Result<HttpResponse> send(const HttpRequest& request, const StopCheck& stop = {});

 private:
  struct Handle;
  explicit HttpClient(std::unique_ptr<Handle> handle);

 public:
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

 private:
  std::unique_ptr<Handle> handle_;
};

}  // namespace vyr::http
