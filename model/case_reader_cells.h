// What both passes of the case reader share: reading one element over the
// cells of an item group, the key texts of cells and the numbers they carry.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "container/vexis_file.h"
#include "model/case_file_layout.h"

namespace case_reader_cells {

// All values of cells first to last of the element, cell after cell; a file
// whose element holds another count of values per cell than the layout's is
// refused with std::runtime_error.
std::vector<int> read_ints(vexis_file& file, const case_layout::group_def& group,
                           const case_layout::element_def& element, int first_cell, int last_cell);
std::vector<float> read_floats(vexis_file& file, const case_layout::group_def& group,
                               const case_layout::element_def& element, int first_cell,
                               int last_cell);
std::vector<std::string> read_texts(vexis_file& file, const case_layout::group_def& group,
                                    const case_layout::element_def& element, int first_cell,
                                    int last_cell);

// The number of cells of an item group that hold anything; 0 for an empty
// group.
int cell_count(vexis_file& file, const case_layout::group_def& group);

bool is_free(const std::string& key_text);

// The item number of a key text: the decimal digits after its letter, as far
// as they go ("H0000012" gives 12). A number of more than seven digits is
// refused with std::runtime_error.
int item_number(const std::string& key_text);

// The 0-based cell of each key of the group, free cells left out. A key that
// two cells hold is refused with std::runtime_error naming it.
std::map<std::string, int> cells_by_key(const std::vector<std::string>& keys,
                                        const case_layout::group_def& group);

// The refusal of a key that two cells of the group hold.
std::runtime_error duplicate_key(const std::string& key_text, const case_layout::group_def& group);

} // namespace case_reader_cells
