// How the engine library is told which case to open: the case's directory
// and name, taken from the path of its case input file.
#pragma once

#include <string>

struct engine_case_names {
    // Up to and including the last '/'; empty for a path without one.
    std::string directory;
    // After the last '/', up to the last dot of that part (all of it when
    // it has none).
    std::string name;
    // directory + name.
    std::string path_without_extension;
};

engine_case_names engine_case_names_of(const std::string& case_path);
