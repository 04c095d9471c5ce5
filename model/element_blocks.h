// The values of one element of a case-file group, read a block of cells at a
// time: a pass that asks for the cells in rising order reads each block once
// instead of making one container read per cell.
#pragma once

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "container/vexis_file.h"
#include "model/case_element_reader.h"
#include "model/case_file_layout.h"

template <typename Value> class element_blocks {
  public:
    static constexpr int block_cells = 32;

    // Cells 1 to cell_count of the element in the group.
    element_blocks(vexis_file& file, const case_layout::group_def& group,
                   const case_layout::element_def& element, int cell_count)
        : file(file), group(group), element(element), cell_count(cell_count) {}

    // The values of one cell; valid until another block is read.
    std::span<const Value> cell(int number) {
        if (number < 1 || number > cell_count) {
            throw std::out_of_range("Cell " + std::to_string(number) + " is not a cell of " +
                                    std::string(group.name));
        }
        if (number < first_cell || number > last_cell) {
            first_cell = number;
            last_cell = std::min(cell_count, number + block_cells - 1);
            values = read(first_cell, last_cell);
            per_cell = values.size() / static_cast<std::size_t>(last_cell - first_cell + 1);
        }
        return std::span<const Value>(values).subspan(
            static_cast<std::size_t>(number - first_cell) * per_cell, per_cell);
    }

  private:
    std::vector<Value> read(int first, int last) {
        if constexpr (std::is_same_v<Value, float>) {
            return case_element_reader::read_floats(file, group, element, first, last);
        } else if constexpr (std::is_same_v<Value, int>) {
            return case_element_reader::read_ints(file, group, element, first, last);
        } else {
            return case_element_reader::read_texts(file, group, element, first, last);
        }
    }

    vexis_file& file;
    const case_layout::group_def& group;
    const case_layout::element_def& element;
    int cell_count;
    int first_cell = 0;
    int last_cell = -1;
    std::vector<Value> values;
    std::size_t per_cell = 0;
};
