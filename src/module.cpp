// The module's entry: PyInit_vyr_utils, init_module and the function table.
// Each table row names the body of its Python function.
#include <array>
#include <string_view>

#include "analyzers/context_functions.hpp"
#include "analyzers/gather.hpp"
#include "http/http_client.hpp"
#include "jobs/orchestrate.hpp"
#include "jobs/service_functions.hpp"
#include "lookups/fastapi/describe.hpp"
#include "lookups/search/search_functions.hpp"
#include "lookups/test_examples/get_test_examples.hpp"
#include "python/function.hpp"
#include "python/module_builder.hpp"
#include "python/text.hpp"

namespace vyr {
namespace {

using namespace std::string_view_literals;

constexpr const char* kVersion = "0.3.1";

constexpr std::array kSubmitAndPollParameters{"file_path"sv, "method_name"sv, "class_name"sv,
                                              "config_json"sv, "callback"sv};
constexpr python::Signature kSubmitAndPoll{"submit_and_poll", kSubmitAndPollParameters, 4};

constexpr std::array kSubmitJobParameters{"base_url"sv, "api_key"sv, "payload_json"sv};
constexpr python::Signature kSubmitJob{"submit_job", kSubmitJobParameters, 3};

constexpr std::array kPollJobParameters{"base_url"sv, "api_key"sv, "job_id"sv, "callback"sv};
constexpr python::Signature kPollJob{"poll_job", kPollJobParameters, 3};

constexpr std::array kPingParameters{"base_url"sv, "api_key"sv};
constexpr python::Signature kPing{"ping", kPingParameters, 1};

constexpr std::array kGetUserStatsParameters{"base_url"sv, "api_key"sv};
constexpr python::Signature kGetUserStats{"get_user_stats", kGetUserStatsParameters, 2};
constexpr std::array kLoadFastapiRoutesParameters{"app_path"sv};
constexpr python::Signature kLoadFastapiRoutes{"load_fastapi_routes", kLoadFastapiRoutesParameters,
                                               1};
constexpr std::array kGetTestExamplesParameters{"config_json"sv, "project_root"sv, "file_path"sv,
                                                "method_name"sv, "class_name"sv};
constexpr python::Signature kGetTestExamples{"get_test_examples", kGetTestExamplesParameters, 4};

constexpr std::array kGetContextParameters{"file_path"sv, "method_name"sv, "class_name"sv};
constexpr python::Signature kGetContext{"get_context", kGetContextParameters, 2};

constexpr std::array kGetFileOutlineParameters{"file_path"sv};
constexpr python::Signature kGetFileOutline{"get_file_outline", kGetFileOutlineParameters, 1};

constexpr std::array kSearchParameters{"root"sv, "pattern"sv, "file_pattern"sv};
constexpr python::Signature kRgSearch{"rg_search", kSearchParameters, 3};
constexpr python::Signature kRgSearchFiles{"rg_search_files", kSearchParameters, 3};

// Doc strings are "<text signature>\n--\n\n<docstring>": the interpreter derives
// __text_signature__ and __doc__ from them.
std::array kFunctions{
    python::method<kSubmitAndPoll, jobs::py_submit_and_poll>(
        "submit_and_poll(file_path, method_name, class_name, config_json, callback=None)\n--\n\n"
        "Main orchestration function - called from Python with minimal args\n\n"
        "Args:\n"
        "    file_path: path of the Python source file that holds the method\n"
        "    method_name: name of the method or function to write tests for\n"
        "    class_name: name of the class that holds the method, or None\n"
        "    config_json: JSON string with configuration from vyr_config.py\n\n"
        "Returns the service's result as JSON text; raises a Python exception when a step\n"
        "fails (ValueError, OSError, RuntimeError, or the exception of the Python code run).\n"
        "A callback, when given, receives (message, progress) while the job is polled."),
    python::method<kSubmitJob, jobs::py_submit_job>(
        "submit_job(base_url, api_key, payload_json)\n--\n\n"
        "Submit a job to the API and return job_id\n\n"
        "The payload text is compressed and posted as it is; the result is the int that\n"
        "identifies the job, for poll_job.\n\n"
        "    job_id = submit_job(\"https://service.example\", key, payload_json)"),
    python::method<kPollJob, jobs::py_poll_job>(
        "poll_job(base_url, api_key, job_id, callback=None)\n--\n\n"
        "Poll job status until complete or timeout, return result JSON\n\n"
        "The callback, when given, receives (message, progress) with progress from 0 to 94.\n\n"
        "    result_json = poll_job(base_url, key, job_id, lambda text, pct: print(pct, text))"),
    python::method<kPing, jobs::py_ping>(
        "ping(base_url, api_key=None)\n--\n\n"
        "Ping the API to check connectivity\n\n"
        "Returns the answer's text; raises RuntimeError when the service cannot be reached.\n\n"
        "    ping(\"https://service.example\")"),
    python::method<kGetUserStats, jobs::py_get_user_stats>(
        "get_user_stats(base_url, api_key)\n--\n\n"
        "Get user statistics from the API\n\n"
        "Returns the service's JSON text unparsed.\n\n"
        "    stats = json.loads(get_user_stats(\"https://service.example\", key))"),
    python::method<kLoadFastapiRoutes, lookups::collect_fastapi_routes>(
        "load_fastapi_routes(app_path)\n--\n\n"
        "Load FastAPI app and extract routes - Python callable entry point\n"
        "Returns dict with routes, schemas, middleware, dependencies, or error"),
    python::method<kGetTestExamples, lookups::py_get_test_examples>(
        "get_test_examples(config_json, project_root, file_path, method_name, class_name=None)\n"
        "--\n\n"
        "Get test examples for a method - Python callable entry point\n"
        "Returns list of dicts with name, path, content"),
    python::method<kGetContext, analyzers::py_get_context>(
        "get_context(file_path, method_name, class_name=None)\n--\n\n"
        "Main entry point for context gathering"),
    python::method<kGetFileOutline, analyzers::py_get_file_outline>(
        "get_file_outline(file_path)\n--\n\n"
        "Get file outline (classes and functions) for UI method selection"),
    python::method<kRgSearch, search::py_rg_search>("rg_search(root, pattern, file_pattern)\n--\n\n"
                                                    "Python wrapper for search function"),
    python::method<kRgSearchFiles, search::py_rg_search_files>(
        "rg_search_files(root, pattern, file_pattern)\n--\n\n"
        "Python wrapper for search_files function"),
};

PyModuleDef kModuleDefinition{
    PyModuleDef_HEAD_INIT,
    "vyr_utils",
    "VYR Utils - the native core for Python test generation\n"
    "Initialisation runs automatically when Python executes `import vyr_utils`.",
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

python::PyResult<void> init_module(PyObject* module) {
  http::skip_tls_cleanup_at_exit();
  auto version = python::to_str(kVersion);
  if (!version) return python::failed(std::move(version.error()));
  if (auto added = python::add_attribute(module, "__version__", std::move(*version)); !added) {
    return added;
  }
  for (PyMethodDef& function : kFunctions) {
    if (auto added = python::add_function(module, function); !added) return added;
  }
  return analyzers::prepare_gatherings_at_import();
}

}  // namespace vyr

PyMODINIT_FUNC PyInit_vyr_utils() {
  return vyr::python::initialize_module_once(vyr::kModuleDefinition, vyr::init_module);
}
