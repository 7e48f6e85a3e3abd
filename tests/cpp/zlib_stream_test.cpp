#include "http/zlib_stream.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

std::string inflate_all(const std::string& stream, std::size_t size) {
  std::string out(size, '\0');
  uLongf length = size;
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                       reinterpret_cast<const Bytef*>(stream.data()), stream.size()),
            Z_OK);
  out.resize(length);
  return out;
}

TEST(ZlibStream, EmptyPayloadIsTheEightByteStream) {
  const auto stream = vyr::http::zlib_compress("");
  ASSERT_TRUE(stream);
  EXPECT_EQ(*stream, std::string("\x78\x9C\x03\x00\x00\x00\x00\x01", 8));
}

TEST(ZlibStream, LargePayloadRoundTripsWithTheLevel6Header) {
  std::string payload;
  for (int i = 0; payload.size() < 300000; ++i) payload += "{\"line\":" + std::to_string(i) + "}";
  const auto stream = vyr::http::zlib_compress(payload);
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->substr(0, 2), "\x78\x9C");
  EXPECT_LT(stream->size(), payload.size());
  EXPECT_EQ(inflate_all(*stream, payload.size()), payload);
}

}  // namespace
