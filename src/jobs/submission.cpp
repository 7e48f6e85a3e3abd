#include "jobs/submission.hpp"

#include "jobs/job_records.hpp"
#include "jobs/service_client.hpp"
#include "jobs/service_url.hpp"
#include "jobs/zlib_stream.hpp"

namespace vyr::jobs {

Result<std::int64_t> submit_payload(std::string_view base_url, std::string_view api_key,
                                    std::string_view payload_json) {
  auto client = create_client();
  if (!client) return std::unexpected(client.error());
  HttpRequest request;
  request.method = HttpRequest::Method::Post;
  request.url = service_url(base_url, "/cli/vyr_python/contents/generate_tests");
  auto body = zlib_compress(payload_json);
  if (!body) return std::unexpected(body.error());
  request.body = std::move(*body);
  // The body is a zlib stream, yet it is announced exactly so.
  request.headers = {bearer_header(api_key),
                     {"Content-Type", "application/gzip"},
                     {"Content-Encoding", "deflate"}};

  auto response = send_expecting_success(*client, request);
  if (!response) return std::unexpected(response.error());
  const std::string parse_error = "Parse error: " + std::string(kDecodingError);
  if (!response->body) return fail(parse_error);
  const auto answer = read_job_response(*response->body);
  if (!answer) return fail(parse_error);
  return answer->job_id;
}

}  // namespace vyr::jobs
