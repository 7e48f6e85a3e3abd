#include "http/zlib_stream.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace vyr::http {
namespace {

constexpr int kLevel = 6;
constexpr int kWindowBits = 15;  // 32 KiB, zlib header and Adler-32 trailer
constexpr int kMemoryLevel = 8;
constexpr std::size_t kOutputStep = 64 * 1024;

std::string zlib_message(const z_stream& stream, int code) {
  if (stream.msg != nullptr) return stream.msg;
  return zError(code);
}

// Runs deflate with `flush` until it has taken all input (Z_NO_FLUSH) or ended the stream.
int deflate_into(z_stream& stream, std::string& out, int flush) {
  for (;;) {
    const std::size_t used = out.size();
    out.resize(used + kOutputStep);
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
    stream.avail_out = static_cast<uInt>(kOutputStep);
    const int code = deflate(&stream, flush);
    out.resize(used + kOutputStep - stream.avail_out);
    if (code == Z_STREAM_END) return Z_OK;
    if (code != Z_OK && code != Z_BUF_ERROR) return code;
    if (flush == Z_NO_FLUSH && stream.avail_in == 0) return Z_OK;
  }
}

}  // namespace

Result<std::string> zlib_compress(std::string_view bytes) {
  z_stream stream{};
  const int init =
      deflateInit2(&stream, kLevel, Z_DEFLATED, kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY);
  if (init != Z_OK) return fail("Compression error: " + zlib_message(stream, init));
  const std::unique_ptr<z_stream, decltype(&deflateEnd)> owner(&stream, deflateEnd);

  std::string out;
  // avail_in is 32 bits wide: feed larger payloads in slices.
  for (std::size_t offset = 0; offset < bytes.size();) {
    const std::size_t slice = std::min<std::size_t>(bytes.size() - offset, UINT_MAX);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + offset));
    stream.avail_in = static_cast<uInt>(slice);
    if (const int code = deflate_into(stream, out, Z_NO_FLUSH); code != Z_OK) {
      return fail("Compression error: " + zlib_message(stream, code));
    }
    offset += slice;
  }
  stream.avail_in = 0;
  if (const int code = deflate_into(stream, out, Z_FINISH); code != Z_OK) {
    return fail("Compression finish error: " + zlib_message(stream, code));
  }
  return out;
}

}  // namespace vyr::http
