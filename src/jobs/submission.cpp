#include "jobs/submission.hpp"

#include "http/service_client.hpp"
#include "http/service_url.hpp"
#include "http/zlib_stream.hpp"
#include "jobs/job_records.hpp"

namespace vyr::jobs {

Result<std::int64_t> submit_payload(std::string_view base_url, std::string_view api_key,
                                    std::string_view payload_json, const http::StopCheck& stop) {
  auto client = http::create_client();
  if (!client) return std::unexpected(client.error());
  http::HttpRequest request;
  request.method = http::HttpRequest::Method::Post;
  request.url = http::service_url(base_url, "/cli/vyr_python/contents/generate_tests");
  auto body = http::zlib_compress(payload_json);
  if (!body) return std::unexpected(body.error());
  request.body = std::move(*body);
  // The body is a zlib stream, yet it is announced exactly so.
  request.headers = {http::bearer_header(api_key),
                     {"Content-Type", "application/gzip"},
                     {"Content-Encoding", "deflate"}};

  auto response = http::send_expecting_success(*client, request, stop);
  if (!response) return std::unexpected(response.error());
  const std::string parse_error = "Parse error: " + std::string(http::kDecodingError);
  if (!response->body) return fail(parse_error);
  const auto answer = read_job_response(*response->body);
  if (!answer) return fail(parse_error);
  return answer->job_id;
}

}  // namespace vyr::jobs
