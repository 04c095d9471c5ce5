// One cell of a table chain in the case file, as the model's table index
// records it.
#pragma once

#include <cstdint>
#include <string>

struct tabcol_meta_record {
    std::int32_t index = 0; // the cell's number minus 1
    std::string next_key;   // key of the chain's next cell; "Unrefrnc" in the last
    std::int32_t size = 0;  // the chain's total number of values
};
