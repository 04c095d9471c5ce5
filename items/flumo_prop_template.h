// One entry of a property template file: a value text, or table rows whose
// first row names the columns.
#pragma once

#include <map>
#include <string>
#include <vector>

struct flumo_prop_template {
    std::string value;                          // value of a scalar entry; empty for a table
    std::vector<std::vector<std::string>> rows; // rows of a table entry; empty for a scalar
};

// Entries of a template file by name (a property description), in name order.
using flumo_prop_template_map = std::map<std::string, flumo_prop_template>;
