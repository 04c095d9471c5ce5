#include "computation/output_record_loader.h"

#include <climits>
#include <stdexcept>

namespace {

using float_table = std::vector<std::vector<float>>;

float_table table_of(int rows, int columns) {
    return float_table(static_cast<std::size_t>(rows),
                       std::vector<float>(static_cast<std::size_t>(columns), 0.0f));
}

// One read moves at most INT_MAX bytes; a count that asks for more is a
// damaged file, refused before anything is allocated.
void refuse_oversized(const std::string& group, int rows, int columns) {
    const long long bytes =
        static_cast<long long>(rows) * static_cast<long long>(columns) * sizeof(float);
    if (bytes > INT_MAX) {
        throw std::runtime_error(group + " holds " + std::to_string(rows) + " rows of " +
                                 std::to_string(columns) + " values, more than can be read");
    }
}

float_table read_column(vexis_file& file, const std::string& group, const std::string& element,
                        int rows) {
    float_table column = table_of(rows, 1);
    file.get_float_element(group, element, 1, rows, 1, 1, 1, 1, column);
    return column;
}

} // namespace

std::shared_ptr<const flumo_output_record> load_output_record(vexis_file& file,
                                                              const std::string& postfix,
                                                              bool single_value, int rows,
                                                              int time_steps) {
    const std::string values_group = "OUTP_" + postfix;
    refuse_oversized(values_group, rows, time_steps);
    auto record = std::make_shared<flumo_output_record>();
    record->values = table_of(rows, time_steps);
    if (single_value) {
        // The file holds one value per row; read into a block of exactly
        // that shape, then place each as the first value of its row.
        if (time_steps > 0) {
            const float_table block = read_column(file, values_group, "Value", rows);
            for (std::size_t row = 0; row < block.size(); ++row) {
                record->values[row][0] = block[row][0];
            }
        }
        record->value_max = table_of(rows, 1);
        record->value_min = table_of(rows, 1);
        record->t_value_max = table_of(rows, 1);
        record->t_value_min = table_of(rows, 1);
        return record;
    }
    if (time_steps > 0) {
        file.get_float_element(values_group, "Value", 1, rows, 1, 1, time_steps, 1, record->values);
    }
    const std::string extremes_group = "EXTR_" + postfix;
    record->t_value_max = read_column(file, extremes_group, "T_Value_max", rows);
    record->t_value_min = read_column(file, extremes_group, "T_Value_min", rows);
    record->value_max = read_column(file, extremes_group, "Value_max", rows);
    record->value_min = read_column(file, extremes_group, "Value_min", rows);
    return record;
}
