// The syntax tree of a job's source, as the host interpreter's `ast` and the `ast2json`
// package give it. Needs the GIL.
#pragma once

#include <string>

#include "json/value.hpp"
#include "python/failure.hpp"

namespace vyr::jobs {

// Imports ast, ast2json and json (in this order), then
// json.dumps(ast2json.ast2json(ast.parse(source))) read back as a JSON value. Python's
// exceptions (a failed import, SyntaxError, ...) pass through unchanged; text our reader
// refuses becomes ValueError "JSON parse error: <reader's message>".
python::PyResult<json::Value> parse_source_ast(const std::string& source);

}  // namespace vyr::jobs
