/*
 * Exercises vexis_file against the sample container the fixture writes anew for each test, so a
 * test may change the file freely. Reads and writes select cells by first, last and step, counted
 * from 1, and the results are compared with the fixture's values. Refusals are checked through
 * thrown_text, which gives the text of the expected exception, or an empty text where nothing is
 * thrown. Tests of writing mostly close and reopen the file before reading, so that the values
 * come from the file rather than from the open handle.
 */
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "container/vexis_file.h"
#include "container_fixture.h"
#include "model/case_element_reader.h"
#include "tests/support/thrown_text.h"

TEST_F(container_file_test, open_refuses_an_unknown_access_letter_with_a_plain_exception) {
    vexis_file file(path);
    try {
        file.open('x');
        FAIL() << "no exception";
    } catch (const std::runtime_error&) {
        // The narrower type has to be caught first: behind the std::exception handler it would
        // never be reached, and a runtime_error with the right text would pass.
        FAIL() << "must not be a runtime_error";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Invalid access modified argument");
    }
    EXPECT_FALSE(file.is_open());
}

// Even 'c' needs an existing file here, so no access letter creates one at a missing path.
TEST_F(container_file_test, open_refuses_a_missing_file_for_every_access_letter) {
    const std::string missing = (directory / "missing.hyi").string();
    for (char access : {'c', 'r', 'u'}) {
        vexis_file file(missing);
        EXPECT_EQ(thrown_text<vexis_exception>([&] { file.open(access); }),
                  "Error: " + missing + " does not exist")
            << access;
        EXPECT_FALSE(file.is_open());
    }
}

TEST_F(container_file_test, open_close_and_flush_track_the_open_flag) {
    vexis_file file(path);
    file.flush(); // not open: nothing happens
    EXPECT_EQ(file.open('r'), 0);
    EXPECT_TRUE(file.is_open());
    EXPECT_EQ(file.close(), 0);
    EXPECT_FALSE(file.is_open());
}

// The copy takes over the open flag along with the handle. Closing `first` ends the handle but
// clears only its own flag, so the close of `second` fails in the library, and the exception
// leaves before its flag is cleared.
TEST_F(container_file_test, a_refused_close_leaves_the_file_flagged_open) {
    vexis_file first(path);
    first.open('u');
    vexis_file second = first; // shares the library handle
    first.close();
    EXPECT_NE(thrown_text<vexis_exception>([&] { second.close(); }), "");
    EXPECT_TRUE(second.is_open());
}

TEST_F(container_file_test, library_failures_carry_the_file_name_and_the_library_text) {
    vexis_file file(path);
    file.open('r');
    std::vector<int> result(1);
    const std::string text = thrown_text<vexis_exception>(
        [&] { file.get_int_element("ITEMS", "NoSuchElement", 1, 1, 1, result); });
    // What follows the prefix is the library's own wording, so only its presence is checked.
    const std::string prefix = "Vexis exception on file: " + path + ", Error:";
    EXPECT_EQ(text.substr(0, prefix.size()), prefix);
    EXPECT_GT(text.size(), prefix.size());
    try {
        // The read is repeated because thrown_text hands back the text alone, while the pointer to
        // the file has to be taken from the exception itself.
        file.get_int_element("ITEMS", "NoSuchElement", 1, 1, 1, result);
    } catch (const vexis_exception& error) {
        EXPECT_EQ(error.get_file(), &file);
    }
    file.close();
}

TEST(vexis_exception_test, a_text_made_exception_gives_its_text_and_no_file) {
    // The string is a temporary that is gone after this statement, so the exception must hold its
    // own copy of the text for `what` to give it below.
    const vexis_exception from_string(std::string("get_int_element: resarray is too small"));
    const vexis_exception from_chars("a text");
    const vexis_exception copy = from_chars;
    EXPECT_STREQ(from_string.what(), "get_int_element: resarray is too small");
    EXPECT_STREQ(copy.what(), "a text");
    EXPECT_EQ(copy.get_file(), nullptr);
}

TEST_F(container_file_test, inquiries_describe_groups_cells_elements_and_attributes) {
    vexis_file file(path);
    file.open('r');
    // The walk over the groups keeps its place between calls: the next name follows from the first
    // one asked for. With two groups in the file, the third request has nothing to give and
    // throws.
    EXPECT_EQ(file.get_first_groupname(), "ITEMS");
    EXPECT_EQ(file.get_next_groupname(), "GRID");
    EXPECT_NE(thrown_text<vexis_exception>([&] { file.get_next_groupname(); }), "");

    std::string cell;
    file.get_cel_name("ITEMS", cell);
    EXPECT_EQ(cell, "ITEM_CELL       "); // the 16 bytes, untrimmed
    EXPECT_EQ(file.get_group_dim("ITEMS"), 1);
    EXPECT_EQ(file.get_group_dim("GRID"), 2);
    // For a group of variable size this is the highest cell written so far, 4 from the fixture.
    EXPECT_EQ(file.get_maxdim_index("ITEMS"), 4);

    std::vector<std::string> names;
    file.get_element_names("ITEM_CELL", names);
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0], "Key             ");
    EXPECT_EQ(names[4], "Tags            ");

    // Sizes are in bytes for one value: 8 characters of a Name, 4 bytes of an integer Key.
    EXPECT_EQ(file.get_element_size("Name"), 8);
    EXPECT_EQ(file.get_element_size("Key"), 4);
    std::string type;
    file.get_element_type("Pos", type);
    EXPECT_EQ(type, "REAL");

    // The fixture writes Count before Alpha, so the first attribute is not the first one written.
    EXPECT_EQ(file.get_first_int_attribute("ITEMS"), "Alpha");
    EXPECT_EQ(file.get_int_attribute("ITEMS", "Count"), 4);
    file.close();
}

TEST_F(container_file_test, attributes_are_written_and_read_back) {
    vexis_file file(path);
    file.open('u');
    int value = 12;
    EXPECT_EQ(file.set_int_attribute("ITEMS", "Count", value), 0);
    file.flush();
    file.close();
    file.open('r');
    EXPECT_EQ(file.get_int_attribute("ITEMS", "Count"), 12);
    file.close();
}

// An empty `expected` stands for a refusal, so a read that succeeds without delivering anything
// must list the untouched filler instead.
struct int_read_case {
    const char* label;
    int start, end, step;
    size_t result_size;
    std::vector<int> expected; // empty: "resarray is too small"
};

TEST_F(container_file_test, one_range_integer_reads_select_cells_by_step) {
    // Cells 1 to 4 by steps of 2 are cells 1 and 3, which hold 10 and 30 and need two entries. The
    // range 1 to 0 selects no cell, so its single entry keeps the -1.
    const int_read_case cases[] = {
        {"steps of two into an exact vector", 1, 4, 2, 2, {10, 30}},
        {"steps of two keep the entries beyond", 1, 4, 2, 5, {10, 30, -1, -1, -1}},
        {"steps of two into one entry", 1, 4, 2, 1, {}},
        {"all cells", 1, 4, 1, 4, {10, 20, 30, 40}},
        {"an empty range reads nothing", 1, 0, 1, 1, {-1}},
    };
    vexis_file file(path);
    file.open('r');
    for (const int_read_case& c : cases) {
        // No key is -1, so an entry that still holds it was not written by the read.
        std::vector<int> result(c.result_size, -1);
        const std::string text = thrown_text<vexis_exception>(
            [&] { file.get_int_element("ITEMS", "Key", c.start, c.end, c.step, result); });
        if (c.expected.empty()) {
            EXPECT_EQ(text, "get_int_element: resarray is too small") << c.label;
            // The room is checked before anything is delivered: a refused read leaves the whole
            // vector as it was.
            EXPECT_EQ(result, std::vector<int>(c.result_size, -1)) << c.label;
        } else {
            EXPECT_EQ(text, "") << c.label;
            EXPECT_EQ(result, c.expected) << c.label;
        }
    }
    file.close();
}

// The vector needs cells times values per cell, laid out cell after cell. Cell 2 of Pair gives two
// integers, cells 1 and 2 of Pos give four floats, and a vector of one is refused.
TEST_F(container_file_test, one_range_reads_deliver_every_value_of_a_cell) {
    vexis_file file(path);
    file.open('r');
    std::vector<int> pair(2);
    file.get_int_element("ITEMS", "Pair", 2, 2, 1, pair);
    EXPECT_EQ(pair, (std::vector<int>{3, 4}));
    std::vector<float> positions(4);
    file.get_float_element("ITEMS", "Pos", 1, 2, 1, positions);
    EXPECT_EQ(positions, (std::vector<float>{0.5f, 1.5f, 2.5f, 3.5f}));
    std::vector<float> too_small(1);
    EXPECT_EQ(thrown_text<vexis_exception>(
                  [&] { file.get_float_element("ITEMS", "Pos", 1, 2, 1, too_small); }),
              "get_float_element: resarray is too small");
    file.close();
}

// The field of AB ends in a NUL and blanks, and both go; the blanks before "lead" stay, and a
// field of blanks gives an empty text. The 0 passed here in place of the width still gives texts
// of the full stored length.
TEST_F(container_file_test, string_reads_trim_trailing_blanks_and_nuls_only) {
    vexis_file file(path);
    file.open('r');
    std::vector<std::string> names(4);
    file.get_string_element("ITEMS", "Name", 1, 4, 1, 0, names);
    EXPECT_EQ(names, (std::vector<std::string>{"AB", "  lead", "", "PIPE"}));
    std::vector<std::string> one(1);
    EXPECT_EQ(thrown_text<vexis_exception>(
                  [&] { file.get_string_element("ITEMS", "Name", 1, 4, 1, 8, one); }),
              "get_string_element: resarray is too small");
    file.close();
}

TEST_F(container_file_test, text_blocks_keep_the_stored_fields_and_their_views_trim_as_reads_do) {
    vexis_file file(path);
    file.open('r');
    // Four fields of 8 bytes. The filler shows that every byte is overwritten, padding included.
    std::string block(32, 'x');
    file.get_text_block("ITEMS", "Name", 1, 4, 8, block);
    // The length is given because the expected bytes hold a NUL, at which a plain literal would
    // end.
    EXPECT_EQ(block, std::string("AB\0       lead          PIPE    ", 32));
    std::vector<std::string> names(4);
    file.get_string_element("ITEMS", "Name", 1, 4, 1, 0, names);
    // The view cuts the block into 32 / 8 = 4 fields and trims each as it is asked for.
    const case_element_reader::stored_text_view view{block, 8};
    ASSERT_EQ(view.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(view[i], names[i]) << "field " << i;
    }

    // Two cells of two texts of 4 bytes make 16; the texts of one cell lie next to each other.
    std::string tags(16, 'x');
    file.get_text_block("ITEMS", "Tags", 1, 2, 4, tags);
    EXPECT_EQ(tags, "a   b   c   d   ");
    // One byte less than the 4 * 8 needed is already refused.
    std::string too_small(31, 'x');
    EXPECT_EQ(thrown_text<vexis_exception>(
                  [&] { file.get_text_block("ITEMS", "Name", 1, 4, 8, too_small); }),
              "get_text_block: the block is too small");
    file.close();
}

TEST_F(container_file_test, text_block_writes_store_what_padded_text_writes_store) {
    vexis_file file(path);
    file.open('u');
    // Cells 1 and 2 through the padding write, 3 and 4 through a block of
    // the same texts padded by the caller: the fields read back alike.
    file.write_string_elements("ITEMS", "Name", 1, 2, 1, 0, {"VALVE", ""});
    file.write_text_block("ITEMS", "Name", 3, 4, 8, std::string_view("VALVE           "));
    std::string block(32, 'x');
    file.get_text_block("ITEMS", "Name", 1, 4, 8, block);
    // The second half holds cells 3 and 4, the first half cells 1 and 2, so this compares the two
    // ways of writing byte for byte.
    EXPECT_EQ(block.substr(16), block.substr(0, 16));
    EXPECT_EQ(block.substr(0, 16), "VALVE           ");
    // A block shorter than the cells selected is refused, the cells kept.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] {
                  // Eight bytes at a width of 8 are one entry, while cells 1 to 2 need two.
                  file.write_text_block("ITEMS", "Name", 1, 2, 8, std::string_view("PUMP    "));
              }),
              "write_text_block: the values hold 1 entries, the selection needs 2");
    file.get_text_block("ITEMS", "Name", 1, 4, 8, block);
    EXPECT_EQ(block.substr(0, 8), "VALVE   ");
    file.close();
}

// The outer index of a result follows the first range and the inner index the second. For the
// elements of ITEMS the second range picks values within a cell; for GRID, with one value per
// cell, it picks the second dimension of the group.
TEST_F(container_file_test, two_range_reads_run_the_second_range_fastest) {
    vexis_file file(path);
    file.open('r');
    std::vector<std::vector<int>> pairs(3, std::vector<int>(2));
    file.get_int_element("ITEMS", "Pair", 1, 3, 1, 1, 2, 1, pairs);
    EXPECT_EQ(pairs, (std::vector<std::vector<int>>{{1, 2}, {3, 4}, {5, 6}}));

    std::vector<std::vector<float>> positions(3, std::vector<float>(2));
    file.get_float_element("ITEMS", "Pos", 1, 3, 1, 1, 2, 1, positions);
    EXPECT_EQ(positions,
              (std::vector<std::vector<float>>{{0.5f, 1.5f}, {2.5f, 3.5f}, {4.5f, 5.5f}}));

    std::vector<std::vector<std::string>> tags(3, std::vector<std::string>(2));
    file.get_string_element("ITEMS", "Tags", 1, 3, 1, 1, 2, 1, 4, tags);
    EXPECT_EQ(tags, (std::vector<std::vector<std::string>>{{"a", "b"}, {"c", "d"}, {"e", "f"}}));

    std::vector<std::vector<float>> grid(3, std::vector<float>(2));
    file.get_float_element("GRID", "Value", 1, 3, 1, 1, 2, 1, grid);
    EXPECT_EQ(grid, (std::vector<std::vector<float>>{{11, 12}, {21, 22}, {31, 32}}));

    // Enough rows, but each holds one value where two are selected; the case after it has no rows
    // at all. Both have to be refused, as the read fills the rows it is given and does not resize
    // them.
    std::vector<std::vector<int>> short_rows(3, std::vector<int>(1));
    EXPECT_EQ(thrown_text<vexis_exception>(
                  [&] { file.get_int_element("ITEMS", "Pair", 1, 3, 1, 1, 2, 1, short_rows); }),
              "get_int_element: resarray is too small");
    std::vector<std::vector<int>> none;
    EXPECT_EQ(thrown_text<vexis_exception>(
                  [&] { file.get_int_element("ITEMS", "Pair", 1, 3, 1, 1, 2, 1, none); }),
              "get_int_element: resarray is too small");
    file.close();
}

TEST_F(container_file_test, an_empty_two_range_read_needs_no_room) {
    struct empty_case {
        const char* label;
        int end2;
    };
    // No cells selected: an empty result holds all of nothing.
    const empty_case cases[] = {
        {"values of no cells", 2},
        {"no values of no cells", 0},
    };
    vexis_file file(path);
    file.open('r');
    // The first range, 1 to 0, is empty for all three types, whether the second one selects two
    // values or none.
    for (const empty_case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::vector<int>> ints;
        EXPECT_EQ(thrown_text<vexis_exception>(
                      [&] { file.get_int_element("ITEMS", "Pair", 1, 0, 1, 1, c.end2, 1, ints); }),
                  "");
        EXPECT_TRUE(ints.empty());
        std::vector<std::vector<float>> floats;
        EXPECT_EQ(thrown_text<vexis_exception>([&] {
                      file.get_float_element("ITEMS", "Pos", 1, 0, 1, 1, c.end2, 1, floats);
                  }),
                  "");
        EXPECT_TRUE(floats.empty());
        std::vector<std::vector<std::string>> texts;
        EXPECT_EQ(thrown_text<vexis_exception>([&] {
                      file.get_string_element("ITEMS", "Tags", 1, 0, 1, 1, c.end2, 1, 4, texts);
                  }),
                  "");
        EXPECT_TRUE(texts.empty());
    }
    // Cells selected still need their rows.
    std::vector<std::vector<int>> none;
    // The reverse of the cases above: one cell is selected but none of its values, and the missing
    // row is refused although nothing would be stored in it.
    EXPECT_EQ(thrown_text<vexis_exception>(
                  [&] { file.get_int_element("ITEMS", "Pair", 1, 1, 1, 1, 0, 1, none); }),
              "get_int_element: resarray is too small");
    file.close();
}

TEST_F(container_file_test, float_block_reads_give_the_selected_rows_one_after_another) {
    vexis_file file(path);
    file.open('r');
    struct block_case {
        int first_row, last_row, first_column, last_column;
        std::vector<float> expected;
    };
    // Rows 2 to 3 of column 2 alone give 22 and 32: the values of the skipped column leave no gaps
    // in the block.
    const block_case cases[] = {
        {1, 3, 1, 2, {11, 12, 21, 22, 31, 32}},
        {2, 3, 2, 2, {22, 32}},
        {3, 3, 1, 2, {31, 32}},
    };
    for (const block_case& c : cases) {
        std::vector<float> block(c.expected.size());
        file.get_float_block("GRID", "Value", c.first_row, c.last_row, c.first_column,
                             c.last_column, block);
        EXPECT_EQ(block, c.expected) << "rows " << c.first_row << ".." << c.last_row;
    }
    std::vector<float> too_small(3);
    EXPECT_EQ(thrown_text<vexis_exception>(
                  [&] { file.get_float_block("GRID", "Value", 1, 2, 1, 2, too_small); }),
              "get_float_block: the block is too small");
    // Two rows of two columns need four floats; the refused block of three still holds its zeros.
    EXPECT_EQ(too_small, std::vector<float>(3));
    file.close();
}

TEST_F(container_file_test, string_writes_pad_to_the_width_and_refuse_longer_texts) {
    vexis_file file(path);
    file.open('u');
    // Five characters are padded to the stored width of 8, while the nine of the next text do not
    // fit and are refused rather than cut.
    file.write_string_elements("ITEMS", "Name", 1, 1, 1, 0, {"VALVE"});
    EXPECT_EQ(thrown_text<std::runtime_error>(
                  [&] { file.write_string_elements("ITEMS", "Name", 2, 2, 1, 0, {"NINECHARS"}); }),
              "write_string_elements(): error during strncpy_s");
    file.flush();
    file.close();

    // The stored field itself, read with the library: the text and blanks.
    int fd = 0;
    const char blank = ' ', access = 'r';
    ASSERT_EQ(Crevex(&fd, path.c_str(), path.c_str(), &blank, &access), 0);
    // Only the last index of the first triple changes, which selects cells 1 to 2, or 2 * 8 = 16
    // bytes. The buffer has one byte more, for a closing NUL.
    std::vector<int> ranges(15, 1);
    ranges[1] = 2;
    const int order[5] = {1, 2, 3, 4, 5};
    char buffer[17] = {};
    int length = 16;
    ASSERT_EQ(Getels(&fd, "ITEMS", "Name", ranges.data(), order, &length, buffer), 0);
    // The blanks after VALVE are seen only here, since the reads of vexis_file trim them. The
    // second field is still the fixture's, so the refused text left nothing behind.
    EXPECT_EQ(std::string(buffer, 16), "VALVE     lead  ");
    Clsvex(&fd);
}

// Each vector is short of its selection in another way: 2 keys for 3 cells, 3 integers for two
// pairs, 1 float for one position, 2 rows for 3, and 1 text for 2 cells.
TEST_F(container_file_test, writes_refuse_vectors_shorter_than_the_selection) {
    vexis_file file(path);
    file.open('u');
    EXPECT_NE(thrown_text<std::runtime_error>([&] {
                  file.write_int_elements("ITEMS", "Key", 1, 3, 1, {1, 2});
              }),
              "");
    EXPECT_NE(thrown_text<std::runtime_error>([&] {
                  file.write_int_elements("ITEMS", "Pair", 1, 2, 1, {1, 2, 3});
              }),
              "");
    EXPECT_NE(thrown_text<std::runtime_error>(
                  [&] { file.write_float_elements("ITEMS", "Pos", 1, 1, 1, {1.0f}); }),
              "");
    EXPECT_NE(thrown_text<std::runtime_error>([&] {
                  file.write_float_elements("GRID", "Value", 1, 3, 1, 1, 2, 1, {{1, 2}, {3, 4}});
              }),
              "");
    EXPECT_NE(thrown_text<std::runtime_error>(
                  [&] { file.write_string_elements("ITEMS", "Name", 1, 2, 1, 8, {"x"}); }),
              "");
    file.close();
    file.open('r');
    std::vector<int> keys(4);
    file.get_int_element("ITEMS", "Key", 1, 4, 1, keys);
    // The keys 1 and 2 of the refused write must not have reached cells 1 and 2, so the size is
    // checked before any value is stored.
    EXPECT_EQ(keys, (std::vector<int>{10, 20, 30, 40}));
    file.close();
}

TEST_F(container_file_test, writes_round_trip_and_append_cells) {
    vexis_file file(path);
    file.open('u');
    // The fixture ends at cell 4, so writing cell 5 makes the group longer. Elements are written
    // one by one, and each needs its own write for the new cell.
    file.write_int_elements("ITEMS", "Key", 5, 5, 1, {50});
    file.write_float_elements("ITEMS", "Pos", 5, 5, 1, {8.5f, 9.5f});
    file.write_string_elements("ITEMS", "Tags", 1, 2, 1, 1, 2, 1, 4, {{"w", "x"}, {"y", "z"}});
    // Column 3 lies beyond the two the fixture wrote and extends the variable dimension, one value
    // for each row.
    file.write_float_elements("GRID", "Value", 1, 3, 1, 3, 3, 1, {{13}, {23}, {33}});
    file.flush();
    file.close();

    file.open('r');
    EXPECT_EQ(file.get_maxdim_index("ITEMS"), 5);
    std::vector<int> keys(5);
    file.get_int_element("ITEMS", "Key", 1, 5, 1, keys);
    EXPECT_EQ(keys, (std::vector<int>{10, 20, 30, 40, 50}));
    std::vector<std::vector<float>> position(1, std::vector<float>(2));
    file.get_float_element("ITEMS", "Pos", 5, 5, 1, 1, 2, 1, position);
    EXPECT_EQ(position[0], (std::vector<float>{8.5f, 9.5f}));
    std::vector<std::vector<std::string>> tags(2, std::vector<std::string>(2));
    file.get_string_element("ITEMS", "Tags", 1, 2, 1, 1, 2, 1, 4, tags);
    EXPECT_EQ(tags, (std::vector<std::vector<std::string>>{{"w", "x"}, {"y", "z"}}));
    std::vector<std::vector<float>> grid(3, std::vector<float>(3));
    file.get_float_element("GRID", "Value", 1, 3, 1, 1, 3, 1, grid);
    // Row 3 joins 31 and 32 from the fixture with the 33 written here, so adding a column leaves
    // the earlier ones in place.
    EXPECT_EQ(grid[2], (std::vector<float>{31, 32, 33}));
    file.close();
}

TEST_F(container_file_test,
       roll_back_discards_writes_since_the_last_flush_and_keeps_the_file_open) {
    vexis_file file(path);
    file.roll_back(); // not open: nothing happens
    file.open('u');
    file.write_int_elements("ITEMS", "Key", 1, 1, 1, {11});
    // This flush sets the point to which the later roll back returns: 11 in cell 1 is kept, and
    // everything up to the roll back is dropped.
    file.flush();
    file.write_int_elements("ITEMS", "Key", 2, 2, 1, {22});
    file.write_int_elements("ITEMS", "Key", 6, 6, 1, {66}); // appends cells 5 and 6
    int count = 99;
    file.set_int_attribute("ITEMS", "Count", count);
    ASSERT_EQ(file.get_maxdim_index("ITEMS"), 6);

    file.roll_back();
    EXPECT_TRUE(file.is_open());
    std::vector<int> keys(4);
    file.get_int_element("ITEMS", "Key", 1, 4, 1, keys);
    // Cell 1 keeps the flushed 11 and cell 2 is 20 again. The group's length and the attribute
    // return to 4 as well, so the roll back covers more than element values.
    EXPECT_EQ(keys, (std::vector<int>{11, 20, 30, 40}));
    EXPECT_EQ(file.get_maxdim_index("ITEMS"), 4);
    EXPECT_EQ(file.get_int_attribute("ITEMS", "Count"), 4);

    // The handle goes on working and commits what follows.
    file.write_int_elements("ITEMS", "Key", 3, 3, 1, {33});
    // No flush comes before this close, so the 33 found after reopening shows that closing commits
    // the writes still pending.
    file.close();
    file.open('r');
    file.get_int_element("ITEMS", "Key", 1, 4, 1, keys);
    EXPECT_EQ(keys, (std::vector<int>{11, 20, 33, 40}));
    file.close();
}
