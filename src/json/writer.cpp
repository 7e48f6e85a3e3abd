#include "json/writer.hpp"

namespace vyr::json {

std::string write(const Value& value) {
  // No indentation, raw UTF-8 (no \u escapes), replace instead of throwing on bad UTF-8.
  return value.dump(-1, ' ', false, Value::error_handler_t::replace);
}

}  // namespace vyr::json
