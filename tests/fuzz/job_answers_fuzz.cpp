// The service's answers as they come off the wire: the two job records and the body text
// decoding must refuse or accept any bytes without a fault, and what they give must hold.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/utf8.hpp"
#include "http/body_text.hpp"
#include "jobs/job_records.hpp"
#include "json/writer.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  if (const auto response = vyr::jobs::read_job_response(bytes); response) {
    check(vyr::is_valid_utf8(response->status));
  }
  if (const auto status = vyr::jobs::read_job_status_response(bytes); status) {
    check(vyr::is_valid_utf8(status->status));
    if (status->result) check(vyr::is_valid_utf8(vyr::json::write(*status->result)));
    if (status->info) check(vyr::is_valid_utf8(vyr::json::write(*status->info)));
  }

  // The first line plays the Content-Type, the rest the body.
  const auto line_end = bytes.find('\n');
  const std::string_view content_type = bytes.substr(0, line_end);
  const std::string_view body =
      line_end == std::string_view::npos ? std::string_view{} : bytes.substr(line_end + 1);
  check(vyr::is_valid_utf8(vyr::http::decode_body_text(body, content_type)));
  return 0;
}
