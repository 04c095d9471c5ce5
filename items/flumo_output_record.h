// The loaded output of one output postfix: five tables of floats, each a list
// of rows indexed by output row. The model holds one record per postfix
// behind a std::shared_ptr; properties refer into it through weak handles
// plus a row number, so that emptying the model's cache ends every binding.
// A record is never changed after it is loaded.
#pragma once

#include <vector>

struct flumo_output_record {
    std::vector<std::vector<float>> values;      // per row: one value per time step
    std::vector<std::vector<float>> value_max;   // per row: one float
    std::vector<std::vector<float>> value_min;   // per row: one float
    std::vector<std::vector<float>> t_value_max; // per row: one float
    std::vector<std::vector<float>> t_value_min; // per row: one float
};
