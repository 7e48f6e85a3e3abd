// Context gathering: every analyzer of the registry, in parallel on the worker pool,
// merged into one JSON object keyed by analyzer name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "analyzers/analyzer.hpp"
#include "json/value.hpp"
#include "python/failure.hpp"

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

// Readies the process for gatherings, once, at import (with the GIL held):
// - imports the modules that the scripts import, so that even the first gathering imports
//   nothing on the pool's threads (a process forked meanwhile could find an import's lock
//   held for ever);
// - has the interpreter close the worker pool when it exits, before it starts finalizing:
//   pool threads are not Python threads, so finalization would not wait for one inside a
//   script, which could then take the GIL of an interpreter already torn down. The pool
//   finishes the gatherings under way, with the GIL released meanwhile; later gatherings run
//   on their calling thread.
python::PyResult<void> prepare_gatherings_at_import();

// The process's working directory as text (invalid UTF-8 replaced), or "." when it cannot
// be read.
std::string project_root_dir();

}  // namespace vyr::analyzers
