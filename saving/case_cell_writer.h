// Writes the values of one element into one cell of a case file, with the
// width and value count that the case layout gives the element. An element
// whose width is the template's choice is written at the file's width.
#pragma once

#include <string>
#include <vector>

#include "container/vexis_file.h"
#include "model/case_file_layout.h"

namespace case_cell_writer {

void write_texts(vexis_file& file, const case_layout::group_def& group,
                 const case_layout::element_def& element, int cell,
                 std::vector<std::string> values);
void write_ints(vexis_file& file, const case_layout::group_def& group,
                const case_layout::element_def& element, int cell, std::vector<int> values);
void write_floats(vexis_file& file, const case_layout::group_def& group,
                  const case_layout::element_def& element, int cell, std::vector<float> values);

inline void write_text(vexis_file& file, const case_layout::group_def& group,
                       const case_layout::element_def& element, int cell,
                       const std::string& value) {
    write_texts(file, group, element, cell, {value});
}
inline void write_int(vexis_file& file, const case_layout::group_def& group,
                      const case_layout::element_def& element, int cell, int value) {
    write_ints(file, group, element, cell, {value});
}
inline void write_float(vexis_file& file, const case_layout::group_def& group,
                        const case_layout::element_def& element, int cell, float value) {
    write_floats(file, group, element, cell, {value});
}

// Sets the group's N_group attribute.
void write_n_group(vexis_file& file, const case_layout::group_def& group, int value);
// Sets the N_group attribute of each table-chain group to its highest cell.
void write_table_group_sizes(vexis_file& file);

} // namespace case_cell_writer
