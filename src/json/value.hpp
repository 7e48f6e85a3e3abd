// The JSON value that analyzer results, the context object and job documents pass through.
// Objects keep their keys in byte order (std::map); numbers are unsigned, signed or floating.
#pragma once

#include <nlohmann/json.hpp>

namespace vyr::json {

using Value = nlohmann::json;

}  // namespace vyr::json
