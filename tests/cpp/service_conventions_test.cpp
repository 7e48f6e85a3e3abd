// Request URLs, status texts and body text decoding of the service client.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "http/body_text.hpp"
#include "http/service_url.hpp"
#include "http/status_text.hpp"

namespace {

using vyr::http::decode_body_text;
using vyr::http::service_url;
using vyr::http::status_text;

TEST(ServiceUrl, RemovesEveryTrailingSlashAndAppendsThePathAsText) {
  struct Case {
    std::string base;
    std::string url;
  };
  const Case cases[] = {
      {"http://h:8", "http://h:8/ping"},
      {"http://h:8/", "http://h:8/ping"},
      {"http://h:8///", "http://h:8/ping"},
      {"http://h/api/v1//", "http://h/api/v1/ping"},
      {"http://h/api?key=1", "http://h/api?key=1/ping"},  // appended to the text, not joined
      {"http://h/#top/", "http://h/#top/ping"},
      {"http://h//a//", "http://h//a/ping"},  // inner slashes stay
      {"///", "/ping"},
      {"", "/ping"},
  };
  for (const auto& [base, url] : cases) EXPECT_EQ(service_url(base, "/ping"), url) << base;
}

TEST(StatusText, CodeBlankAndReasonPhraseOrUnknown) {
  const std::map<long, std::string> phrases = {
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {425, "Too Early"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  // Every other code from 300 to 999 (306, 419, 499, 509, 599, ...) has none.
  for (long code = 300; code <= 999; ++code) {
    const auto phrase = phrases.find(code);
    EXPECT_EQ(status_text(code),
              std::to_string(code) + " " +
                  (phrase != phrases.end() ? phrase->second : "<unknown status code>"));
  }
}

TEST(BodyText, DecodedByBomThenCharsetThenUtf8WithReplacements) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string body;
    std::string content_type;
    std::string text;
  };
  const Case cases[] = {
      {"caf\xC3\xA9", "", "caf\xC3\xA9"},
      {"caf\xC3\xA9", "application/json", "caf\xC3\xA9"},
      {"caf\xE9", "text/plain; charset=ISO-8859-1", "caf\xC3\xA9"},
      {"caf\xE9", "text/plain;charset=\"latin1\"", "caf\xC3\xA9"},
      {"\x80\x81", "text/plain; charset=windows-1252", "\xE2\x82\xAC\xC2\x81"},  // C1 kept
      {"caf\xE9", "text/plain; charset=no-such-charset", "caf" + fffd},
      // The other encodings of the web go through the C library's converters.
      {"\xCF\xF0\xE8", "text/plain; charset=windows-1251", "\xD0\x9F\xD1\x80\xD0\xB8"},
      {"\xB9", "text/plain; charset=ISO-8859-2", "\xC5\xA1"},
      {"\x82\xA0", "text/plain; charset=Shift_JIS", "\xE3\x81\x82"},
      {"a\xFF"
       "b\x82",
       "text/plain; charset=shift_jis", "a" + fffd + "b" + fffd},
      {"caf\xE9", "text/plain", "caf" + fffd},
      {std::string("h\0i\0", 4), "text/plain; charset=utf-16le", "hi"},
      {std::string("\0h\0i", 4), "text/plain; charset=UTF-16BE", "hi"},
      {std::string("=\xD8\0\xDE", 4), "text/plain; charset=utf-16", "\xF0\x9F\x98\x80"},
      {std::string("=\xD8h\0", 4), "text/plain; charset=utf-16", fffd + "h"},  // lone surrogate
      {std::string("h\0i", 3), "text/plain; charset=utf-16", "h" + fffd},      // odd byte
      // A byte-order mark wins over the header, and is not part of the text.
      {"\xEF\xBB\xBFok", "text/plain; charset=latin1", "ok"},
      {std::string("\xFF\xFEo\0k\0", 6), "text/plain; charset=utf-8", "ok"},
      {std::string("\xFE\xFF\0o\0k", 6), "", "ok"},
      {"a\xF0\x9F\x98", "text/plain; charset=utf-8", "a" + fffd},
      {"", "text/plain; charset=utf-16", ""},
  };
  for (const auto& [body, content_type, text] : cases) {
    EXPECT_EQ(decode_body_text(body, content_type), text) << content_type;
  }
}

}  // namespace
