// One cell of a table chain in the case file, as the model's table index
// records it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

struct tabcol_meta_record {
    tabcol_meta_record() = default;
    tabcol_meta_record(std::int32_t index, std::string next_key, std::int32_t size)
        : index(index), size(size), next_key(std::move(next_key)) {}

    std::int32_t index = 0; // the cell's number minus 1
    // The two numbers stand together, so that the record holds no padding:
    // a case keeps one entry per chain cell.
    std::int32_t size = 0; // the chain's total number of values
    std::string next_key;  // key of the chain's next cell; "Unrefrnc" in the last
};
