// The job document sent to the service: what was gathered for one method, the client's and
// interpreter's versions and the project's test settings, written as compact JSON.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "jobs/config.hpp"
#include "json/value.hpp"

namespace vyr::jobs {

// Announced to the service; deliberately not the module's __version__.
inline constexpr std::string_view CLIENT_VERSION = "0.3.0";

struct PayloadMetadata {
  std::string vyr_version;
  std::string python_version;
};

// The test settings with their defaults applied.
struct PayloadConfig {
  std::string framework;
  std::string test_framework;
  std::string mock_library;
  std::string worker;
  std::string mailer;
  std::string orm;
};

// What the orchestration gathered for one method. An absent optional member is left out of
// the document (class_name alone is written as null).
struct GatheredJob {
  std::string method_name;
  std::optional<std::string> class_name;
  std::string file_path;
  std::string source_code;
  json::Value ast;
  // One object per example test, with the string members name, path and content.
  std::vector<json::Value> test_examples;
  std::optional<json::Value> fastapi_routes;
  std::optional<json::Value> additional_context;
  // The machine description as a JSON object; a fingerprint above 2^63 must be held as an
  // unsigned number so that it is written unsigned.
  std::optional<json::Value> machine_info;
};

// Written as one object: the gathered members, then metadata, then config.
struct JobPayload {
  GatheredJob gathered;
  PayloadMetadata metadata;
  PayloadConfig config;
};

// Takes the gathered parts, the interpreter's version (major and minor number joined by a
// point, e.g. "3.12") and the configuration's six test settings, each replaced by its
// default only when absent.
JobPayload build_job_payload(GatheredJob gathered, std::string python_version,
                             const Config& config);

// The compact JSON text: the payload's own members in their fixed order, the keys of every
// JSON value inside in byte order. Cannot fail.
std::string write_job_payload(const JobPayload& payload);

}  // namespace vyr::jobs
