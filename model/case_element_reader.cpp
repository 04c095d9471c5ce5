#include "model/case_element_reader.h"

#include <cstdint>
#include <stdexcept>

namespace case_element_reader {

namespace {

// Largest selection the container library reads in one call.
constexpr long long max_read_bytes = INT32_MAX;

std::string name_of(const case_layout::element_def& element) {
    return std::string(element.name);
}

// Room for every value of the cells, refused before anything is allocated
// when the range or the file's value count cannot be read.
std::size_t values_in_range(vexis_file& file, const case_layout::group_def& group,
                            const case_layout::element_def& element, int first_cell, int last_cell,
                            long long bytes_per_value) {
    if (first_cell < 1 || last_cell < first_cell) {
        throw std::out_of_range("Cells " + std::to_string(first_cell) + " to " +
                                std::to_string(last_cell) + " of " + std::string(group.name) +
                                " are not a range of cells");
    }
    const long long per_cell = values_per_cell(file, element);
    const long long values = (static_cast<long long>(last_cell) - first_cell + 1) * per_cell;
    if (values > max_read_bytes / bytes_per_value) {
        throw std::runtime_error(name_of(element) + " of " + std::string(group.name) +
                                 ": too many values to read at once");
    }
    return static_cast<std::size_t>(values);
}

template <class Value> Value last_of(std::vector<Value> values) {
    return values.back();
}

} // namespace

int values_per_cell(vexis_file& file, const case_layout::element_def& element) {
    const int count = file.get_element_value_count(name_of(element));
    if (count < 1) {
        throw std::runtime_error(name_of(element) + " holds no values in the case file");
    }
    return count;
}

std::vector<int> read_ints(vexis_file& file, const case_layout::group_def& group,
                           const case_layout::element_def& element, int first_cell, int last_cell) {
    std::vector<int> values(
        values_in_range(file, group, element, first_cell, last_cell, sizeof(int)));
    file.get_int_element(std::string(group.name), name_of(element), first_cell, last_cell, 1,
                         values);
    return values;
}

std::vector<float> read_floats(vexis_file& file, const case_layout::group_def& group,
                               const case_layout::element_def& element, int first_cell,
                               int last_cell) {
    std::vector<float> values(
        values_in_range(file, group, element, first_cell, last_cell, sizeof(float)));
    file.get_float_element(std::string(group.name), name_of(element), first_cell, last_cell, 1,
                           values);
    return values;
}

std::vector<std::string> read_texts(vexis_file& file, const case_layout::group_def& group,
                                    const case_layout::element_def& element, int first_cell,
                                    int last_cell) {
    const int width = file.get_element_size(name_of(element));
    if (width < 1) {
        throw std::runtime_error(name_of(element) + " has no width in the case file");
    }
    std::vector<std::string> values(
        values_in_range(file, group, element, first_cell, last_cell, width));
    file.get_string_element(std::string(group.name), name_of(element), first_cell, last_cell, 1,
                            width, values);
    return values;
}

int last_int(vexis_file& file, const case_layout::group_def& group,
             const case_layout::element_def& element) {
    return last_of(read_ints(file, group, element, 1, 1));
}

float last_float(vexis_file& file, const case_layout::group_def& group,
                 const case_layout::element_def& element) {
    return last_of(read_floats(file, group, element, 1, 1));
}

std::string last_text(vexis_file& file, const case_layout::group_def& group,
                      const case_layout::element_def& element) {
    return last_of(read_texts(file, group, element, 1, 1));
}

} // namespace case_element_reader
