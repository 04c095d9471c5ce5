/*
 * Splits a case path at its last '/' and last dot, so /runs/a.b.inp gives /runs/, a.b and
 * /runs/a.b.
 */
#include "computation/engine_case_names.h"

engine_case_names engine_case_names_of(const std::string& case_path) {
    engine_case_names names;
    const std::size_t separator = case_path.find_last_of('/');
    const std::size_t name_start = separator == std::string::npos ? 0 : separator + 1;
    names.directory = case_path.substr(0, name_start);
    const std::string file_name = case_path.substr(name_start);
    // Without a dot, find_last_of gives npos and substr keeps everything.
    names.name = file_name.substr(0, file_name.find_last_of('.'));
    names.path_without_extension = names.directory + names.name;
    return names;
}
