// Where the definition database lies inside a bin directory.
#pragma once

#include <string>

#include "container/flumo_export.h"

// The directory with exactly one trailing '/' added when it lacks one (an
// empty text becomes "/").
FLUMO_API std::string with_trailing_separator(const std::string& directory);

// The path of the definition database in the bin directory: the entry whose
// name is "flumodef.dat" in any letter case. "FlumoDef.dat" is preferred,
// then "flumodef.dat", then the first other spelling in name order. Empty
// when the directory holds no such file or cannot be read.
FLUMO_API std::string find_definition_file(const std::string& bin_dir);
