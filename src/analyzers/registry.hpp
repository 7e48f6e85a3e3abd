// The analyzers of a context gathering, in the order they are run.
#pragma once

#include <vector>

#include "analyzers/analyzer.hpp"

namespace vyr::analyzers {

// A new registry; the order is the run order, not the order of keys in the result.
std::vector<Analyzer> build_registry();

// The analyzer behind get_file_outline.
Analyzer file_outline_analyzer();

}  // namespace vyr::analyzers
