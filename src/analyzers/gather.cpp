#include "analyzers/gather.hpp"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "analyzers/registry.hpp"
#include "analyzers/worker_pool.hpp"
#include "common/utf8.hpp"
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

// Readies the calling thread and tells whether pool threads may run Python now.
//
// The threading module records the thread that first imports it as the main thread. The
// scripts import it (through subprocess) on pool threads, which would leave the host's own
// main thread looking like a foreign one (asyncio then finds no event loop there); importing
// it here first, on the caller's thread, keeps the record right.
//
// While the interpreter finalizes, it ends any thread but the finalizing one that asks for
// the GIL, so pool threads could never finish a gathering that the finalizing thread waits for.
bool prepare_calling_thread() {
  return python::with_gil([] {
    (void)python::import_module("threading");
    return !python::interpreter_is_finalizing();
  });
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

std::string project_root_dir() {
  std::error_code error;
  const std::filesystem::path directory = std::filesystem::current_path(error);
  if (error) return ".";
  return utf8_lossy(directory.native());
}

}  // namespace vyr::analyzers
