// The lookup configuration read from a JSON value.
#pragma once

#include "json/value.hpp"
#include "lookups/test_examples/records.hpp"

namespace vyr::lookups {

// Only an object's string `test_directory` and array `test_examples` count; elements of
// `test_examples` without string `name` and `path` are left out. Any other value, or a
// member of another type, reads as absent.
ExampleLookupConfig example_lookup_config_from_json(const json::Value& value);

}  // namespace vyr::lookups
