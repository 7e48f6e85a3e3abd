#include "jobs/payload.hpp"

#include <string_view>
#include <utility>

#include "json/writer.hpp"

namespace vyr::jobs {
namespace {

std::string setting_or(const std::optional<std::string>& setting, std::string_view fallback) {
  return setting ? *setting : std::string(fallback);
}

// One object written member by member in call order: key() writes the separator, the key
// and the colon, and hands back the buffer for the value.
class MemberWriter {
 public:
  explicit MemberWriter(std::string& out) : out_(out) { out_.push_back('{'); }
  std::string& key(std::string_view name) {
    if (!first_) out_.push_back(',');
    first_ = false;
    json::append_string(out_, name);
    out_.push_back(':');
    return out_;
  }
  void string(std::string_view name, std::string_view text) {
    json::append_string(key(name), text);
  }
  void value(std::string_view name, const json::Value& value) {
    json::append_value(key(name), value);
  }
  void optional_value(std::string_view name, const std::optional<json::Value>& value) {
    if (value) this->value(name, *value);
  }
  void close() { out_.push_back('}'); }

 private:
  std::string& out_;
  bool first_ = true;
};

}  // namespace

JobPayload build_job_payload(GatheredJob gathered, std::string python_version,
                             const Config& config) {
  return JobPayload{
      .gathered = std::move(gathered),
      .metadata = {.vyr_version = std::string(CLIENT_VERSION),
                   .python_version = std::move(python_version)},
      .config = {.framework = setting_or(config.framework, "generic"),
                 .test_framework = setting_or(config.test_framework, "pytest"),
                 .mock_library = setting_or(config.mock_library, "pytest-mock"),
                 .worker = setting_or(config.worker, "none"),
                 .mailer = setting_or(config.mailer, "none"),
                 .orm = setting_or(config.orm, "none")},
  };
}

std::string write_job_payload(const JobPayload& payload) {
  const GatheredJob& job = payload.gathered;
  std::string out;
  out.reserve(128);
  MemberWriter members(out);
  members.string("method_name", job.method_name);
  if (job.class_name) {
    members.string("class_name", *job.class_name);
  } else {
    members.key("class_name").append("null");
  }
  members.string("file_path", job.file_path);
  members.string("source_code", job.source_code);
  members.value("ast", job.ast);
  std::string& examples = members.key("test_examples");
  examples.push_back('[');
  for (std::size_t i = 0; i < job.test_examples.size(); ++i) {
    if (i > 0) examples.push_back(',');
    json::append_value(examples, job.test_examples[i]);
  }
  examples.push_back(']');
  members.optional_value("fastapi_routes", job.fastapi_routes);
  members.optional_value("additional_context", job.additional_context);
  members.optional_value("machine_info", job.machine_info);

  MemberWriter metadata(members.key("metadata"));
  metadata.string("vyr_version", payload.metadata.vyr_version);
  metadata.string("python_version", payload.metadata.python_version);
  metadata.close();

  MemberWriter settings(members.key("config"));
  settings.string("framework", payload.config.framework);
  settings.string("test_framework", payload.config.test_framework);
  settings.string("mock_library", payload.config.mock_library);
  settings.string("worker", payload.config.worker);
  settings.string("mailer", payload.config.mailer);
  settings.string("orm", payload.config.orm);
  settings.close();
  members.close();
  return out;
}

}  // namespace vyr::jobs
