// The values of one element of a case-file group, read a block of cells at a
// time: a pass that asks for the cells in rising order reads each block once
// instead of making one container read per cell.
#pragma once

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "container/vexis_file.h"
#include "model/case_element_reader.h"
#include "model/case_file_layout.h"

template <typename Value> class element_blocks {
  public:
    // Each read of the container costs far more than the values it copies:
    // a block spans a few hundred cells, about a stored tile of a
    // specification element.
    static constexpr int block_cells = 256;

    // Cells 1 to cell_count of the element in the group.
    element_blocks(vexis_file& file, const case_layout::group_def& group,
                   const case_layout::element_def& element, int cell_count)
        : file(file), group(group), element(element), cell_count(cell_count) {}

    // The values of one cell (a stored_text_view for stored texts); valid
    // until another block is read.
    auto cell(int number) {
        if (number < 1 || number > cell_count) {
            throw std::out_of_range("Cell " + std::to_string(number) + " is not a cell of " +
                                    std::string(group.name));
        }
        if (number < first_cell || number > last_cell) {
            // No block is held until the read succeeds.
            first_cell = 0;
            last_cell = -1;
            const int last = std::min(cell_count, number + block_cells - 1);
            read(number, last);
            first_cell = number;
            last_cell = last;
            per_cell = values.size() / static_cast<std::size_t>(last_cell - first_cell + 1);
        }
        const std::size_t first = static_cast<std::size_t>(number - first_cell) * per_cell;
        if constexpr (std::is_same_v<Value, case_element_reader::stored_texts>) {
            const case_element_reader::stored_text_view all = values.view();
            return case_element_reader::stored_text_view{
                all.fields.substr(first * all.width, per_cell * all.width), all.width};
        } else {
            return std::span<const Value>(values).subspan(first, per_cell);
        }
    }

  private:
    using storage = std::conditional_t<std::is_same_v<Value, case_element_reader::stored_texts>,
                                       Value, std::vector<Value>>;

    void read(int first, int last) {
        if constexpr (std::is_same_v<Value, case_element_reader::stored_texts>) {
            case_element_reader::read_stored_texts(file, group, element, first, last, values);
        } else if constexpr (std::is_same_v<Value, float>) {
            case_element_reader::read_floats_into(file, group, element, first, last, values);
        } else if constexpr (std::is_same_v<Value, int>) {
            values = case_element_reader::read_ints(file, group, element, first, last);
        } else {
            values = case_element_reader::read_texts(file, group, element, first, last);
        }
    }

    vexis_file& file;
    const case_layout::group_def& group;
    const case_layout::element_def& element;
    int cell_count;
    int first_cell = 0;
    int last_cell = -1;
    storage values;
    std::size_t per_cell = 0;
};
