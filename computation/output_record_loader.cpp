#include "computation/output_record_loader.h"

#include <algorithm>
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

// The rows of a table of values, read a block of rows at a time into one
// buffer and copied from there into rows of their own, so that no copy of
// the whole table is ever held besides the rows.
float_table read_rows(vexis_file& file, const std::string& group, int rows, int columns) {
    constexpr std::size_t block_values = std::size_t{1} << 20;
    const auto row_values = static_cast<std::size_t>(columns);
    const int block_rows = static_cast<int>(std::max<std::size_t>(1, block_values / row_values));
    float_table table;
    table.reserve(static_cast<std::size_t>(rows));
    std::vector<float> block;
    for (int first = 1; first <= rows; first += block_rows) {
        const int last = std::min(rows, first + block_rows - 1);
        block.resize(static_cast<std::size_t>(last - first + 1) * row_values);
        file.get_float_block(group, "Value", first, last, 1, columns, block);
        for (auto row = block.begin(); row != block.end(); row += columns) {
            table.emplace_back(row, row + columns);
        }
    }
    return table;
}

} // namespace

std::shared_ptr<const flumo_output_record> load_output_record(vexis_file& file,
                                                              const std::string& postfix,
                                                              bool single_value, int rows,
                                                              int time_steps) {
    const std::string values_group = "OUTP_" + postfix;
    refuse_oversized(values_group, rows, time_steps);
    auto record = std::make_shared<flumo_output_record>();
    if (single_value) {
        record->values = table_of(rows, time_steps);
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
    record->values =
        time_steps > 0 ? read_rows(file, values_group, rows, time_steps) : table_of(rows, 0);
    const std::string extremes_group = "EXTR_" + postfix;
    record->t_value_max = read_column(file, extremes_group, "T_Value_max", rows);
    record->t_value_min = read_column(file, extremes_group, "T_Value_min", rows);
    record->value_max = read_column(file, extremes_group, "Value_max", rows);
    record->value_min = read_column(file, extremes_group, "Value_min", rows);
    return record;
}
