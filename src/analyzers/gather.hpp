// Context gathering: every analyzer of the registry, in parallel on the worker pool,
// merged into one JSON object keyed by analyzer name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "analyzers/analyzer.hpp"
#include "json/value.hpp"

namespace vyr::analyzers {

// The context object: one key per analyzer, its result or null when it failed. Never fails.
// The caller must not hold the GIL: the analyzers take it on the pool's threads.
json::Value gather_context(std::string_view root, std::string_view file_path,
                           std::string_view method_name,
                           std::optional<std::string_view> class_name);

// One analyzer's (key, value) pair; a failure is reported on standard error and gives null.
std::pair<std::string, json::Value> run_analyzer(const Analyzer& analyzer, std::string_view root,
                                                 std::string_view file_path,
                                                 std::string_view method_name,
                                                 std::optional<std::string_view> class_name);

// The process's working directory as text (invalid UTF-8 replaced), or "." when it cannot
// be read.
std::string project_root_dir();

}  // namespace vyr::analyzers
