/*
 * Reads ranges of cells of a case file's groups into buffers sized from the value counts and text
 * widths the file itself gives, and works with the keys that item cells hold. The plain reads take
 * whatever count per cell the file has; the layout reads run them and then refuse a count other
 * than the layout's. Reads number cells from 1, while key lists and the key index number them from
 * 0. The index holds cell numbers but no keys, so a lookup needs the same key list, in the same
 * order, that the index was built from. Refusals are thrown as exceptions, whereas a key that is
 * not found gives -1.
 */
#include "model/case_element_reader.h"

#include <algorithm>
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
    // The product is taken in long long, as two large int factors could overflow int. Cells 3 to 7
    // with 2 values each give (7 - 3 + 1) * 2 = 10.
    const long long values = (static_cast<long long>(last_cell) - first_cell + 1) * per_cell;
    // Dividing the limit keeps the test itself from overflowing. With 4-byte values up to
    // 2147483647 / 4 = 536870911 of them pass, and one more is refused. The divisor must not be 0,
    // which width_of ensures for texts.
    if (values > max_read_bytes / bytes_per_value) {
        throw std::runtime_error(name_of(element) + " of " + std::string(group.name) +
                                 ": too many values to read at once");
    }
    return static_cast<std::size_t>(values);
}

// The width the file gives a text element.
int width_of(vexis_file& file, const case_layout::element_def& element) {
    const int width = file.get_element_size(name_of(element));
    // Besides being useless for a read, a width of 0 would be a division by zero in
    // values_in_range, so callers get the width here first.
    if (width < 1) {
        throw std::runtime_error(name_of(element) + " has no width in the case file");
    }
    return width;
}

// The vector must not be empty, as back() has no meaning then. Callers pass the read of a single
// cell, for which values_per_cell has already insisted on at least one value.
template <class Value> Value last_of(std::vector<Value> values) {
    return values.back();
}

// Refuses a read unless each cell gave the layout's count of values.
void check_layout_count(std::size_t values, const case_layout::group_def& group,
                        const case_layout::element_def& element, int first_cell, int last_cell) {
    // Comparing totals is enough, since every cell of an element has the same count: cells 1 to 3
    // with a layout count of 2 must give 6 values. The int subtraction relies on values_in_range
    // having accepted the range before.
    const auto expected = static_cast<std::size_t>(last_cell - first_cell + 1) *
                          static_cast<std::size_t>(element.count);
    if (values != expected) {
        throw std::runtime_error(std::string(element.name) + " of " + std::string(group.name) +
                                 " holds other than " + std::to_string(element.count) +
                                 " value(s) per cell");
    }
}

// Takes the vector by value and hands the same one on, so a read result passes through the check
// without its elements being copied.
template <typename Value>
std::vector<Value> of_layout_count(std::vector<Value> values, const case_layout::group_def& group,
                                   const case_layout::element_def& element, int first_cell,
                                   int last_cell) {
    check_layout_count(values.size(), group, element, first_cell, last_cell);
    return values;
}

} // namespace

// The count is the file's own, which may differ from element.count. Refusing less than 1 means
// that an accepted range always has at least one value.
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
    std::vector<float> values;
    read_floats_into(file, group, element, first_cell, last_cell, values);
    return values;
}

// The size is worked out before the vector is touched, so a refused range leaves the caller's
// values as they were. Resizing keeps the capacity, which lets one vector serve for many reads.
void read_floats_into(vexis_file& file, const case_layout::group_def& group,
                      const case_layout::element_def& element, int first_cell, int last_cell,
                      std::vector<float>& values) {
    values.resize(values_in_range(file, group, element, first_cell, last_cell, sizeof(float)));
    file.get_float_element(std::string(group.name), name_of(element), first_cell, last_cell, 1,
                           values);
}

std::vector<std::string> read_texts(vexis_file& file, const case_layout::group_def& group,
                                    const case_layout::element_def& element, int first_cell,
                                    int last_cell) {
    const int width = width_of(file, element);
    // Each text counts with its full width against the read limit: at width 40, at most 2147483647
    // / 40 = 53687091 texts fit in one call.
    std::vector<std::string> values(
        values_in_range(file, group, element, first_cell, last_cell, width));
    file.get_string_element(std::string(group.name), name_of(element), first_cell, last_cell, 1,
                            width, values);
    return values;
}

void read_stored_texts(vexis_file& file, const case_layout::group_def& group,
                       const case_layout::element_def& element, int first_cell, int last_cell,
                       stored_texts& texts) {
    const int width = width_of(file, element);
    const std::size_t count = values_in_range(file, group, element, first_cell, last_cell, width);
    // Set only once width and range are both accepted, so those refusals leave the texts
    // unchanged. The fields then form one block of equal widths: 5 texts of width 40 take 200.
    texts.width = static_cast<std::size_t>(width);
    texts.fields.resize(count * texts.width);
    file.get_text_block(std::string(group.name), name_of(element), first_cell, last_cell, width,
                        texts.fields);
}

// Reads cell 1 only and gives the last of its values when the file holds several there; the
// layout's count is not checked.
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

std::vector<int> read_layout_ints(vexis_file& file, const case_layout::group_def& group,
                                  const case_layout::element_def& element, int first_cell,
                                  int last_cell) {
    return of_layout_count(read_ints(file, group, element, first_cell, last_cell), group, element,
                           first_cell, last_cell);
}

std::vector<float> read_layout_floats(vexis_file& file, const case_layout::group_def& group,
                                      const case_layout::element_def& element, int first_cell,
                                      int last_cell) {
    return of_layout_count(read_floats(file, group, element, first_cell, last_cell), group, element,
                           first_cell, last_cell);
}

std::vector<std::string> read_layout_texts(vexis_file& file, const case_layout::group_def& group,
                                           const case_layout::element_def& element, int first_cell,
                                           int last_cell) {
    return of_layout_count(read_texts(file, group, element, first_cell, last_cell), group, element,
                           first_cell, last_cell);
}

void read_layout_stored_texts(vexis_file& file, const case_layout::group_def& group,
                              const case_layout::element_def& element, int first_cell,
                              int last_cell, stored_texts& texts) {
    // The count is compared after the read, so when it is refused the caller's texts have already
    // been overwritten.
    read_stored_texts(file, group, element, first_cell, last_cell, texts);
    check_layout_count(texts.size(), group, element, first_cell, last_cell);
}

// Makes the refusals of read_layout_stored_texts for width, range and count without fetching any
// text, since all three follow from the element's description and the cell numbers.
void check_layout_stored_texts(vexis_file& file, const case_layout::group_def& group,
                               const case_layout::element_def& element, int first_cell,
                               int last_cell) {
    const int width = width_of(file, element);
    check_layout_count(values_in_range(file, group, element, first_cell, last_cell, width), group,
                       element, first_cell, last_cell);
}

int cell_count(vexis_file& file, const case_layout::group_def& group) {
    const int count = file.get_maxdim_index(std::string(group.name));
    return count > 0 ? count : 0;
}

// Tests the claimed count by reading the key of the last cell alone: it must be the free mark or a
// proper key of the group. Keys of earlier cells are not looked at. The group needs a key_element
// unless it has no cells.
int item_cell_count(vexis_file& file, const case_layout::group_def& group) {
    const int count = cell_count(file, group);
    if (count == 0) {
        return 0;
    }
    const std::string last = last_of(read_texts(file, group, *group.key_element, count, count));
    if (last.empty()) {
        throw std::runtime_error(file.get_filename() + ": " + std::string(group.name) + " claims " +
                                 std::to_string(count) + " cells, but its last cell holds no key");
    }
    if (!is_free(last)) {
        // The check takes a cell number from 0 and adds 1 for its message, so the last of 12 cells
        // goes in as 11 and is reported as cell 12.
        check_item_key(last, group, count - 1);
    }
    return count;
}

bool is_free(std::string_view key_text) {
    return key_text == case_layout::free_key;
}

// Skips the first character unseen and reads digits up to the first other character: "P12" gives
// 1, then 12. Leading zeros add nothing, so "P012" gives 12 as well, and a text without digits
// after its first character gives 0.
int item_number(const std::string& key_text) {
    int number = 0;
    for (std::size_t i = 1; i < key_text.size() && key_text[i] >= '0' && key_text[i] <= '9'; ++i) {
        number = number * 10 + (key_text[i] - '0');
        // Tested after each digit, so a long run of digits is refused as soon as the number passes
        // the limit, not after the whole text.
        if (number > case_layout::max_key_number) {
            throw std::runtime_error("The key " + key_text + " has a number of more than " +
                                     std::to_string(case_layout::key_width - 1) + " digits");
        }
    }
    return number;
}

// A cell outside the list is simply no match, so a guess of -1 or one past the end may be passed.
bool holds_key(key_list keys, int cell, std::string_view key) {
    return cell >= 0 && static_cast<std::size_t>(cell) < keys.size() &&
           keys[static_cast<std::size_t>(cell)] == key;
}

// A right guess costs one comparison and spares the binary search; a wrong one only falls back to
// it. Gives -1 when neither finds the key.
int cell_of_key(std::string_view key, int guess, key_list keys, const key_cells& cells) {
    if (holds_key(keys, guess, key)) {
        return guess;
    }
    return cells.find(keys, key);
}

std::runtime_error duplicate_key(const std::string& key_text, const case_layout::group_def& group) {
    return std::runtime_error("The key " + key_text + " is held by more than one cell of " +
                              std::string(group.name));
}

// A text shorter than 2 characters clears the flag at once, which also keeps front() from being
// called on an empty text. For the letter P, "P12" passes, while "P", "P1x" and "Q12" are refused.
void check_item_key(const std::string& key_text, const case_layout::group_def& group, int cell) {
    bool digits = key_text.size() >= 2;
    for (std::size_t i = 1; i < key_text.size() && digits; ++i) {
        digits = key_text[i] >= '0' && key_text[i] <= '9';
    }
    if (!digits || key_text.front() != group.key_letter) {
        throw std::runtime_error("Cell " + std::to_string(cell + 1) + " of " +
                                 std::string(group.name) + " holds the key '" + key_text +
                                 "', which is not a key of that group (the letter " +
                                 std::string(1, group.key_letter) + " and a number)");
    }
    // Called only for its refusal of a number that is too large; the number itself is dropped. The
    // digits are checked first, since item_number would stop quietly at any other character.
    item_number(key_text);
}

key_cells::key_cells(key_list keys, const case_layout::group_def& group) {
    cells.reserve(keys.size());
    // The cells of a group mostly hold ascending keys: then they are in
    // order already, and no key is held twice.
    bool ascending = true;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (is_free(keys[i])) {
            continue;
        }
        // The comparison is strict, so two equal keys in a row also clear the flag and reach the
        // search for duplicates below. Keys compare as text: "P9" followed by "P10" is not
        // ascending and takes the sorting path.
        ascending =
            ascending && (cells.empty() || keys[static_cast<std::size_t>(cells.back())] < keys[i]);
        cells.push_back(static_cast<int>(i));
    }
    if (ascending) {
        return;
    }
    const auto key_of = [&keys](int cell) { return keys[static_cast<std::size_t>(cell)]; };
    // Cells of one key stay in cell order: the second of each is the one
    // that a walk in cell order would find taken.
    std::stable_sort(cells.begin(), cells.end(),
                     [&](int a, int b) { return key_of(a) < key_of(b); });
    int refused = -1;
    for (std::size_t i = 1; i < cells.size(); ++i) {
        // Equal keys are neighbours after the sort, and the lowest repeated cell is kept. For keys
        // B, A, B, A the sorted cells are 1, 3, 0, 2; cells 3 and 2 repeat a key, and 2 is
        // reported, with key B.
        if (key_of(cells[i]) == key_of(cells[i - 1]) && (refused < 0 || cells[i] < refused)) {
            refused = cells[i];
        }
    }
    if (refused >= 0) {
        throw duplicate_key(std::string(key_of(refused)), group);
    }
}

int key_cells::find(key_list keys, std::string_view key) const {
    const auto found = std::lower_bound(cells.begin(), cells.end(), key,
                                        [&keys](int cell, std::string_view wanted) {
                                            return keys[static_cast<std::size_t>(cell)] < wanted;
                                        });
    // The search stops at the first key not less than the wanted one, which may be a greater key
    // or the end, so equality is tested separately. Free cells were left out of the index and are
    // never found.
    if (found == cells.end() || keys[static_cast<std::size_t>(*found)] != key) {
        return -1;
    }
    return *found;
}

key_cells cells_by_key(key_list keys, const case_layout::group_def& group) {
    return key_cells(keys, group);
}

} // namespace case_element_reader
