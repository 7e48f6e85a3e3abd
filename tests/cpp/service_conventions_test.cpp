// Request URLs, status texts and body text decoding of the service client.
#include <gtest/gtest.h>

#include <string>

#include "jobs/body_text.hpp"
#include "jobs/service_url.hpp"
#include "jobs/status_text.hpp"

namespace {

using vyr::jobs::decode_body_text;
using vyr::jobs::service_url;
using vyr::jobs::status_text;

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
  struct Case {
    long code;
    std::string text;
  };
  const Case cases[] = {
      {300, "300 Multiple Choices"},
      {307, "307 Temporary Redirect"},
      {404, "404 Not Found"},
      {413, "413 Payload Too Large"},
      {418, "418 I'm a teapot"},
      {451, "451 Unavailable For Legal Reasons"},
      {500, "500 Internal Server Error"},
      {511, "511 Network Authentication Required"},
      {306, "306 <unknown status code>"},
      {419, "419 <unknown status code>"},
      {499, "499 <unknown status code>"},
      {509, "509 <unknown status code>"},
      {599, "599 <unknown status code>"},
      {999, "999 <unknown status code>"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(status_text(code), text);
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
