// Test-only functions of the binding probe that time the steps of submit_and_poll that the
// product module does not expose on their own, each measured in native code so that the Python
// call around it does not count: reading the configuration, the syntax tree, the machine
// description, writing and compressing the payload, and the JSON reader alone. Every timing
// is in nanoseconds.
#pragma once

#include <span>

#include "python/python.hpp"

std::span<PyMethodDef> job_stage_functions();
