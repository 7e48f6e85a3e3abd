// Absolute URLs read and written back as the URL Standard does it, for the request URLs of
// the service client.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "http/url_parser.hpp"

namespace {

using vyr::http::parse_url;
using vyr::http::redacted_url;
using vyr::http::serialize_url;

std::optional<std::string> normalised(const std::string& text) {
  const auto url = parse_url(text);
  if (!url) return std::nullopt;
  return serialize_url(*url);
}

struct Case {
  std::string text;
  std::optional<std::string> url;  // nothing: no absolute URL
};

void expect_cases(std::initializer_list<Case> cases) {
  for (const auto& [text, url] : cases) EXPECT_EQ(normalised(text), url) << text;
}

TEST(UrlParser, StripsOuterControlsAndDropsTabsAndLineBreaks) {
  expect_cases({
      {" http://h:1/x", "http://h:1/x"},
      {"http://h:1/x\n", "http://h:1/x"},
      {"\x01\x1F http://h/a \x7F", "http://h/a%20%7F"},  // DEL is no C0 control
      {"http://h:1/o\tk", "http://h:1/ok"},
      {"ht\ntp://h\r:1/", "http://h:1/"},
      {std::string("http://h/a\0b", 12), "http://h/a%00b"},
  });
}

TEST(UrlParser, SpecialSchemesTakeBackslashesAndMissingSlashes) {
  expect_cases({
      {"http:\\\\h:1\\x", "http://h:1/x"},
      {"http:h:1/x", "http://h:1/x"},
      {"http:/h/x", "http://h/x"},
      {"http:/\\/\\h/x", "http://h/x"},
      {"http://h/a\\b", "http://h/a/b"},
      {"foo://h/a\\b", "foo://h/a\\b"},  // not for other schemes
  });
}

TEST(UrlParser, EncodesPathQueryAndFragmentWithTheirOwnSets) {
  expect_cases({
      {"http://h:1/k?c d", "http://h:1/k?c%20d"},
      {"http://h/?a'b\"<>`{}", "http://h/?a%27b%22%3C%3E`{}"},
      {"foo://h/?a'b", "foo://h/?a'b"},  // the quote only for special schemes
      {"http://h:1/{a}", "http://h:1/%7Ba%7D"},
      {"http://h/`^|\"<> !$'", "http://h/%60%5E|%22%3C%3E%20!$'"},
      {"http://h/caf\xC3\xA9?caf\xC3\xA9", "http://h/caf%C3%A9?caf%C3%A9"},
      {"http://h/a%2Fb%zz", "http://h/a%2Fb%zz"},  // escapes stay as they are
      {"http://h/a#b c`#d", "http://h/a#b%20c%60#d"},
  });
}

TEST(UrlParser, LowersSchemeAndHostAndWritesDomainsInAscii) {
  expect_cases({
      {"HTTP://LOCALHOST:1/A", "http://localhost:1/A"},
      {"http://b\xC3\xBC"
       "cher.invalid/",
       "http://xn--bcher-kva.invalid/"},
      {"http://B%C3%BCcher.invalid/", "http://xn--bcher-kva.invalid/"},
      {"http://ex%41mple.com/", "http://example.com/"},
      {"https://\xEF\xBC\xA5\xEF\xBC\xB8.com/", "https://ex.com/"},  // full-width letters
      {"http://fa\xC3\x9F.de/", "http://xn--fa-hia.de/"},            // not transitional
      {"http://XN--BCHER-KVA.invalid/", "http://xn--bcher-kva.invalid/"},
      {"http://a!b_c/", "http://a!b_c/"},
      {"http://127.0.0.%31:9/", "http://127.0.0.1:9/"},  // an escape at the host's end
      {"Mailto:Someone", "mailto:Someone"},
      {"foo://Host/", "foo://Host/"},  // an opaque host keeps its case
  });
}

TEST(UrlParser, ReadsIpAddressesInTheirOtherNotations) {
  expect_cases({
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"http://2130706433/", "http://127.0.0.1/"},
      {"http://0177.0.0.1/", "http://127.0.0.1/"},
      {"http://127.1/", "http://127.0.0.1/"},
      {"http://1.2.3.4./", "http://1.2.3.4/"},
      {"http://127.255.0.1:9/", "http://127.255.0.1:9/"},
      {"http://[0:0:0:0:0:0:0:1]:8/", "http://[::1]:8/"},
      {"http://[::FFFF:1.2.3.4]/", "http://[::ffff:102:304]/"},
      {"http://[1:0:0:2:0:0:3:0]/", "http://[1::2:0:0:3:0]/"},
      {"http://[1:2:3:4:5:6:7::]/", "http://[1:2:3:4:5:6:7:0]/"},
      {"http://1.2.3.256/", std::nullopt},
      {"http://1.2.3.4.5/", std::nullopt},
      {"http://0x100000000/", std::nullopt},
      {"http://09.1/", std::nullopt},
      {"http://[::1/", std::nullopt},
      {"http://[1::2::3]/", std::nullopt},
      {"http://[1:2:3:4:5:6:7:8:9]/", std::nullopt},
      {"http://[::1.2.3]/", std::nullopt},
  });
}

TEST(UrlParser, DropsDefaultPortsAndResolvesDotSegments) {
  expect_cases({
      {"http://h:80/", "http://h/"},
      {"https://h:443/", "https://h/"},
      {"http://h:0080/", "http://h/"},
      {"http://h:443/", "http://h:443/"},
      {"ftp://h:21/x", "ftp://h/x"},
      {"foo://h:0/", "foo://h:0/"},  // other schemes have no default port
      {"http://h:/", "http://h/"},
      {"http://h", "http://h/"},
      {"http://h?x", "http://h/?x"},
      {"http://h/a/./b/../c", "http://h/a/c"},
      {"http://h/a/%2e/b/%2E%2e/c", "http://h/a/c"},
      {"http://h/a/.%2E", "http://h/"},
      {"http://h/a/.", "http://h/a/"},
      {"http://h/../..", "http://h/"},
      {"http://h/a/..?q", "http://h/?q"},
      {"http://h/.../x", "http://h/.../x"},
      {"http://h:65535/", "http://h:65535/"},
      {"http://h:65536/", std::nullopt},
      {"http://h:1x/", std::nullopt},
  });
}

TEST(UrlParser, KeepsCredentialsAndHidesThePasswordWhenShown) {
  struct ShownCase {
    std::string text;
    std::string url;
    std::string shown;
  };
  const ShownCase cases[] = {
      {"http://user:pw@h/", "http://user:pw@h/", "http://user:***@h/"},
      {"http://us er:p@ss@h/", "http://us%20er:p%40ss@h/", "http://us%20er:***@h/"},
      {"http://:pw@h/", "http://:pw@h/", "http://:***@h/"},
      {"http://user:@h/", "http://user@h/", "http://user@h/"},
      {"http://user@h/", "http://user@h/", "http://user@h/"},
      {"foo://u:p@Host/x", "foo://u:p@Host/x", "foo://u:***@Host/x"},
  };
  for (const auto& [text, url, shown] : cases) {
    const auto parsed = parse_url(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(serialize_url(*parsed), url) << text;
    EXPECT_EQ(redacted_url(*parsed), shown) << text;
  }
}

TEST(UrlParser, OtherSchemesAndFileUrls) {
  expect_cases({
      {"localhost:8000/ping", "localhost:8000/ping"},
      {"Web.App+1-x:y", "web.app+1-x:y"},
      {"mailto:a b\x01"
       "c",
       "mailto:a b%01c"},
      {"foo://h/a/../b", "foo://h/b"},
      {"foo:/a/../b", "foo:/b"},
      {"foo:/.//x", "foo:/.//x"},
      {"ftp://127.0.0.1/ping", "ftp://127.0.0.1/ping"},
      {"file:///etc/x", "file:///etc/x"},
      {"file://localhost/x", "file:///x"},
      {"file:c:\\x", "file:///c:/x"},
      {"file://C|/x/../..", "file:///C:/"},
  });
}

TEST(UrlParser, RefusesTextThatIsNoAbsoluteUrl) {
  expect_cases({
      {"", std::nullopt},
      {"///", std::nullopt},
      {"/ping", std::nullopt},
      {"service.example/api", std::nullopt},
      {"127.0.0.1:8000", std::nullopt},
      {"http://", std::nullopt},
      {"http:", std::nullopt},
      {"http://user@/", std::nullopt},
      {"http://a b/", std::nullopt},
      {"http://a%20b/", std::nullopt},
      {"http://a%25b:9/", std::nullopt},  // "%" once decoded
      {"http://a\x01"
       "b/",
       std::nullopt},
      {"http://a<b/", std::nullopt},
      {"http://%ef%bf%bd/", std::nullopt},
      {"http://xn--/", std::nullopt},
      {"foo://a b/", std::nullopt},
  });
}

}  // namespace
