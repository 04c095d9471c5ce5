/*
 * Reads specification cells, in which one slot number picks the same position in three parallel
 * arrays of values, statuses and texts. spec_cell_blocks fetches a cell and makes sure that each
 * array has the full slot count; the reading functions then check the slot number against that
 * same count before they index. A scalar property uses the status and the value, a table column
 * only the text.
 */
#include "model/item_slot_cells.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

// A const object at namespace scope is local to its source file by default; the extern
// declarations in the header are what make these three visible elsewhere.
const spec_cell_arrays his_cell_arrays{case_layout::elements::spec_numval_his,
                                       case_layout::elements::spec_status_his,
                                       case_layout::elements::spec_chrval_his};
const spec_cell_arrays nis_cell_arrays{case_layout::elements::spec_numval_nis,
                                       case_layout::elements::spec_status_nis,
                                       case_layout::elements::spec_chrval_nis};
const spec_cell_arrays cis_cell_arrays{case_layout::elements::spec_numval_cis,
                                       case_layout::elements::spec_status_cis,
                                       case_layout::elements::spec_chrval_cis};

namespace {

constexpr int slot_count = case_layout::spec_slot_count;
constexpr std::string_view specified_status = "H";

} // namespace

spec_cell_blocks::spec_cell_blocks(vexis_file& file, const case_layout::group_def& group,
                                   const spec_cell_arrays& arrays, int cell_count)
    : values(file, group, arrays.values, cell_count),
      status(file, group, arrays.status, cell_count), texts(file, group, arrays.texts, cell_count) {
}

spec_cell_view spec_cell_blocks::at(int cell) {
    const std::span<const float> cell_values = values.cell(cell);
    const case_element_reader::stored_text_view cell_status = status.cell(cell);
    const case_element_reader::stored_text_view cell_texts = texts.cell(cell);
    // The view carries the values as a bare pointer without a length, so a short cell has to be
    // caught here.
    for (std::size_t count : {cell_values.size(), cell_status.size(), cell_texts.size()}) {
        if (count != static_cast<std::size_t>(slot_count)) {
            throw std::runtime_error("A specification cell of the case file holds " +
                                     std::to_string(count) + " slots instead of " +
                                     std::to_string(slot_count));
        }
    }
    return {cell_values.data(), cell_status, cell_texts};
}

bool is_scalar_slot(const flumo_property& property) {
    const char letter = property.get_property_spec_inp_fld();
    return letter == 'C' || letter == 'I' || letter == 'R';
}

// Hands the slot back unchanged so that the call can stand inside an expression. With 36 slots, 35
// passes, while 36 and -1 are refused.
int checked_slot(int slot, const std::string& owner, const std::string& description) {
    if (slot < 0 || slot >= slot_count) {
        throw std::runtime_error(owner + ": the specification " + description + " has slot " +
                                 std::to_string(slot) + ", outside 0 to " +
                                 std::to_string(slot_count - 1));
    }
    return slot;
}

void read_scalar_slot(flumo_property& property, const spec_cell_view& cell,
                      const std::string& owner) {
    const int index = property.get_index();
    // The description is copied only for the refusal.
    if (index < 0 || index >= slot_count) {
        // The test around this call has the same bounds as checked_slot, so the call throws and
        // the code below sees only a valid index. The two must change together.
        checked_slot(index, owner, property.get_description());
    }
    const auto slot = static_cast<std::size_t>(index);
    const bool specified = cell.status[slot] == specified_status;
    // Set in both cases, so that a status left from an earlier read is cleared.
    property.set_spec_status(specified);
    if (specified) {
        property.set_stored_scalar(cell.values[slot]);
    }
}

void read_column_key(flumo_table& table, const std::string& column, int index,
                     const spec_cell_view& cell, const std::string& owner) {
    // The range is checked before the cast, since a negative index would turn into a huge unsigned
    // one.
    const auto slot = static_cast<std::size_t>(checked_slot(index, owner, column));
    // The status is not consulted for a key: the text is passed on even when it is empty.
    table.set_key(column, std::string(cell.texts[slot]));
}
