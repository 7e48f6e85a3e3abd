#include "jobs/payload.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/reader.hpp"

namespace vyr::jobs {
namespace {

using json::Value;

GatheredJob minimal_job() {
  return GatheredJob{
      .method_name = "run",
      .class_name = std::nullopt,
      .file_path = "pkg/mod.py",
      .source_code = "x",
      .ast = Value::object(),
      .test_examples = {},
      .fastapi_routes = std::nullopt,
      .additional_context = std::nullopt,
      .machine_info = std::nullopt,
  };
}

const std::string kDefaultTail =
    R"("metadata":{"vyr_version":"0.3.0","python_version":"3.11"},)"
    R"("config":{"framework":"generic","test_framework":"pytest","mock_library":"pytest-mock",)"
    R"("worker":"none","mailer":"none","orm":"none"}})";

std::string written(GatheredJob job, const Config& config = {}) {
  return write_job_payload(build_job_payload(std::move(job), "3.11", config));
}

TEST(JobPayload, LeavesOutAbsentMembersAndWritesClassNameNull) {
  EXPECT_EQ(written(minimal_job()),
            R"({"method_name":"run","class_name":null,"file_path":"pkg/mod.py",)"
            R"("source_code":"x","ast":{},"test_examples":[],)" +
                kDefaultTail);
}

TEST(JobPayload, WritesEveryMemberInItsFixedOrder) {
  GatheredJob job = minimal_job();
  job.class_name = "Service";
  job.ast = json::parse(R"({"type":"Module","body":[{"z":1,"a":2}]})").value();
  job.test_examples = {
      Value::object(
          {{"name", "test_a.py"}, {"path", "tests/test_a.py"}, {"content", "def t(): pass"}}),
      Value::object({{"name", "b"}, {"path", "b"}, {"content", ""}}),
  };
  job.fastapi_routes = Value::object({{"success", true}, {"routes", Value::array()}});
  job.additional_context =
      Value::object({{"imports_used", nullptr}, {"call_sites", Value::array()}});
  job.machine_info = Value::object({{"machine_fingerprint", std::uint64_t{1} << 63}});
  Config config;
  config.framework = "fastapi";
  config.mock_library = "";
  config.orm = "tortoise";
  EXPECT_EQ(
      written(std::move(job), config),
      R"({"method_name":"run","class_name":"Service","file_path":"pkg/mod.py",)"
      R"("source_code":"x","ast":{"body":[{"a":2,"z":1}],"type":"Module"},)"
      R"("test_examples":[{"content":"def t(): pass","name":"test_a.py","path":"tests/test_a.py"},)"
      R"({"content":"","name":"b","path":"b"}],)"
      R"("fastapi_routes":{"routes":[],"success":true},)"
      R"("additional_context":{"call_sites":[],"imports_used":null},)"
      R"("machine_info":{"machine_fingerprint":9223372036854775808},)"
      R"("metadata":{"vyr_version":"0.3.0","python_version":"3.11"},)"
      R"("config":{"framework":"fastapi","test_framework":"pytest","mock_library":"",)"
      R"("worker":"none","mailer":"none","orm":"tortoise"}})");
}

TEST(JobPayload, WritesPresentValuesEvenWhenEmpty) {
  GatheredJob job = minimal_job();
  job.additional_context = Value("");
  job.machine_info = Value::object();
  Config config;
  config.framework = config.test_framework = config.mock_library = "";
  config.worker = config.mailer = config.orm = "";
  EXPECT_EQ(written(std::move(job), config),
            R"({"method_name":"run","class_name":null,"file_path":"pkg/mod.py",)"
            R"("source_code":"x","ast":{},"test_examples":[],"additional_context":"",)"
            R"("machine_info":{},"metadata":{"vyr_version":"0.3.0","python_version":"3.11"},)"
            R"("config":{"framework":"","test_framework":"","mock_library":"","worker":"",)"
            R"("mailer":"","orm":""}})");
}

TEST(JobPayload, EscapesControlCharactersAndKeepsUtf8Raw) {
  GatheredJob job = minimal_job();
  job.method_name = "t\xC3\xA9st";
  job.source_code = "def f():\n\treturn \"\xC3\xA9t\xC3\xA9\\/\" # \x01\x1f\x7f \xE4\xB8\xAD\r\f\b";
  const std::string text = written(std::move(job));
  EXPECT_EQ(text.substr(0, text.find(",\"ast\"")),
            "{\"method_name\":\"t\xC3\xA9st\",\"class_name\":null,\"file_path\":\"pkg/mod.py\","
            "\"source_code\":\"def f():\\n\\treturn \\\"\xC3\xA9t\xC3\xA9\\\\/\\\" # "
            "\\u0001\\u001f\x7f \xE4\xB8\xAD\\r\\f\\b\"");
}

TEST(JobPayload, WritesNumbersAsTheValueHoldsThem) {
  GatheredJob job = minimal_job();
  // A fingerprint beyond the signed range stays an unsigned integer; an integer beyond every
  // 64-bit range was read as a float and stays one.
  job.machine_info = Value::object({{"machine_fingerprint", std::uint64_t{18446744073709551615u}},
                                    {"cpu_count", std::uint64_t{8}}});
  job.ast = json::parse(R"([1.0, -0.0, 123456789012345678901234567890, -7, 0.5e-10])").value();
  const std::string text = written(std::move(job));
  EXPECT_NE(text.find(R"("ast":[1.0,-0.0,1.2345678901234568e+29,-7,5e-11],)"), std::string::npos)
      << text;
  EXPECT_NE(
      text.find(R"("machine_info":{"cpu_count":8,"machine_fingerprint":18446744073709551615},)"),
      std::string::npos)
      << text;
}

TEST(JobPayload, TheDocumentReadsBackAsJson) {
  GatheredJob job = minimal_job();
  job.source_code = std::string(300, 'a') + "\n\"\\";
  job.additional_context = Value::array({Value::object({{"k", "v"}})});
  const auto value = json::parse(written(std::move(job)));
  ASSERT_TRUE(value.has_value()) << value.error().message;
  EXPECT_EQ((*value)["source_code"], std::string(300, 'a') + "\n\"\\");
  EXPECT_EQ((*value)["config"]["mock_library"], "pytest-mock");
}

}  // namespace
}  // namespace vyr::jobs
