/*
 * Reads one element over a range of cells and turns key texts into numbers and lookups. The three
 * typed readers hand their range to case_element_reader and pass the result through one shared
 * size check, so callers can index the flat vector without checking it again. Key texts read this
 * way can then go to cells_by_key, which drops free cells and refuses duplicates. No state is kept
 * between calls.
 */
#include "model/case_reader_cells.h"

#include <stdexcept>

#include "model/case_element_reader.h"

namespace case_reader_cells {

namespace {

// The values read, refused unless each cell gave the layout's count of them:
// the readers find the values of cell i at i times that count.
template <typename Value>
std::vector<Value> checked(std::vector<Value> values, const case_layout::group_def& group,
                           const case_layout::element_def& element, int first_cell, int last_cell) {
    // Both bounds are inclusive: cells 3 to 5 with two values each must give 6 values. The factors
    // are widened before multiplying, so a large group does not overflow an int.
    const auto expected = static_cast<std::size_t>(last_cell - first_cell + 1) *
                          static_cast<std::size_t>(element.count);
    if (values.size() != expected) {
        throw std::runtime_error(std::string(element.name) + " of " + std::string(group.name) +
                                 " holds other than " + std::to_string(element.count) +
                                 " value(s) per cell");
    }
    return values;
}

} // namespace

std::vector<int> read_ints(vexis_file& file, const case_layout::group_def& group,
                           const case_layout::element_def& element, int first_cell, int last_cell) {
    return checked(case_element_reader::read_ints(file, group, element, first_cell, last_cell),
                   group, element, first_cell, last_cell);
}

std::vector<float> read_floats(vexis_file& file, const case_layout::group_def& group,
                               const case_layout::element_def& element, int first_cell,
                               int last_cell) {
    return checked(case_element_reader::read_floats(file, group, element, first_cell, last_cell),
                   group, element, first_cell, last_cell);
}

std::vector<std::string> read_texts(vexis_file& file, const case_layout::group_def& group,
                                    const case_layout::element_def& element, int first_cell,
                                    int last_cell) {
    return checked(case_element_reader::read_texts(file, group, element, first_cell, last_cell),
                   group, element, first_cell, last_cell);
}

int cell_count(vexis_file& file, const case_layout::group_def& group) {
    const int count = file.get_maxdim_index(std::string(group.name));
    // A negative result also counts as empty, so callers can use the count as a size or loop
    // bound.
    return count > 0 ? count : 0;
}

bool is_free(const std::string& key_text) {
    return key_text == case_layout::free_key;
}

int item_number(const std::string& key_text) {
    int number = 0;
    // Starts past the letter and stops at the first character that is not a digit; a text without
    // digits there gives 0.
    for (std::size_t i = 1; i < key_text.size() && key_text[i] >= '0' && key_text[i] <= '9'; ++i) {
        number = number * 10 + (key_text[i] - '0');
        // Tested after each digit, so the number is still small when the next step multiplies it
        // by ten and cannot overflow. Leading zeros add nothing and do not count towards the
        // limit.
        if (number > case_layout::max_key_number) {
            throw std::runtime_error("The key " + key_text + " has a number of more than " +
                                     std::to_string(case_layout::key_width - 1) + " digits");
        }
    }
    return number;
}

std::runtime_error duplicate_key(const std::string& key_text, const case_layout::group_def& group) {
    return std::runtime_error("The key " + key_text + " is held by more than one cell of " +
                              std::string(group.name));
}

std::map<std::string, int> cells_by_key(const std::vector<std::string>& keys,
                                        const case_layout::group_def& group) {
    std::map<std::string, int> cells;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Many cells may be free and share the same text, so they must be skipped before the
        // duplicate test.
        if (is_free(keys[i])) {
            continue;
        }
        // emplace leaves an existing entry alone and reports false, which reveals the second
        // holder. The stored index is the position in keys, so it matches the group's cell only
        // when keys were read from the first cell on.
        if (!cells.emplace(keys[i], static_cast<int>(i)).second) {
            throw duplicate_key(keys[i], group);
        }
    }
    return cells;
}

} // namespace case_reader_cells
