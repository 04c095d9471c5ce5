// The names of the files that belong to a case.
#pragma once

#include <string>

#include "container/flumo_export.h"

// The case path with its last three characters (its extension) replaced by
// the given extension; a path shorter than three characters is kept whole.
std::string case_file_with_extension(const std::string& case_path, const std::string& extension);

// Refuses, with std::invalid_argument, a path given by a caller that holds a
// NUL character: the file system would see the path cut at it. `what` names
// the path ("case path", "bin directory").
FLUMO_API void refuse_nul_in_path(const std::string& path, const char* what);
