/*
 * Makes output values that encode their own row and step, and reduces a table of rows to per-row
 * extremes with their times, kept in row order.
 */
#include "platform/output_writer/recognisable_output.h"

namespace output_writer {

float recognisable_value(int row, int step) {
    // Row 2, step 5 gives 2005. Steps above 999 run into the next row's values: row 1, step 1001
    // equals row 2, step 1.
    return static_cast<float>(1000 * row + step);
}

std::vector<std::vector<float>> recognisable_rows(int rows, int steps) {
    std::vector<std::vector<float>> values(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        auto& row = values[static_cast<std::size_t>(r)];
        row.reserve(static_cast<std::size_t>(steps));
        for (int t = 0; t < steps; ++t) {
            row.push_back(recognisable_value(r + 1, t + 1));
        }
    }
    return values;
}

output_extremes extremes_of(const std::vector<std::vector<float>>& rows,
                            const std::vector<float>& times) {
    output_extremes extremes;
    for (const std::vector<float>& row : rows) {
        float high = 0.0f, low = 0.0f, t_high = 0.0f, t_low = 0.0f;
        for (std::size_t t = 0; t < row.size(); ++t) {
            const float time = t < times.size() ? times[t] : 0.0f;
            // Step 0 seeds both extremes, so a row of negative values gets its true maximum; the
            // strict comparisons keep the earliest of equal values.
            if (t == 0 || row[t] > high) {
                high = row[t];
                t_high = time;
            }
            if (t == 0 || row[t] < low) {
                low = row[t];
                t_low = time;
            }
        }
        extremes.value_max.push_back(high);
        extremes.value_min.push_back(low);
        extremes.t_value_max.push_back(t_high);
        extremes.t_value_min.push_back(t_low);
    }
    return extremes;
}

} // namespace output_writer
