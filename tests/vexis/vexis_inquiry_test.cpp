// Inquiries: the group walk, group and element descriptions, a cell's
// element names, the definition walks, and integer attributes.
#include <cstring>

#include "vexis_test_support.h"

namespace vexis_test {
namespace {

// Builds one small file, closes it and opens it again for update, so the tests ask a handle that
// did not make the definitions itself. A test may close and reopen through the same fd; TearDown
// closes whatever handle it holds then.
class inquiry_test : public scratch_test {
  protected:
    void SetUp() override {
        scratch_test::SetUp();
        path = file("inq.hyi");
        VEXIS_OK(Vexcreate(&fd, path.c_str()));
        const int matrix[] = {2, 3};
        VEXIS_OK(Vexdefelm(&fd, "Label", VEXIS_CHAR, 12, 0, nullptr));
        VEXIS_OK(Vexdefelm(&fd, "Matrix", VEXIS_REAL, 0, 2, matrix));
        // The name has exactly 16 characters, the longest that a 17-byte name buffer can take with
        // its terminator, so it comes back without padding.
        VEXIS_OK(Vexdefelm(&fd, "SixteenCharsLong", VEXIS_INTEGER, 0, 0, nullptr));
        // The members are listed in another order than their definitions, which lets the cell
        // inquiry show that a cell keeps its own order.
        const char* members[] = {"Matrix", "Label", "SixteenCharsLong"};
        VEXIS_OK(Vexdefcel(&fd, "PIPE_CELL", 3, members));
        const char* one[] = {"Label"};
        VEXIS_OK(Vexdefcel(&fd, "A_CELL", 1, one));
        // Created in an order that is not the name order.
        const int variable[] = {0};
        // The 0 marks the dimension that grows; here it is the last of three.
        const int grid[] = {4, 5, 0};
        VEXIS_OK(Vexdefgrp(&fd, "PIPES", "PIPE_CELL", 1, variable));
        VEXIS_OK(Vexdefgrp(&fd, "ALPHA", "A_CELL", 3, grid));
        VEXIS_OK(Vexdefgrp(&fd, "MIDDLE", "A_CELL", 1, variable));
        for (const char* group : {"PIPES", "ALPHA", "MIDDLE"}) {
            VEXIS_OK(Vexcredat(&fd, group));
        }
        VEXIS_OK(Clsvex(&fd));
        VEXIS_OK(Crevex(&fd, path.c_str(), path.c_str(), " ", "u"));
    }
    void TearDown() override {
        Clsvex(&fd);
        scratch_test::TearDown();
    }

    std::string path;
    int fd = 0;
};

TEST_F(inquiry_test, the_group_walk_follows_creation_order) {
    char group[17], cell[17];
    std::vector<std::string> walked;
    // No position is passed: the handle remembers where the walk stands, Inqfst sets it to the
    // start and a nonzero result ends the loop.
    for (int rc = Inqfst(&fd, group, cell); rc == 0; rc = Inqnxt(&fd, group, cell)) {
        walked.push_back(std::string(group) + "/" + cell);
    }
    EXPECT_EQ(walked,
              (std::vector<std::string>{"PIPES/PIPE_CELL", "ALPHA/A_CELL", "MIDDLE/A_CELL"}));
    // Starting again gives the first group again.
    VEXIS_OK(Inqfst(&fd, group, cell));
    EXPECT_STREQ(group, "PIPES");
}

TEST_F(inquiry_test, a_group_gives_its_padded_cell_name_and_dimensions) {
    char cell[17];
    // ndims goes in as the room in the arrays and comes back as the number of dimensions: 5 in, 3
    // out. The -1 entries show that nothing is written past the third.
    int ndims = 5, dims[5] = {-1, -1, -1, -1, -1}, order[5] = {};
    VEXIS_OK(Inqgrp(&fd, "ALPHA", cell, &ndims, dims, order));
    // Here the name is filled to 16 characters, 6 of text and 10 blanks, whereas the group walk
    // gives the same name without padding.
    EXPECT_STREQ(cell, "A_CELL          ");
    EXPECT_EQ(ndims, 3);
    EXPECT_EQ(std::vector<int>(dims, dims + 5), (std::vector<int>{4, 5, 0, -1, -1}));
    EXPECT_EQ(std::vector<int>(order, order + 3), (std::vector<int>{1, 2, 3}));
    // Room for no dimension: only the count comes back.
    int none = 0;
    // With room for 0 dimensions the arrays are not needed and may be null.
    VEXIS_OK(Inqgrp(&fd, "ALPHA", cell, &none, nullptr, nullptr));
    EXPECT_EQ(none, 3);
    // Names may be passed back padded as the library gives them.
    int one = 1, first = 0, first_order = 0;
    // The group has three dimensions but the room is 1, so only the 4 may be stored; first and
    // first_order are single integers with no space for more.
    VEXIS_OK(Inqgrp(&fd, "ALPHA           ", cell, &one, &first, &first_order));
    EXPECT_EQ(first, 4);
}

TEST_F(inquiry_test, elements_give_type_size_texts_and_dimensions) {
    struct element_case {
        const char* name;
        const char* type;
        int size;
        std::vector<int> dims;
    };
    // Label returns its declared 12 characters, while the numeric elements were declared with size
    // 0 and return 4, the bytes of one value.
    const element_case cases[] = {
        {"Label", "CHAR", 12, {}},
        {"Matrix", "REAL", 4, {2, 3}},
        {"SixteenCharsLong", "INTEGER", 4, {}},
    };
    for (const element_case& c : cases) {
        SCOPED_TRACE(c.name);
        char type[9], text1[17], text2[17], text3[65];
        int size = 0, ndims = 5, dims[5] = {};
        VEXIS_OK(Inqelm(&fd, c.name, type, &size, text1, text2, text3, &ndims, dims));
        EXPECT_STREQ(type, c.type);
        EXPECT_EQ(size, c.size);
        // The definitions gave no texts, so the first text is the element's name and the other two
        // are blank over their full width.
        EXPECT_STREQ(text1, c.name);
        EXPECT_EQ(std::string(text2), std::string(16, ' '));
        EXPECT_EQ(std::string(text3), std::string(64, ' '));
        // A scalar returns ndims 0, which makes this an empty list.
        EXPECT_EQ(std::vector<int>(dims, dims + ndims), c.dims);
    }
}

TEST_F(inquiry_test, a_cell_lists_its_element_names_in_seventeen_byte_fields) {
    int count = 100;
    char names[1700];
    // The filler makes a missing terminator visible, since the string comparison would run on into
    // the # characters.
    std::memset(names, '#', sizeof names);
    VEXIS_OK(Inqcel3(&fd, "PIPE_CELL", &count, names));
    EXPECT_EQ(count, 3);
    // Each name but the last takes 16 characters and a separating blank, and the last ends in the
    // terminator: 17 + 17 + 16 = 50 characters.
    EXPECT_STREQ(names, "Matrix           Label            SixteenCharsLong");
    // Exactly as much room as names: the text still fits.
    int exact = 3;
    char tight[3 * 17];
    VEXIS_OK(Inqcel3(&fd, "PIPE_CELL", &exact, tight));
    // Comparing by length covers all 51 bytes, the closing zero included.
    EXPECT_EQ(std::string(tight, 51), std::string(names, 50) + '\0');
}

TEST_F(inquiry_test, definition_walks_follow_creation_order) {
    char name[17];
    std::vector<std::string> elements, cells;
    for (int i = 0; Vexinqelmdef(&fd, i, name) == 0; ++i) {
        elements.push_back(name);
    }
    for (int i = 0; Vexinqceldef(&fd, i, name) == 0; ++i) {
        cells.push_back(name);
    }
    EXPECT_EQ(elements, (std::vector<std::string>{"Label", "Matrix", "SixteenCharsLong"}));
    // PIPE_CELL before A_CELL is what tells creation order from name order; the element names
    // would come out the same either way.
    EXPECT_EQ(cells, (std::vector<std::string>{"PIPE_CELL", "A_CELL"}));
    EXPECT_NE(Vexinqelmdef(&fd, -1, name), 0);
}

TEST_F(inquiry_test, attributes_are_kept_replaced_and_listed_in_name_order) {
    const struct {
        const char* name;
        // The smallest int is written as a difference because 2147483648 does not fit an int
        // before the minus sign is applied.
        int value;
    } writes[] = {{"Zeta", 1}, {"Count", 7}, {"Alpha", -2147483647 - 1}, {"Zeta", 26}};
    for (const auto& w : writes) {
        VEXIS_OK(Putiat(&fd, "PIPES", w.name, &w.value));
    }
    VEXIS_OK(Clsvex(&fd));
    // Reopened for reading only, so the values below come from the file.
    VEXIS_OK(Crevex(&fd, path.c_str(), path.c_str(), " ", "r"));
    int value = 0;
    VEXIS_OK(Getiat(&fd, "PIPES", "Zeta", &value));
    EXPECT_EQ(value, 26);
    char name[17];
    VEXIS_OK(Inqfia(&fd, "PIPES", name, &value));
    EXPECT_STREQ(name, "Alpha");
    EXPECT_EQ(value, -2147483647 - 1);
    std::vector<std::string> listed;
    // Four writes leave three entries, because the second Zeta replaced the first: 1 became 26.
    for (int i = 0; Vexinqiat(&fd, "PIPES", i, name, &value) == 0; ++i) {
        listed.push_back(std::string(name) + "=" + std::to_string(value));
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"Alpha=-2147483648", "Count=7", "Zeta=26"}));
    // Attributes belong to their group.
    EXPECT_NE(Getiat(&fd, "MIDDLE", "Zeta", &value), 0);
}

} // namespace
} // namespace vexis_test
