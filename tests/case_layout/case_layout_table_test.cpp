// The case layout's own helpers: key texts, chain shape and look-ups.
#include "model/case_file_layout.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using namespace case_layout;

// Each row is checked in both directions, from letter and number to text and back. A key is one
// letter and the number padded with zeros to seven digits, so 12 becomes "H0000012". The rows
// include both ends of the range, 0 and max_key_number.
TEST(case_key_text, number_and_text_convert_both_ways) {
    struct key_case {
        char letter;
        int number;
        const char* text;
    };
    const key_case cases[] = {{key_letter::physical_component, 12, "H0000012"},
                              {key_letter::operational_spec_cell, 12, "O0000012"},
                              {key_letter::common_spec_cell, 42, "C0000042"},
                              {key_letter::node, 0, "N0000000"},
                              {key_letter::signal_line, 1, "S0000001"},
                              {key_letter::xy_table_chain, max_key_number, "T9999999"}};
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(make_key_text(c.letter, c.number), c.text);
        EXPECT_EQ(key_number(c.text), c.number);
    }
}

TEST(case_key_text, numbers_outside_seven_digits_and_unknown_letters_are_refused) {
    // Cutting a number to its lowest digits would give two items one key.
    EXPECT_THROW(make_key_text('H', max_key_number + 1), std::out_of_range);
    EXPECT_THROW(make_key_text('H', -1), std::out_of_range);
    // An unknown letter raises invalid_argument, where a number out of range raises out_of_range.
    // Case counts: 'H' is a key letter, 'h' is not.
    EXPECT_THROW(make_key_text('X', 1), std::invalid_argument);
    EXPECT_THROW(make_key_text('h', 1), std::invalid_argument);
}

TEST(case_key_text, texts_that_are_not_keys_are_refused_with_the_text) {
    // Apart from the two special keys, the texts break one rule each: length (six or eight
    // digits), digits only, or a known letter. "H-000005" would pass a parser that takes a sign.
    // The last text has the right length of 8, so only a look at each character refuses it.
    const std::string not_keys[] = {std::string(free_key),
                                    std::string(unreferenced_key),
                                    "",
                                    "H000001",
                                    "H00000012",
                                    "H00a0012",
                                    "H-000005",
                                    "h0000012",
                                    "X0000012",
                                    std::string("H000") + '\0' + "012"};
    for (const std::string& text : not_keys) {
        SCOPED_TRACE(text);
        try {
            key_number(text);
            // This line is reached only when key_number accepted the text. The failure is recorded
            // without leaving the loop, so the other texts are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            // what() ends at an embedded NUL, so compare as C strings.
            EXPECT_STREQ(error.what(), ("Not a key text: \"" + text + "\"").c_str());
        }
    }
}

TEST(case_table_chain, a_column_takes_one_cell_per_hundred_rows_and_one_more) {
    struct chain_case {
        int rows;
        int cells;
    };
    // The count is rows / 100 + 1 in whole numbers: 99 rows need 1 cell, but exactly 100 need 2
    // and 300 need 4. A negative row count still gives one cell.
    const chain_case cases[] = {{0, 1},   {1, 1},   {99, 1},  {100, 2},
                                {101, 2}, {250, 3}, {300, 4}, {-5, 1}};
    for (const chain_case& c : cases) {
        EXPECT_EQ(chain_cell_count(c.rows), c.cells) << c.rows << " rows";
    }
}

TEST(case_layout_lookup, names_find_their_one_definition) {
    // Addresses are compared, so the look-up must return the shared definition itself and not an
    // equal copy.
    EXPECT_EQ(find_group("H_NODES"), &groups::h_nodes);
    EXPECT_EQ(find_group("NO_SUCH_GROUP"), nullptr);
    // One definition serves every group that holds the element.
    EXPECT_EQ(find_element("Name"), &elements::name);
    EXPECT_TRUE(group_holds(groups::signal_lines, elements::name));
    EXPECT_EQ(find_element("Spec_comm_key"), &elements::spec_comm_key);
    EXPECT_EQ(find_element("No_such_element"), nullptr);
    // The operational key lives in the operational cells only.
    EXPECT_TRUE(group_holds(groups::h_ope_spec_val, elements::spec_oper_key));
    EXPECT_FALSE(group_holds(groups::h_com_spec_val, elements::spec_oper_key));
}

} // namespace
