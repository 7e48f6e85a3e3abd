// Python data turned into a JSON value the way a job carries it: through the host's
// json.dumps, then our own reader. Needs the GIL.
#pragma once

#include "json/value.hpp"
#include "python/failure.hpp"

namespace vyr::jobs {

// json_module.dumps(value) with the defaults of json.dumps, read back as a JSON value (keys
// sorted, 127 levels at most). The exceptions of json.dumps pass through unchanged; text our
// reader refuses becomes ValueError "JSON parse error: <reader's message>".
python::PyResult<json::Value> dumped_json_value(const python::Object& json_module,
                                                python::Object value);

}  // namespace vyr::jobs
