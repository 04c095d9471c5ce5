/*
 * Turns in-memory vectors into groups of one container file through the vexis library. A public
 * write call first makes sure its elements are defined, then defines the cell, the group and the
 * group's data, and only then puts attributes and columns of values. All calls share the file
 * handle, and the map of defined elements lets groups reuse an element name. The put functions
 * flatten their input into one contiguous buffer and describe its place by index ranges. Nonzero
 * library results become exceptions in one place, so a write stops at the first failure and leaves
 * behind what it had already put.
 */
#include "platform/output_writer/output_file_writer.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "vexis_authoring.h"

namespace output_writer {

namespace {

// These widths serve twice, for defining an element and for padding its values in put_strings.
// Both uses must agree, since the buffer has no separators and a cell's text is found by its width
// alone.
constexpr int key_width = 8;
constexpr int message_width = 256;
constexpr int message_class_width = 1;
// The identity order, passed with each Putelt call here: dimension 1 counts rows or cells,
// dimension 2 counts time steps, as the ranges and group dimensions assume.
const int dimension_order[VEXIS_MAX_DIMS] = {1, 2, 3, 4, 5};

// Each library call goes through here; what names the step and ends up between the fixed prefix
// and the library's own text. The buffer starts zeroed, so it is a valid empty string even if
// nothing is written into it.
void check(int rc, const std::string& what) {
    if (rc != 0) {
        const int zero = 0;
        char text[VEXIS_ERROR_LEN] = {};
        Vexerr(&zero, text);
        throw std::runtime_error("output writer: " + what + ": " + text);
    }
}

// Index ranges 1..count for each dimension given; the rest select cell 1.
std::vector<int> ranges_to(const std::vector<int>& counts) {
    // Three numbers per dimension: first, last, step. Counts {5, 100} give 1,5,1, 1,100,1 and then
    // 1,1,1 for the three dimensions left. A count of 0 would give the range 1..0, so the put
    // functions return early on empty input.
    std::vector<int> ranges(3 * VEXIS_MAX_DIMS, 1);
    for (std::size_t k = 0; k < counts.size(); ++k) {
        ranges[3 * k + 1] = counts[k];
    }
    return ranges;
}

std::string lower_case(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char may hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Throws std::invalid_argument, unlike the std::runtime_error of library failures, so a caller can
// tell bad input from a file problem.
void require_same_length(std::size_t expected, std::size_t actual, const std::string& what) {
    if (expected != actual) {
        throw std::invalid_argument("output writer: " + what + " has " + std::to_string(actual) +
                                    " entries, expected " + std::to_string(expected));
    }
}

// The library takes its counts as int; sizes passed in must fit that type.
int count_of(std::size_t size) {
    return static_cast<int>(size);
}

// A fixed dimension holds at least one cell; a group of no rows is made with
// one, never written, and its row count told by its attribute.
int fixed_dimension(std::size_t rows) {
    return std::max(count_of(rows), 1);
}

// The index elements of physical components and nodes: Ndx_ and the
// postfix in lower case.
std::map<std::string, std::vector<int>> index_elements(const first_rows_by_postfix& first_rows) {
    std::map<std::string, std::vector<int>> by_element;
    for (const auto& [postfix, rows] : first_rows) {
        // "HOS" becomes "Ndx_hos". Postfixes must differ in more than case, because emplace keeps
        // only the first of two equal names.
        by_element.emplace("Ndx_" + lower_case(postfix), rows);
    }
    return by_element;
}

} // namespace

output_file_writer::output_file_writer(const std::string& path) : path(path) {
    check(Vexcreate(&fd, path.c_str()), "creating " + path);
    // Set only after creation succeeded, so close acts only on a handle the library has given out.
    open = true;
}

output_file_writer::~output_file_writer() {
    try {
        // An exception leaving a destructor would end the program, hence the catch. Callers that
        // need to know whether the file was closed properly must call close themselves.
        close();
    } catch (...) {
    }
}

void output_file_writer::close() {
    if (open) {
        // Cleared before the library call, so that a failed close is reported once and the
        // destructor does not try the same handle again.
        open = false;
        check(Clsvex(&fd), "closing " + path);
    }
}

void output_file_writer::define_element(const std::string& name, char type, int width) {
    const auto found = defined_elements.find(name);
    if (found != defined_elements.end()) {
        // Reuse is normal: "Value" serves the time axis and the output rows alike. Only the type
        // is compared; the width of the first definition stands.
        if (found->second != type) {
            throw std::invalid_argument("output writer: element " + name +
                                        " is already defined with another type");
        }
        return;
    }
    check(Vexdefelm(&fd, name.c_str(), type, width, 0, nullptr), "defining element " + name);
    // Remembered only after the library accepted it, so a failed definition is not taken for an
    // existing one.
    defined_elements.emplace(name, type);
}

void output_file_writer::define_cell(const std::string& name,
                                     const std::vector<std::string>& elements) {
    // The pointers refer into the strings of elements, which outlive the call, so no text is
    // copied.
    std::vector<const char*> names;
    names.reserve(elements.size());
    for (const std::string& element : elements) {
        names.push_back(element.c_str());
    }
    check(Vexdefcel(&fd, name.c_str(), count_of(names.size()), names.data()),
          "defining cell " + name);
}

void output_file_writer::define_group(const std::string& name,
                                      const std::vector<std::string>& elements,
                                      const std::vector<int>& dims) {
    // The order matters: the group refers to its cell by name, and the data is created from the
    // group's definition. The elements must already be defined by the caller. A dimension of 0 in
    // dims marks the one whose length is left open.
    define_cell(name, elements);
    check(Vexdefgrp(&fd, name.c_str(), name.c_str(), count_of(dims.size()), dims.data()),
          "defining group " + name);
    check(Vexcredat(&fd, name.c_str()), "creating group " + name);
}

void output_file_writer::put_ints(const std::string& group, const std::string& element,
                                  const std::vector<int>& values) {
    if (values.empty()) {
        return;
    }
    check(Putelt(&fd, group.c_str(), element.c_str(), ranges_to({count_of(values.size())}).data(),
                 dimension_order, values.data()),
          "writing " + group + "/" + element);
}

void output_file_writer::put_strings(const std::string& group, const std::string& element,
                                     int width, const std::vector<std::string>& values) {
    if (values.empty()) {
        return;
    }
    std::string buffer;
    buffer.reserve(values.size() * static_cast<std::size_t>(width));
    for (const std::string& value : values) {
        // Width counts bytes. Too wide a value is refused rather than cut, before anything of this
        // column is written.
        if (count_of(value.size()) > width) {
            throw std::invalid_argument("output writer: \"" + value + "\" is wider than " + group +
                                        "/" + element);
        }
        buffer += value;
        // Pads with blanks and adds no terminator: at width 8, "P1" takes its two characters and
        // six blanks, and three keys make a buffer of 24 characters.
        buffer.append(static_cast<std::size_t>(width) - value.size(), ' ');
    }
    check(Putelt(&fd, group.c_str(), element.c_str(), ranges_to({count_of(values.size())}).data(),
                 dimension_order, buffer.data()),
          "writing " + group + "/" + element);
}

// The caller must supply rows * columns values, row after row; the length of values is not
// compared with them.
void output_file_writer::put_floats(const std::string& group, const std::string& element, int rows,
                                    int columns, const std::vector<float>& values) {
    if (rows == 0 || columns == 0) {
        return;
    }
    check(Putelt(&fd, group.c_str(), element.c_str(), ranges_to({rows, columns}).data(),
                 dimension_order, values.data()),
          "writing " + group + "/" + element);
}

void output_file_writer::put_attribute(const std::string& group, const std::string& attribute,
                                       int value) {
    check(Putiat(&fd, group.c_str(), attribute.c_str(), &value),
          "writing " + group + " attribute " + attribute);
}

void output_file_writer::write_time_axis(const std::vector<float>& times) {
    const std::string group = "OUTPUT_TIME";
    define_element("Value", VEXIS_REAL, 0);
    define_group(group, {"Value"}, {0});
    // The number of steps is told by the attribute, also when times is empty and no Value cell is
    // written.
    put_attribute(group, "N_timesteps", count_of(times.size()));
    put_floats(group, "Value", count_of(times.size()), 1, times);
}

void output_file_writer::write_index_group(
    const std::string& group, const std::string& key_element, const std::vector<std::string>& keys,
    const std::map<std::string, std::vector<int>>& rows_by_element) {
    define_element(key_element, VEXIS_CHAR, key_width);
    std::vector<std::string> elements{key_element};
    for (const auto& [element, rows] : rows_by_element) {
        // Checked before the group is defined, so lists of unequal length never leave a
        // half-filled index group.
        require_same_length(keys.size(), rows.size(), group + "/" + element);
        define_element(element, VEXIS_INTEGER, 0);
        // The key comes first in the cell, the row lists follow in the map's order, which is
        // sorted by element name.
        elements.push_back(element);
    }
    define_group(group, elements, {0});
    put_strings(group, key_element, key_width, keys);
    for (const auto& [element, rows] : rows_by_element) {
        put_ints(group, element, rows);
    }
}

void output_file_writer::write_physical_index(const std::vector<std::string>& keys,
                                              const first_rows_by_postfix& first_rows) {
    write_index_group("H_COMP_INDEX", "H_comp_key", keys, index_elements(first_rows));
}

void output_file_writer::write_node_index(const std::vector<std::string>& keys,
                                          const first_rows_by_postfix& first_rows) {
    write_index_group("H_NODE_INDEX", "H_node_key", keys, index_elements(first_rows));
}

void output_file_writer::write_control_index(const std::vector<std::string>& keys,
                                             const std::vector<int>& first_channel_rows,
                                             const std::vector<int>& first_cos_rows,
                                             const std::vector<int>& first_cov_rows) {
    write_index_group("C_COMP_INDEX", "C_comp_key", keys,
                      {{"Frst_chn_ndx", first_channel_rows},
                       {"Frst_cos_ndx", first_cos_rows},
                       {"Frst_cov_ndx", first_cov_rows}});
}

namespace {

// Values handed to the library in one write: a few MiB, far below what one
// selection may hold.
constexpr std::size_t block_values = std::size_t{1} << 20;

// The order is shared with the columns arrays in write_extremes and write_rows_and_extremes, which
// are matched to these names by position; change all three together.
const char* const extreme_elements[] = {"Value_max", "Value_min", "T_Value_max", "T_Value_min"};

} // namespace

void output_file_writer::define_rows(const std::string& postfix, int rows) {
    const std::string group = "OUTP_" + postfix;
    define_element("Value", VEXIS_REAL, 0);
    // Rows are fixed and steps left open. With no rows the dimension is 1 while N_values says 0,
    // so a reader must go by the attribute.
    define_group(group, {"Value"}, {fixed_dimension(static_cast<std::size_t>(rows)), 0});
    put_attribute(group, "N_values", rows);
}

void output_file_writer::define_extremes(const std::string& postfix, int rows) {
    std::vector<std::string> elements;
    for (const char* element : extreme_elements) {
        define_element(element, VEXIS_REAL, 0);
        elements.push_back(element);
    }
    // One column per row of output. No row count is stored here; the attribute is on the OUTP_
    // group of the same postfix.
    define_group("EXTR_" + postfix, elements, {fixed_dimension(static_cast<std::size_t>(rows)), 1});
}

void output_file_writer::put_float_rows(const std::string& group, const std::string& element,
                                        int first, int rows, int columns, const float* values) {
    if (rows == 0 || columns == 0) {
        return;
    }
    std::vector<int> ranges = ranges_to({rows, columns});
    // Replaces the 1..rows range by the block's place, counted from 1: first 1049 with 1048 rows
    // selects 1049..2096. The step stays 1 and the columns still start at 1.
    ranges[0] = first;
    ranges[1] = first + rows - 1;
    check(Putelt(&fd, group.c_str(), element.c_str(), ranges.data(), dimension_order, values),
          "writing " + group + "/" + element);
}

void output_file_writer::write_rows(const std::string& postfix,
                                    const std::vector<std::vector<float>>& rows) {
    const std::string group = "OUTP_" + postfix;
    // The first row sets the length that the others must match; the check runs before the group is
    // defined.
    const std::size_t steps = rows.empty() ? 0 : rows.front().size();
    for (const std::vector<float>& row : rows) {
        require_same_length(steps, row.size(), group + " row");
    }
    define_rows(postfix, count_of(rows.size()));
    // With 1000 steps a block has 1048576 / 1000 = 1048 rows. The inner max avoids dividing by
    // zero steps, the outer one keeps at least one row per block, without which the loop would not
    // advance.
    const int block_rows =
        static_cast<int>(std::max<std::size_t>(1, block_values / std::max<std::size_t>(steps, 1)));
    std::vector<float> buffer;
    for (int first = 0; first < count_of(rows.size()); first += block_rows) {
        const int count = std::min(block_rows, count_of(rows.size()) - first);
        buffer.clear();
        for (int r = first; r < first + count; ++r) {
            buffer.insert(buffer.end(), rows[static_cast<std::size_t>(r)].begin(),
                          rows[static_cast<std::size_t>(r)].end());
        }
        put_float_rows(group, "Value", first + 1, count, count_of(steps), buffer.data());
    }
}

void output_file_writer::write_extremes(const std::string& postfix,
                                        const output_extremes& extremes) {
    const std::string group = "EXTR_" + postfix;
    const std::size_t rows = extremes.value_max.size();
    // All lengths are compared before the group exists, and the writes below rely on them, since
    // put_floats does not check.
    require_same_length(rows, extremes.value_min.size(), group + "/Value_min");
    require_same_length(rows, extremes.t_value_max.size(), group + "/T_Value_max");
    require_same_length(rows, extremes.t_value_min.size(), group + "/T_Value_min");
    define_extremes(postfix, count_of(rows));
    const std::vector<float>* columns[] = {&extremes.value_max, &extremes.value_min,
                                           &extremes.t_value_max, &extremes.t_value_min};
    for (std::size_t k = 0; k < 4; ++k) {
        put_floats(group, extreme_elements[k], count_of(rows), 1, *columns[k]);
    }
}

void output_file_writer::write_rows_and_extremes(const std::string& postfix, int rows,
                                                 const std::vector<float>& times,
                                                 const row_filler& fill) {
    if (rows < 0) {
        throw std::invalid_argument("output writer: OUTP_" + postfix + " cannot have " +
                                    std::to_string(rows) + " rows");
    }
    const std::string values_group = "OUTP_" + postfix;
    const std::string extremes_group = "EXTR_" + postfix;
    const int steps = count_of(times.size());
    // Both groups are defined up front because each block then writes to both, which lets the
    // values be dropped before the next block is asked for.
    define_rows(postfix, rows);
    define_extremes(postfix, rows);
    const int block_rows =
        static_cast<int>(std::max<std::size_t>(1, block_values / std::max(steps, 1)));
    std::vector<float> block;
    for (int first = 0; first < rows; first += block_rows) {
        const int count = std::min(block_rows, rows - first);
        // Zeroed anew for each block, so cells that fill leaves alone are written as 0 and not as
        // values of the previous block.
        block.assign(static_cast<std::size_t>(count) * static_cast<std::size_t>(steps), 0.0f);
        // Called in rising row order, also when there are no steps. An exception from it passes to
        // the caller with the earlier blocks already written.
        fill(first, count, steps, block.data());
        put_float_rows(values_group, "Value", first + 1, count, steps, block.data());
        // The largest and smallest value of each row and the times at
        // which they first occur; a row without steps has extremes 0.
        output_extremes extremes;
        for (auto* column : {&extremes.value_max, &extremes.value_min, &extremes.t_value_max,
                             &extremes.t_value_min}) {
            column->assign(static_cast<std::size_t>(count), 0.0f);
        }
        for (std::size_t r = 0; r < static_cast<std::size_t>(count); ++r) {
            const float* values = block.data() + r * static_cast<std::size_t>(steps);
            for (std::size_t t = 0; t < static_cast<std::size_t>(steps); ++t) {
                // The first step seeds both extremes, and the strict comparisons keep the earliest
                // time of equal values. Values 3, 5, 5, 2 at times 0, 10, 20, 30 give maximum 5 at
                // 10 and minimum 2 at 30.
                if (t == 0 || values[t] > extremes.value_max[r]) {
                    extremes.value_max[r] = values[t];
                    extremes.t_value_max[r] = times[t];
                }
                if (t == 0 || values[t] < extremes.value_min[r]) {
                    extremes.value_min[r] = values[t];
                    extremes.t_value_min[r] = times[t];
                }
            }
        }
        const std::vector<float>* columns[] = {&extremes.value_max, &extremes.value_min,
                                               &extremes.t_value_max, &extremes.t_value_min};
        for (std::size_t k = 0; k < 4; ++k) {
            // The extremes are indexed within the block, so they go to the same file rows as the
            // block's values, first + 1 onwards.
            put_float_rows(extremes_group, extreme_elements[k], first + 1, count, 1,
                           columns[k]->data());
        }
    }
}

void output_file_writer::write_messages(const std::string& group,
                                        const std::vector<output_message>& messages) {
    define_element("Message", VEXIS_CHAR, message_width);
    define_element("Message_class", VEXIS_CHAR, message_class_width);
    define_element("Message_comp_key", VEXIS_CHAR, key_width);
    define_element("Time", VEXIS_REAL, 0);
    define_group(group, {"Message", "Message_class", "Message_comp_key", "Time"}, {0});
    // Elements are written one whole column at a time, so the messages are split into parallel
    // lists; entry i of each belongs to message i. With no messages the group is defined but stays
    // without cells.
    std::vector<std::string> texts, classes, keys;
    std::vector<float> times;
    for (const output_message& message : messages) {
        texts.push_back(message.text);
        classes.push_back(message.message_class);
        keys.push_back(message.item_key);
        times.push_back(message.time);
    }
    put_strings(group, "Message", message_width, texts);
    put_strings(group, "Message_class", message_class_width, classes);
    put_strings(group, "Message_comp_key", key_width, keys);
    put_floats(group, "Time", count_of(times.size()), 1, times);
}

} // namespace output_writer
