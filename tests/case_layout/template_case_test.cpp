// The template case of the sample bin directory checked against the case
// layout: every group and element the layout defines is in the file with the
// same cell, size, type, width and value count, the file holds nothing the
// layout lacks, and the case-wide values a new case starts from are usable.
#include "model/case_file_layout.h"
#include "vexis_authoring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace case_layout;

// The file name is appended without a separator, so FLUMO_SAMPLE_BIN has to end in one.
const std::string template_path = std::string(FLUMO_SAMPLE_BIN) + "untitled.hyi";

// The length is passed in because names and texts cut from a larger buffer need not end in a NUL.
std::string trimmed(const char* text, std::size_t length) {
    std::string result(text, length);
    // The explicit length 2 keeps the NUL in the set of characters to strip. For a text of blanks
    // only, find_last_not_of gives npos, adding 1 wraps it to 0, and erase(0) leaves an empty
    // string.
    result.erase(result.find_last_not_of(std::string(" \0", 2)) + 1);
    return result;
}

std::string trimmed(const char* text) {
    return trimmed(text, std::string(text).size());
}

// Streamed into assertions, which evaluate their message only on failure, so the error text is
// fetched right after the call that failed.
std::string last_error() {
    const int zero = 0;
    char text[VEXIS_ERROR_LEN] = {};
    Vexerr(&zero, text);
    return text;
}

// Opens the template anew for each test and closes it afterwards. The helpers that return data
// check their library calls with EXPECT, since ASSERT works only in functions returning void.
// After a failed read they still return a container, and the test goes on with it.
class template_case : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed ASSERT leaves SetUp before opened is set. GoogleTest still runs TearDown then,
        // and the flag keeps it from closing a file that was not opened.
        ASSERT_EQ(Crevex(&fd, template_path.c_str(), template_path.c_str(), " ", "r"), 0)
            << template_path << ": " << last_error();
        opened = true;
    }
    void TearDown() override {
        if (opened) {
            Clsvex(&fd);
        }
    }

    std::set<std::string> group_names() {
        std::set<std::string> names;
        char group[VEXIS_NAME_LEN + 1] = {};
        char second[VEXIS_NAME_LEN + 1] = {};
        // The walk starts with Inqfst and goes on with Inqnxt until a call returns nonzero. The
        // second name is needed for the calls but not used.
        for (int rc = Inqfst(&fd, group, second); rc == 0; rc = Inqnxt(&fd, group, second)) {
            names.insert(trimmed(group));
        }
        return names;
    }

    std::set<std::string> cell_element_names(const std::string& cell) {
        constexpr int room = 100;
        // Passed in as the room in the buffer and read afterwards as the number of names found.
        int count = room;
        std::vector<char> names(17 * room + 1, '\0');
        EXPECT_EQ(Inqcel3(&fd, cell.c_str(), &count, names.data()), 0) << last_error();
        std::set<std::string> result;
        // Names stand in slots of 17 bytes, so the third begins at byte 34. The loop is bounded by
        // room as well as count, so a larger count cannot lead it past the buffer.
        for (int i = 0; i < count && i < room; ++i) {
            result.insert(trimmed(names.data() + 17 * i, VEXIS_NAME_LEN));
        }
        return result;
    }

    // Reads every value of one cell of an element.
    template <typename value>
    std::vector<value> read_numbers(const group_def& group, const element_def& element,
                                    int cell = 1) {
        std::vector<value> values(element.count);
        // The same cell is given as first and last, so one cell is read. The layout's groups have
        // a single dimension, which leaves the entries for the other dimensions zero.
        const int ranges[3 * VEXIS_MAX_DIMS] = {cell, cell, 1};
        const int order[VEXIS_MAX_DIMS] = {1, 2, 3, 4, 5};
        // The length is in bytes, not in values: five floats of four bytes give 20. The caller has
        // to choose a value type that matches the element's type.
        int length = static_cast<int>(values.size() * sizeof(value));
        EXPECT_EQ(Getelt(&fd, std::string(group.name).c_str(), std::string(element.name).c_str(),
                         ranges, order, &length, values.data()),
                  0)
            << element.name << ": " << last_error();
        return values;
    }

    std::vector<std::string> read_texts(const group_def& group, const element_def& element) {
        // The texts lie end to end at their fixed width, without terminators. With width 8 and
        // count 3 the buffer has 25 bytes and the texts start at 0, 8 and 16.
        std::vector<char> buffer(static_cast<std::size_t>(element.width) * element.count + 1, ' ');
        const int ranges[3 * VEXIS_MAX_DIMS] = {1, 1, 1};
        const int order[VEXIS_MAX_DIMS] = {1, 2, 3, 4, 5};
        int length = static_cast<int>(buffer.size());
        EXPECT_EQ(Getels(&fd, std::string(group.name).c_str(), std::string(element.name).c_str(),
                         ranges, order, &length, buffer.data()),
                  0)
            << element.name << ": " << last_error();
        std::vector<std::string> texts;
        for (int i = 0; i < element.count; ++i) {
            texts.push_back(trimmed(buffer.data() + i * element.width, element.width));
        }
        return texts;
    }

    // Gives the first text only, so the element must have a count of at least one.
    std::string read_text(const group_def& group, const element_def& element) {
        return read_texts(group, element).front();
    }

    int fd = 0;
    bool opened = false;
};

// The names are the ones the file library reports and are compared literally. The switch has no
// default label, so a compiler can warn when a value_type is added without a name here.
const char* type_text(value_type type) {
    switch (type) {
    case value_type::integer:
        return "INTEGER";
    case value_type::real:
        return "REAL";
    case value_type::text:
        return "CHAR";
    }
    return "";
}

TEST_F(template_case, holds_exactly_the_groups_of_the_layout) {
    std::set<std::string> expected;
    for (const group_def* group : all_groups) {
        expected.insert(std::string(group->name));
    }
    // Comparing whole sets works both ways: a group missing from the file fails, and so does one
    // the layout does not know.
    EXPECT_EQ(group_names(), expected);
}

TEST_F(template_case, every_group_has_its_cell_size_attribute_and_no_items) {
    for (const group_def* group : all_groups) {
        SCOPED_TRACE(std::string(group->name));
        const std::string name(group->name);
        char cell[VEXIS_NAME_LEN + 1] = {};
        // Goes in as the room in dims and comes back as the group's real number of dimensions, so
        // it must be set again for each group.
        int ndims = VEXIS_MAX_DIMS;
        int dims[VEXIS_MAX_DIMS] = {};
        int order[VEXIS_MAX_DIMS] = {};
        ASSERT_EQ(Inqgrp(&fd, name.c_str(), cell, &ndims, dims, order), 0) << last_error();
        EXPECT_EQ(trimmed(cell), group->cell);
        // One dimension is required before dims[0] is taken as the size of the group.
        ASSERT_EQ(ndims, 1);
        EXPECT_EQ(dims[0], group->size);

        // Case-wide groups hold their one cell; item and table groups start empty.
        int highest = -1;
        ASSERT_EQ(Inqmxi(&fd, name.c_str(), &highest), 0) << last_error();
        EXPECT_EQ(highest, group->size == variable_size ? 0 : 1);

        char attribute[VEXIS_NAME_LEN + 1] = {};
        int value = -1;
        // A nonzero return from Vexinqiat means there is no attribute at that index, and indices
        // count from 0. A group with the count attribute must therefore have nothing at index 1,
        // and the other groups nothing at index 0.
        if (group->attribute == with_n_group) {
            ASSERT_EQ(Getiat(&fd, name.c_str(), std::string(n_group_attribute).c_str(), &value), 0)
                << last_error();
            EXPECT_EQ(value, 0);
            EXPECT_NE(Vexinqiat(&fd, name.c_str(), 1, attribute, &value), 0)
                << "an attribute besides " << n_group_attribute << ": " << attribute;
        } else {
            EXPECT_NE(Vexinqiat(&fd, name.c_str(), 0, attribute, &value), 0)
                << "unexpected attribute " << attribute;
        }
    }
}

TEST_F(template_case, every_cell_holds_exactly_its_elements_with_type_width_and_count) {
    for (const group_def* group : all_groups) {
        SCOPED_TRACE(std::string(group->name));
        std::set<std::string> expected;
        for (const element_def* element : group->elements) {
            expected.insert(std::string(element->name));
        }
        // Exact equality again, so an element that is in the file's cell but not in the layout
        // fails too.
        EXPECT_EQ(cell_element_names(std::string(group->cell)), expected);

        for (const element_def* element : group->elements) {
            SCOPED_TRACE(std::string(element->name));
            char type[17] = {};
            char text1[17] = {};
            char text2[17] = {};
            char text3[65] = {};
            int size = 0;
            int ndims = VEXIS_MAX_DIMS;
            int dims[VEXIS_MAX_DIMS] = {};
            ASSERT_EQ(Inqelm(&fd, std::string(element->name).c_str(), type, &size, text1, text2,
                             text3, &ndims, dims),
                      0)
                << last_error();
            EXPECT_STREQ(type, type_text(element->type));
            EXPECT_EQ(size, element->width);
            // Both bounds are checked before the loop below uses ndims to index dims.
            ASSERT_GE(ndims, 0);
            ASSERT_LE(ndims, VEXIS_MAX_DIMS);
            // The value count is the product of the dimensions, so 2 by 3 gives 6. Starting from 1
            // makes an element without dimensions count as a single value.
            int count = 1;
            for (int d = 0; d < ndims; ++d) {
                count *= dims[d];
            }
            EXPECT_EQ(count, element->count);
        }
    }
}

TEST_F(template_case, key_counter_starts_at_one) {
    // Comparing with a whole vector also requires that the element holds exactly one value.
    EXPECT_EQ(read_numbers<int>(groups::case_information, elements::next_seq_nr),
              std::vector<int>{1});
}

// A new case must be able to run at once: a positive time step, end time and
// output increment giving at least one output step.
TEST_F(template_case, time_axis_values_are_usable) {
    // The value in use is the last one of the element, so this and the following reads take
    // back().
    const float time_step =
        read_numbers<float>(groups::calc_contr_data, elements::time_step).back();
    const float end_time = read_numbers<float>(groups::calc_contr_data, elements::end_time).back();
    const float start_time =
        read_numbers<float>(groups::calc_contr_data, elements::start_time).back();
    const int increment =
        read_numbers<int>(groups::calc_contr_data, elements::output_increment).back();
    EXPECT_GT(time_step, 0.0f);
    EXPECT_GT(end_time, start_time);
    EXPECT_GT(increment, 0);
    // This is the number of whole output steps. An end time of 100 and a step of 0.01 give about
    // 10000 time steps, so an increment of 10 leaves about 1000 outputs, while one of 20000 would
    // round down to 0 and fail.
    EXPECT_GE(std::floor(end_time / time_step / static_cast<float>(increment)), 1.0f);
}

TEST_F(template_case, real_values_stand_in_the_last_position) {
    struct real_case {
        const element_def& element;
        float expected;
    };
    const real_case cases[] = {
        {elements::gravitat_accel, 9.81f},   {elements::time_step, 0.01f},
        {elements::end_time, 100.0f},        {elements::fluid_density, 998.2f},
        {elements::bulk_modulus, 2.2e9f},    {elements::atmosph_press, 101325.0f},
        {elements::convergence_crit, 0.001f}};
    for (const real_case& c : cases) {
        SCOPED_TRACE(std::string(c.element.name));
        // The listed elements are spread over two groups. Whatever the first group does not hold
        // is read from calc_contr_data2, so a new row must belong to one of them.
        const group_def& group = group_holds(groups::calc_contr_data, c.element)
                                     ? groups::calc_contr_data
                                     : groups::calc_contr_data2;
        const std::vector<float> values = read_numbers<float>(group, c.element);
        // EXPECT_FLOAT_EQ allows for a few units of rounding, as values such as 9.81 have no exact
        // float form.
        EXPECT_FLOAT_EQ(values.back(), c.expected);
    }
}

TEST_F(template_case, choices_select_an_entry_of_their_list) {
    struct choice_case {
        const group_def& group;
        const element_def& element;
        int entries;
    };
    // Choices count from 1, so a list of 3 entries accepts 1, 2 and 3, and a stored 0 fails. The
    // entry counts are written out here and must follow the lists they describe.
    const choice_case cases[] = {{groups::calc_contr_data, elements::fluid_choice, 2},
                                 {groups::calc_contr_data, elements::salt_choice, 2},
                                 {groups::case_information, elements::press_ref_time, 3},
                                 {groups::case_information, elements::press_ref_max, 2},
                                 {groups::case_information, elements::press_ref_min, 2}};
    for (const choice_case& c : cases) {
        SCOPED_TRACE(std::string(c.element.name));
        const int chosen = read_numbers<int>(c.group, c.element).back();
        EXPECT_GE(chosen, 1);
        EXPECT_LE(chosen, c.entries);
    }
}

TEST_F(template_case, temperature_table_columns_have_no_chain) {
    const element_def* columns[] = {&elements::htcol_temp, &elements::htcol_dens,
                                    &elements::htcol_visc, &elements::htcol_pvap,
                                    &elements::htcol_lcp,  &elements::htcol_lab};
    for (const element_def* column : columns) {
        // The key for a column without a chain is a special text that key_number refuses, so it
        // has to be compared before it is treated as a key.
        EXPECT_EQ(read_text(groups::calc_contr_data, *column), unreferenced_key) << column->name;
    }
}

TEST_F(template_case, unit_system_is_fixed_and_user_lists_are_empty) {
    EXPECT_EQ(read_text(groups::case_information, elements::unit_group), "UNIT_GROUP_SI");
    // A new case fills the user lists from the definition database.
    const std::vector<std::string> empty(user_unit_count);
    EXPECT_EQ(read_texts(groups::case_information, elements::user_unit_descr), empty);
    EXPECT_EQ(read_texts(groups::case_information, elements::user_unit_dims), empty);
}

TEST_F(template_case, view_mask_holds_the_new_case_modes) {
    int expected = 0;
    // Bits count from 0, so bit 9 adds 512, and all ten together give 120029697. The test is for
    // equality, so a mode too many fails just like a missing one.
    for (int bit : {0, 9, 15, 16, 17, 18, 21, 24, 25, 26}) {
        expected |= 1 << bit;
    }
    EXPECT_EQ(read_numbers<int>(groups::case_information, elements::view_mask).back(), expected);
}

TEST_F(template_case, no_steady_result_to_start_from) {
    EXPECT_EQ(read_numbers<int>(groups::status, elements::status_unsteady).back(), 0);
}

// The definition date has the form YYYY-MMM-DD HH:MM, which the upgrade
// compares field by field.
TEST_F(template_case, definition_date_is_a_full_date_text) {
    const std::string date = read_text(groups::flumo, elements::date_time_hyf);
    // The length is 4+1+3+1+2+1+2+1+2 = 17. It must hold before the fixed positions below are
    // read, the last of which is 16.
    ASSERT_EQ(date.size(), 17u) << date;
    // Gives -1 when a character is not a digit, which fails each lower bound below. Checking first
    // also keeps std::stoi from throwing or from accepting a sign or leading blank, as in " 5".
    const auto digits = [&](std::size_t from, std::size_t length) {
        for (std::size_t i = from; i < from + length; ++i) {
            if (date[i] < '0' || date[i] > '9') {
                return -1;
            }
        }
        return std::stoi(date.substr(from, length));
    };
    const std::array<std::string, 12> months = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    EXPECT_GE(digits(0, 4), 2000) << date;
    // Month names match in capitals only, so "Jan" is not found.
    EXPECT_NE(std::find(months.begin(), months.end(), date.substr(5, 3)), months.end()) << date;
    EXPECT_GE(digits(9, 2), 1) << date;
    EXPECT_LE(digits(9, 2), 31) << date;
    EXPECT_GE(digits(12, 2), 0) << date;
    EXPECT_LE(digits(12, 2), 23) << date;
    EXPECT_GE(digits(15, 2), 0) << date;
    EXPECT_LE(digits(15, 2), 59) << date;
    // The four separators are gathered from positions 4, 8, 11 and 14. Starting from an empty
    // string makes + append characters instead of adding their codes.
    EXPECT_EQ(std::string() + date[4] + date[8] + date[11] + date[14], "-- :") << date;
}

} // namespace
