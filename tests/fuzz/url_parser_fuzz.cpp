// Base URLs come from the caller: any text must parse or be refused without a fault, an
// http(s) URL must come out with no control, space or non-ASCII byte (they would reach the
// request line), and a serialization must read back as itself.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "http/url_parser.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto url = vyr::http::parse_url(text);
  if (!url) return 0;
  const std::string serialized = vyr::http::serialize_url(*url);
  if (url->scheme == "http" || url->scheme == "https") {
    check(url->host && !url->host->empty());
    for (const char c : serialized) {
      const auto byte = static_cast<unsigned char>(c);
      check(byte > 0x20 && byte < 0x7F);
    }
  }
  const auto again = vyr::http::parse_url(serialized);
  check(again && vyr::http::serialize_url(*again) == serialized);
  return 0;
}
