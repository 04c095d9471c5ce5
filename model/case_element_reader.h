// Reads the values of one element of a case file over a range of cells. The
// result holds every value the cells hold: its size comes from the number of
// values the file's element holds per cell, so an element defined with more
// or fewer values than expected is read whole, never past its buffer.
#pragma once

#include <string>
#include <vector>

#include "container/vexis_file.h"
#include "model/case_file_layout.h"

namespace case_element_reader {

// Values of one cell of the element, as the file defines it.
int values_per_cell(vexis_file& file, const case_layout::element_def& element);

// All values of cells first to last, cell after cell.
std::vector<int> read_ints(vexis_file& file, const case_layout::group_def& group,
                           const case_layout::element_def& element, int first_cell, int last_cell);
std::vector<float> read_floats(vexis_file& file, const case_layout::group_def& group,
                               const case_layout::element_def& element, int first_cell,
                               int last_cell);
// Texts at the width the file gives the element, trailing blanks removed.
std::vector<std::string> read_texts(vexis_file& file, const case_layout::group_def& group,
                                    const case_layout::element_def& element, int first_cell,
                                    int last_cell);

// The last value of cell 1: where a case-wide element keeps its value.
int last_int(vexis_file& file, const case_layout::group_def& group,
             const case_layout::element_def& element);
float last_float(vexis_file& file, const case_layout::group_def& group,
                 const case_layout::element_def& element);
std::string last_text(vexis_file& file, const case_layout::group_def& group,
                      const case_layout::element_def& element);

} // namespace case_element_reader
