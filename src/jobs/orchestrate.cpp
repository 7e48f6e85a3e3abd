#include "jobs/orchestrate.hpp"

#include <utility>
#include <vector>

#include "analyzers/gather.hpp"
#include "jobs/config.hpp"
#include "jobs/fastapi_routes_value.hpp"
#include "jobs/payload.hpp"
#include "jobs/python_version.hpp"
#include "jobs/python_waits.hpp"
#include "jobs/source_file.hpp"
#include "jobs/submission.hpp"
#include "jobs/syntax_tree.hpp"
#include "lookups/test_examples/find_examples.hpp"
#include "machine/machine_info.hpp"
#include "python/gil.hpp"

namespace vyr::jobs {
namespace {

using python::ExceptionClass;
using python::PyResult;

// The configured context as it is (no analyzer runs, the GIL stays held), else the
// analyzers' context gathered with the GIL released so that their threads can take it.
json::Value method_context(Config& config, std::string_view root, std::string_view file_path,
                           std::string_view method_name,
                           std::optional<std::string_view> class_name) {
  if (config.additional_context) return std::move(*config.additional_context);
  python::ReleasedGil released;
  return analyzers::gather_context(root, file_path, method_name, class_name);
}

// The examples as JSON objects with the members name, path and content. Only the test
// directory is configured, so the lookup never has to search for one and cannot fail.
std::vector<json::Value> example_objects(const Config& config, std::string_view root,
                                         std::string_view file_path, std::string_view method_name,
                                         std::optional<std::string_view> class_name) {
  const lookups::ExampleLookupConfig lookup{
      .test_directory = config.test_directory.value_or(std::string(DEFAULT_TEST_DIRECTORY)),
      .test_examples = {}};
  auto examples = lookups::find_test_examples(lookup, root, file_path, method_name, class_name);
  std::vector<json::Value> objects;
  if (!examples) return objects;
  for (lookups::TestExample& example : *examples) {
    json::Value object = json::Value::object();
    object["name"] = std::move(example.name);
    object["path"] = std::move(example.path);
    object["content"] = std::move(example.content);
    objects.push_back(std::move(object));
  }
  return objects;
}

}  // namespace

PyResult<std::string> orchestrate(std::string file_path, std::string method_name,
                                  std::optional<std::string> class_name, std::string config_json,
                                  python::OptionalObject callback) {
  auto config = parse_config(config_json);
  if (!config) {
    return python::failed(
        python::Failure::value_error("Invalid config JSON: " + config.error().message));
  }
  auto source = python::raise_error_as(ExceptionClass::OSError, read_source_file(file_path));
  if (!source) return python::failed(std::move(source.error()));
  auto tree = parse_source_ast(*source);
  if (!tree) return python::failed(std::move(tree.error()));

  const std::string root = analyzers::project_root_dir();
  json::Value context = method_context(*config, root, file_path, method_name, class_name);
  // Ctrl-C during the gathering ends the call here, with nothing sent.
  if (auto handled = python::run_signal_handlers(); !handled) {
    return python::failed(std::move(handled.error()));
  }
  std::vector<json::Value> examples =
      example_objects(*config, root, file_path, method_name, class_name);
  auto fastapi_routes = fastapi_routes_value(*config);
  if (!fastapi_routes) return python::failed(std::move(fastapi_routes.error()));
  auto python_version = host_python_version();
  if (!python_version) return python::failed(std::move(python_version.error()));
  json::Value machine_info = config->machine_info ? std::move(*config->machine_info)
                                                  : json::Value(machine::collect_machine_info());

  const std::string payload =
      write_job_payload(build_job_payload(GatheredJob{.method_name = method_name,
                                                      .class_name = std::move(class_name),
                                                      .file_path = file_path,
                                                      .source_code = std::move(*source),
                                                      .ast = std::move(*tree),
                                                      .test_examples = std::move(examples),
                                                      .fastapi_routes = std::move(*fastapi_routes),
                                                      .additional_context = std::move(context),
                                                      .machine_info = std::move(machine_info)},
                                          std::move(*python_version), *config));

  auto job_id = send_without_gil([&](const http::StopCheck& stop) {
    return submit_payload(config->api_url, config->api_key, payload, stop);
  });
  if (!job_id) return python::failed(std::move(job_id.error()));
  return poll_without_gil(config->api_url, config->api_key, *job_id, callback);
}

PyResult<std::string> py_submit_and_poll(std::string file_path, std::string method_name,
                                         std::optional<std::string> class_name,
                                         std::string config_json, python::OptionalObject callback) {
  return orchestrate(std::move(file_path), std::move(method_name), std::move(class_name),
                     std::move(config_json), std::move(callback));
}

}  // namespace vyr::jobs
