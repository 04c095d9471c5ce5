// Output data that a test can recognise at a glance: the value of output row
// r at time step t (both counted from 1, as in the file) is 1000·r + t.
#pragma once

#include <vector>

#include "platform/output_writer/output_file_writer.h"

namespace output_writer {

// The value written for row r and time step t, both counted from 1.
float recognisable_value(int row, int step);
// rows × steps values, row r step t holding recognisable_value(r, t).
std::vector<std::vector<float>> recognisable_rows(int rows, int steps);
// For each row, its largest and smallest value and the times (from the time
// axis, one entry per step) at which they first occur. A row without steps
// has extremes 0.
output_extremes extremes_of(const std::vector<std::vector<float>>& rows,
                            const std::vector<float>& times);

} // namespace output_writer
