// Python data made fit for json.dumps, for descriptions that hold the project's own objects
// (classes, functions, sets, dicts keyed by exception classes). Needs the GIL.
#pragma once

#include "python/failure.hpp"

namespace vyr::jobs {

// A copy of `value` that json.dumps writes with its defaults. What json.dumps writes already
// stays as it is: str, int (bool too), float and None, and the dicts, lists and tuples that
// hold them, under keys of those kinds. The rest becomes text or a list:
// - a dict key of another kind: its text, as below for a class or function, else str(key);
// - a class or function (anything callable with a str __qualname__): "module.qualname";
// - a set or frozenset: a list of its items, sorted when they sort;
// - anything else: str(value).
// Containers that are shared, or that hold themselves, are so in the copy too, so json.dumps
// still raises its own error for a cycle. The exceptions of the data's own code (str(),
// attribute reads, items(), comparisons other than unorderable items) pass through unchanged.
python::PyResult<python::Object> json_safe(const python::Object& value);

}  // namespace vyr::jobs
