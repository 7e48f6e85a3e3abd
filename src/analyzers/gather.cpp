#include "analyzers/gather.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "analyzers/registry.hpp"
#include "analyzers/worker_pool.hpp"
#include "common/utf8.hpp"
#include "python/at_exit.hpp"
#include "python/gil.hpp"
#include "python/interpreter.hpp"

namespace vyr::analyzers {
namespace {

// One write(2) per line, so that lines of analyzers failing at once do not mix.
void report_failure(std::string_view name, std::string_view message) {
  const std::string line =
      "Analyzer " + std::string(name) + " failed: " + std::string(message) + "\n";
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

// What the scripts import, what the library functions they call import on first use (inspect,
// for ast.get_docstring), json for reading their results, and threading (see below).
constexpr std::array kScriptImports{"ast",  "inspect",    "json", "os",        "pathlib", "re",
                                    "stat", "subprocess", "sys",  "threading", "typing"};

// Imports every module the scripts import, so that no pool thread ever imports: an import
// holds a lock of the import system, and a process forked meanwhile by another thread would
// find it held for ever. A failed import is left to the script that needs it, which reports
// it. Needs the GIL.
//
// The threading module also records the thread that first imports it as the main thread;
// imported on a pool thread, it would leave the host's own main thread looking like a foreign
// one (asyncio then finds no event loop there).
void import_script_modules() {
  for (const char* name : kScriptImports) (void)python::import_module(name);
}

// Readies the calling thread and tells whether pool threads may run Python now. The modules
// were imported at import already; they are imported again (found in sys.modules, unless
// someone took them out) so that a gathering never relies on that.
//
// While the interpreter finalizes, it ends any thread but the finalizing one that asks for
// the GIL, so pool threads could never finish a gathering that the finalizing thread waits for.
bool prepare_calling_thread() {
  return python::with_gil([] {
    import_script_modules();
    return !python::interpreter_is_finalizing();
  });
}

void close_pool_for_exit() {
  const python::ReleasedGil released;
  close_global_pool();
}

}  // namespace

std::pair<std::string, json::Value> run_analyzer(const Analyzer& analyzer, std::string_view root,
                                                 std::string_view file_path,
                                                 std::string_view method_name,
                                                 std::optional<std::string_view> class_name) {
  auto value = analyzer.analyze(root, file_path, method_name, class_name);
  if (!value) {
    report_failure(analyzer.name(), value.error().message);
    return {std::string(analyzer.name()), nullptr};
  }
  return {std::string(analyzer.name()), std::move(*value)};
}

json::Value gather_context(std::string_view root, std::string_view file_path,
                           std::string_view method_name,
                           std::optional<std::string_view> class_name) {
  const bool pool_may_run_python = prepare_calling_thread();
  const std::vector<Analyzer> registry = build_registry();
  std::vector<std::pair<std::string, json::Value>> slots(registry.size());
  const auto run_one = [&](std::size_t i) {
    slots[i] = run_analyzer(registry[i], root, file_path, method_name, class_name);
  };
  if (pool_may_run_python) {
    global_pool().run_indexed(registry.size(), run_one);
  } else {
    for (std::size_t i = 0; i < registry.size(); ++i) run_one(i);
  }

  json::Value context = json::Value::object();
  for (auto& [key, value] : slots) context[key] = std::move(value);
  return context;
}

python::PyResult<void> prepare_gatherings_at_import() {
  import_script_modules();
  return python::call_at_exit(close_pool_for_exit);
}

std::string project_root_dir() {
  std::error_code error;
  const std::filesystem::path directory = std::filesystem::current_path(error);
  if (error) return ".";
  return utf8_lossy(directory.native());
}

}  // namespace vyr::analyzers
