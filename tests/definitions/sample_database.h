// Helpers of the definition database tests over the sample bin directory.
#pragma once

#include <functional>
#include <string>

#include "definitions/flumo_definitions.h"
#include "exception_outcome.h"

// The sample bin directory, with its trailing '/'.
std::string sample_bin_dir();
// The process-wide database, loaded from the sample bin directory.
flumo_definitions& sample_definitions();
