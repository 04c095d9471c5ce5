// The specification cells of a case file: 36 slots of a value, a status text
// and a key or choice text each, read a block of cells at a time, and the
// reading of one slot into a property.
#pragma once

#include <string>
#include <vector>

#include "container/vexis_file.h"
#include "items/flumo_property.h"
#include "items/flumo_table.h"
#include "model/case_file_layout.h"
#include "model/element_blocks.h"

// The three arrays of one kind of specification cell.
struct spec_cell_arrays {
    const case_layout::element_def& values;
    const case_layout::element_def& status;
    const case_layout::element_def& texts;
};
extern const spec_cell_arrays his_cell_arrays;
extern const spec_cell_arrays nis_cell_arrays;
extern const spec_cell_arrays cis_cell_arrays;

// The slots of one cell, valid until the next cell is asked for.
struct spec_cell_view {
    const float* values;
    case_element_reader::stored_text_view status;
    case_element_reader::stored_text_view texts;
};

// The specification cells of one group. A cell is read together with the
// cells after it, so that a pass over the items in cell order reads each
// block once.
class spec_cell_blocks {
  public:
    spec_cell_blocks(vexis_file& file, const case_layout::group_def& group,
                     const spec_cell_arrays& arrays, int cell_count);

    // Cell 1 to the group's cell count.
    spec_cell_view at(int cell);

  private:
    element_blocks<float> values;
    element_blocks<case_element_reader::stored_texts> status;
    element_blocks<case_element_reader::stored_texts> texts;
};

// Whether the property takes a scalar slot (input-field letters 'C', 'I' and
// 'R'); every other letter stands for a table.
bool is_scalar_slot(const flumo_property& property);

// The property's slot, refused with std::runtime_error unless it lies in 0 to 35.
int checked_slot(int slot, const std::string& owner, const std::string& description);

// A scalar slot: the property is specified when the status is exactly "H",
// and then takes the slot's value; otherwise it keeps the value it has.
void read_scalar_slot(flumo_property& property, const spec_cell_view& cell,
                      const std::string& owner);

// The chain key of a table column from the key text at its slot `index`.
void read_column_key(flumo_table& table, const std::string& column, int index,
                     const spec_cell_view& cell, const std::string& owner);
// The same for each column, from the cell that `cell_of` gives for the
// column's specification code.
template <typename CellOf>
void read_column_keys(flumo_table& table, CellOf cell_of, const std::string& owner) {
    const std::vector<std::string>& columns = table.column_descriptions();
    for (std::size_t position = 0; position < columns.size(); ++position) {
        // The view is let go of before the key is set.
        const flumo_table::column_view view = table.get_column(position);
        const int index = view.index;
        const char code = view.spec_code;
        read_column_key(table, columns[position], index, cell_of(code), owner);
    }
}
