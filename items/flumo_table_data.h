// One column of a property's table, with the bookkeeping that the case file
// needs to store it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct flumo_table_data {
    std::vector<std::string> string_data; // cells of a string column
    std::vector<float> float_data;        // cells of a float column
    std::string unit;
    std::string key; // the column's key in the case file; "Unrefrnc" before the first save
    // 'S' a string column, 'N' a single float column, 'T' one of the two
    // columns of an x/y table; any letter but 'S' makes a float column.
    char table_type = 'N';
    std::int32_t index = 0;   // specification index of the owning property
    std::int32_t col_num = 0; // 0 or 1 within an x/y table; 0 for a single column
    char spec_code = ' ';
    // Columns that the table writer stores under the same key.
    std::vector<std::string> related_prop;
};
