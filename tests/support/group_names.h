// The names of a container file's groups, in the file's order.
#pragma once

#include <string>
#include <vector>

#include "container/vexis_file.h"

inline std::vector<std::string> group_names(vexis_file& file) {
    std::vector<std::string> names{file.get_first_groupname()};
    try {
        for (;;) {
            names.push_back(file.get_next_groupname());
        }
    } catch (const vexis_exception&) {
        // The walk ends with the library's failure after the last group.
    }
    return names;
}
