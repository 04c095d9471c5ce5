// The values of one element of a case-file group, read a block of cells at a
// time: a pass that asks for the cells in rising order reads each block once
// instead of making one container read per cell.
#pragma once

#include <algorithm>
#include <climits>
#include <limits>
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
    static constexpr int default_block_cells = 256;

    // Cells 1 to cell_count of the element in the group, `block_cells` at a
    // time. With `whole_when_unordered`, a pass that asks for the cells out
    // of order, so that it reads blocks more than about twice over, reads
    // all of them at once instead.
    element_blocks(vexis_file& file, const case_layout::group_def& group,
                   const case_layout::element_def& element, int cell_count,
                   int block_cells = default_block_cells, bool whole_when_unordered = false)
        : file(file), group(group), element(element), cell_count(cell_count),
          block_cells(std::max(1, block_cells)),
          reads_before_whole(whole_when_unordered ? 2 * (cell_count / this->block_cells) + 4
                                                  : std::numeric_limits<long long>::max()) {}

    // The values of one cell (a stored_text_view for stored texts); valid
    // until another block is read.
    auto cell(int number) {
        hold(number);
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
    // Reads the block of cells that holds cell `number` unless it is held.
    void hold(int number) {
        if (number < 1 || number > cell_count) {
            throw std::out_of_range("Cell " + std::to_string(number) + " is not a cell of " +
                                    std::string(group.name));
        }
        if (number < first_cell || number > last_cell) {
            // No block is held until the read succeeds.
            first_cell = 0;
            last_cell = -1;
            const bool whole = ++reads > reads_before_whole;
            const int first = whole ? 1 : number;
            const int last = whole ? cell_count : std::min(cell_count, number + block_cells - 1);
            read(first, last);
            first_cell = first;
            last_cell = last;
            per_cell = values.size() / static_cast<std::size_t>(last_cell - first_cell + 1);
        }
    }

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
    int block_cells;
    long long reads_before_whole;
    long long reads = 0;
    int first_cell = 0;
    int last_cell = -1;
    storage values;
    std::size_t per_cell = 0;
};

// The texts of one element of an item group, the layout's count of them per
// cell, read a block of cells at a time as a pass over the group's items asks
// for them: what a whole read of cells 1 to cell_count would refuse is
// refused at once.
class layout_text_blocks {
  public:
    // Enough cells that a block of each of the texts of a pass still takes
    // little memory.
    static constexpr int default_block_cells = 2048;

    layout_text_blocks(vexis_file& file, const case_layout::group_def& group,
                       const case_layout::element_def& element, int cell_count,
                       int block_cells = default_block_cells)
        : blocks(file, group, element, cell_count, block_cells, true), element(element),
          per_cell(static_cast<std::size_t>(element.count)) {
        if (cell_count > 0) {
            case_element_reader::check_layout_stored_texts(file, group, element, 1, cell_count);
        }
    }

    // Text `i` of the 0-based cell, trimmed as read_texts trims it; valid
    // until another block is read.
    std::string_view text(std::size_t cell, std::size_t i = 0) {
        const case_element_reader::stored_text_view texts =
            blocks.cell(static_cast<int>(std::min<std::size_t>(cell, INT_MAX - 1)) + 1);
        if (i >= per_cell) {
            throw std::out_of_range("A cell of " + std::string(element.name) + " holds " +
                                    std::to_string(per_cell) + " texts, not " +
                                    std::to_string(i + 1));
        }
        return texts[i];
    }

  private:
    element_blocks<case_element_reader::stored_texts> blocks;
    const case_layout::element_def& element;
    std::size_t per_cell;
};
