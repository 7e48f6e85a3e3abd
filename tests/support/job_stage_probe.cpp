#include "job_stage_probe.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "http/zlib_stream.hpp"
#include "jobs/config.hpp"
#include "jobs/payload.hpp"
#include "jobs/syntax_tree.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "machine/machine_info.hpp"
#include "python/function.hpp"

namespace {

using namespace std::string_view_literals;
using vyr::python::Failure;
using vyr::python::PyResult;

template <class Work>
std::int64_t nanoseconds_of(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
}

PyResult<std::int64_t> parse_config_ns(std::string config_json) {
  vyr::Result<vyr::jobs::Config> config;
  const auto elapsed = nanoseconds_of([&] { config = vyr::jobs::parse_config(config_json); });
  if (!config) return vyr::python::failed(Failure::value_error(config.error().message));
  return elapsed;
}

PyResult<std::int64_t> parse_source_ast_ns(std::string source) {
  PyResult<vyr::json::Value> tree;
  const auto elapsed = nanoseconds_of([&] { tree = vyr::jobs::parse_source_ast(source); });
  if (!tree) return vyr::python::failed(std::move(tree.error()));
  return elapsed;
}

PyResult<std::int64_t> collect_machine_info_ns() {
  return nanoseconds_of([] { vyr::json::Value info = vyr::machine::collect_machine_info(); });
}

// Times to build the value and to free it again: {"build_ns", "free_ns"}.
PyResult<std::string> read_json_ns(std::string text) {
  std::optional<vyr::Result<vyr::json::Value>> value;
  const auto build_ns = nanoseconds_of([&] { value = vyr::json::parse(text); });
  if (!*value) return vyr::python::failed(Failure::value_error(value->error().message));
  const auto free_ns = nanoseconds_of([&] { value.reset(); });
  return vyr::json::write({{"build_ns", build_ns}, {"free_ns", free_ns}});
}

std::optional<vyr::json::Value> member_or_none(vyr::json::Value& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  return std::move(*found);
}

// Rebuilds a submitted payload (its JSON text as the service received it) from its parts, then
// times writing it and compressing it: {"write_ns", "compress_ns", "bytes", "compressed_bytes"}.
PyResult<std::string> payload_stage_ns(std::string payload_json, std::string config_json) {
  auto parts = vyr::json::parse(payload_json);
  auto config = vyr::jobs::parse_config(config_json);
  if (!parts || !config) return vyr::python::failed(Failure::value_error("unreadable input"));
  vyr::json::Value& p = *parts;
  vyr::jobs::GatheredJob gathered{
      .method_name = p["method_name"].get<std::string>(),
      .class_name = p["class_name"].is_null()
                        ? std::nullopt
                        : std::optional<std::string>(p["class_name"].get<std::string>()),
      .file_path = p["file_path"].get<std::string>(),
      .source_code = p["source_code"].get<std::string>(),
      .ast = std::move(p["ast"]),
      .test_examples = p["test_examples"].get<std::vector<vyr::json::Value>>(),
      .fastapi_routes = member_or_none(p, "fastapi_routes"),
      .additional_context = member_or_none(p, "additional_context"),
      .machine_info = member_or_none(p, "machine_info")};
  std::string python_version = p["metadata"]["python_version"].get<std::string>();

  std::string written;
  const auto write_ns = nanoseconds_of([&] {
    written = vyr::jobs::write_job_payload(
        vyr::jobs::build_job_payload(std::move(gathered), std::move(python_version), *config));
  });
  vyr::Result<std::string> compressed;
  const auto compress_ns = nanoseconds_of([&] { compressed = vyr::http::zlib_compress(written); });
  if (!compressed) return vyr::python::failed(Failure::runtime_error(compressed.error().message));
  return vyr::json::write({{"write_ns", write_ns},
                           {"compress_ns", compress_ns},
                           {"bytes", written.size()},
                           {"compressed_bytes", compressed->size()}});
}

constexpr std::array kConfigParameter{"config_json"sv};
constexpr vyr::python::Signature kParseConfigNs{"parse_config_ns", kConfigParameter, 1};
constexpr std::array kSourceParameter{"source"sv};
constexpr vyr::python::Signature kParseSourceAstNs{"parse_source_ast_ns", kSourceParameter, 1};
constexpr vyr::python::Signature kCollectMachineInfoNs{"collect_machine_info_ns", {}, 0};
constexpr std::array kTextParameter{"text"sv};
constexpr vyr::python::Signature kReadJsonNs{"read_json_ns", kTextParameter, 1};
constexpr std::array kPayloadParameters{"payload_json"sv, "config_json"sv};
constexpr vyr::python::Signature kPayloadStageNs{"payload_stage_ns", kPayloadParameters, 2};

std::array kFunctions{
    vyr::python::method<kParseConfigNs, parse_config_ns>(
        "parse_config_ns(config_json)\n--\n\nTime to read the job configuration."),
    vyr::python::method<kParseSourceAstNs, parse_source_ast_ns>(
        "parse_source_ast_ns(source)\n--\n\nTime to build the syntax tree's JSON value."),
    vyr::python::method<kCollectMachineInfoNs, collect_machine_info_ns>(
        "collect_machine_info_ns()\n--\n\nTime to describe the machine."),
    vyr::python::method<kReadJsonNs, read_json_ns>(
        "read_json_ns(text)\n--\n\n"
        "Times to build the JSON reader's value of one document and to free it, as JSON text."),
    vyr::python::method<kPayloadStageNs, payload_stage_ns>(
        "payload_stage_ns(payload_json, config_json)\n--\n\n"
        "Times to write and to compress a payload, with its sizes, as JSON text."),
};

}  // namespace

std::span<PyMethodDef> job_stage_functions() {
  return kFunctions;
}
