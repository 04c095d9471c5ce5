// Buffer layout of multi-range calls, appends and the highest index in use,
// empty ranges, and when writes reach the file.
#include <cstring>

#include "vexis_test_support.h"
#include "vexis_testing.h"

namespace vexis_test {
namespace {

// A file with a variable 1-D group ITEMS (cell of Pair: 2 integers, Name:
// 6 characters) and a 2-D group OUTP_A (rows x time steps, scalar Value).
class layout_test : public scratch_test {
  protected:
    // The creating handle stays open and nothing is flushed here, so the tests begin inside the
    // transaction that made the groups.
    void SetUp() override {
        scratch_test::SetUp();
        path = file("case.hyi");
        VEXIS_OK(Vexcreate(&fd, path.c_str()));
        const int two[] = {2};
        VEXIS_OK(Vexdefelm(&fd, "Pair", VEXIS_INTEGER, 0, 1, two));
        VEXIS_OK(Vexdefelm(&fd, "Name", VEXIS_CHAR, 6, 0, nullptr));
        VEXIS_OK(Vexdefelm(&fd, "Value", VEXIS_REAL, 0, 0, nullptr));
        const char* item[] = {"Pair", "Name"};
        VEXIS_OK(Vexdefcel(&fd, "ITEM_CELL", 2, item));
        const char* output[] = {"Value"};
        VEXIS_OK(Vexdefcel(&fd, "OUTP_CELL", 1, output));
        const int variable[] = {0};
        VEXIS_OK(Vexdefgrp(&fd, "ITEMS", "ITEM_CELL", 1, variable));
        const int rows_by_steps[] = {4, 0};
        VEXIS_OK(Vexdefgrp(&fd, "OUTP_A", "OUTP_CELL", 2, rows_by_steps));
        VEXIS_OK(Vexcredat(&fd, "ITEMS"));
        VEXIS_OK(Vexcredat(&fd, "OUTP_A"));
    }
    void TearDown() override {
        // fd starts as 0, so there is nothing to close if no handle was obtained.
        if (fd != 0) {
            Clsvex(&fd);
        }
        scratch_test::TearDown();
    }

    // Takes first, last and step for each dimension and returns the result code unchecked, so that
    // a test can also expect a failure.
    int put(const char* group, const char* element, std::vector<int> triples, const void* values) {
        std::vector<int> all = ranges(triples);
        return Putelt(&fd, group, element, all.data(), dim_order, values);
    }
    std::vector<int> get_ints(const char* group, const char* element, std::vector<int> triples,
                              std::size_t count) {
        std::vector<int> values(count, -1);
        std::vector<int> all = ranges(triples);
        // count is in values, not cells, while the buffer length is in bytes: 3 cells of Pair are
        // 6 values and 24 bytes.
        int buflen = static_cast<int>(count * sizeof(int));
        int rc = Getelt(&fd, group, element, all.data(), dim_order, &buflen, values.data());
        EXPECT_EQ(rc, 0) << last_error();
        return values;
    }
    int highest(const char* group) {
        // An empty group reports 0, so starting from -1 keeps an unanswered inquiry from looking
        // like one.
        int index = -1;
        EXPECT_EQ(Inqmxi(&fd, group, &index), 0) << last_error();
        return index;
    }

    std::string path;
    int fd = 0;
};

TEST_F(layout_test, a_two_range_read_of_a_one_dimensional_group_gives_all_values_cell_by_cell) {
    const int pairs[] = {11, 12, 21, 22, 31, 32};
    VEXIS_OK(put("ITEMS", "Pair", {1, 3, 1}, pairs));
    // The second triple (values 1..2) is beyond the group's one dimension
    // and ignored; every cell delivers both its values.
    EXPECT_EQ(get_ints("ITEMS", "Pair", {1, 3, 1, 1, 2, 1}, 6),
              (std::vector<int>{11, 12, 21, 22, 31, 32}));
    // Cells 2 and 3 give 2 * 2 = 4 values. Even a triple that makes no sense, 7 to 9 by -4, raises
    // no error when it lies beyond the group's dimensions.
    EXPECT_EQ(get_ints("ITEMS", "Pair", {2, 3, 1, 7, 9, -4}, 4),
              (std::vector<int>{21, 22, 31, 32}));
}

TEST_F(layout_test, rows_by_steps_run_the_last_range_fastest) {
    // Time step after time step, as an output file grows.
    for (int step = 1; step <= 3; ++step) {
        float column[4];
        for (int row = 1; row <= 4; ++row) {
            // The value names its place: row 2 at step 3 holds 23, so a wrong order in the read
            // below can be recognised.
            column[row - 1] = static_cast<float>(10 * row + step);
        }
        VEXIS_OK(put("OUTP_A", "Value", {1, 4, 1, step, step, 1}, column));
        // The highest index counts along the growing dimension, the steps, and not along the 4
        // rows.
        EXPECT_EQ(highest("OUTP_A"), step);
    }
    std::vector<float> values(6, -1);
    // Rows 2 to 4 by 2 are two rows, times three steps makes the 6 values.
    std::vector<int> all = ranges({2, 4, 2, 1, 3, 1});
    int buflen = static_cast<int>(values.size() * sizeof(float));
    VEXIS_OK(Getelt(&fd, "OUTP_A", "Value", all.data(), dim_order, &buflen, values.data()));
    // Rows 2 and 4, each with its steps 1..3.
    EXPECT_EQ(values, (std::vector<float>{21, 22, 23, 41, 42, 43}));
}

TEST_F(layout_test, writing_after_the_last_cell_appends_and_gaps_read_blank) {
    EXPECT_EQ(highest("ITEMS"), 0);
    const int first[] = {1, 2};
    VEXIS_OK(put("ITEMS", "Pair", {1, 1, 1}, first));
    EXPECT_EQ(highest("ITEMS"), 1);
    const int second[] = {3, 4};
    VEXIS_OK(put("ITEMS", "Pair", {2, 2, 1}, second));
    EXPECT_EQ(highest("ITEMS"), 2);
    const int far[] = {9, 9};
    // Cells 3 and 4 are skipped. The highest index becomes 5, the last cell written, and not 3,
    // the number of cells written.
    VEXIS_OK(put("ITEMS", "Pair", {5, 5, 1}, far));
    EXPECT_EQ(highest("ITEMS"), 5);
    // The skipped cells read as zeros, the blank of a numeric element.
    EXPECT_EQ(get_ints("ITEMS", "Pair", {1, 5, 1}, 10),
              (std::vector<int>{1, 2, 3, 4, 0, 0, 0, 0, 9, 9}));
    // The other element of the cell was never written: blanks.
    char names[5 * 6 + 1];
    // The buffer is one byte longer than the 5 * 6 = 30 characters read; the # left in it shows
    // that Getels adds no terminator and stays within buflen.
    std::memset(names, '#', sizeof names);
    std::vector<int> all = ranges({1, 5, 1});
    int buflen = 30;
    VEXIS_OK(Getels(&fd, "ITEMS", "Name", all.data(), dim_order, &buflen, names));
    EXPECT_EQ(std::string(names, 31), std::string(30, ' ') + "#");
    // Rewriting inside the range in use does not move the highest index.
    VEXIS_OK(put("ITEMS", "Pair", {2, 2, 1}, first));
    EXPECT_EQ(highest("ITEMS"), 5);
    VEXIS_OK(Clsvex(&fd));
    // A new handle shows that the highest index is kept in the file.
    opened again(path, 'r');
    VEXIS_OK(again.rc);
    int kept = 0;
    VEXIS_OK(Inqmxi(&again.fd, "ITEMS", &kept));
    EXPECT_EQ(kept, 5);
}

TEST_F(layout_test, a_fixed_group_reports_its_declared_size) {
    // Neither dimension is 0, so the group is fixed and reports its last dimension, 7, although no
    // cell has been written.
    const int three[] = {3, 7};
    VEXIS_OK(Vexdefgrp(&fd, "FIXED", "OUTP_CELL", 2, three));
    VEXIS_OK(Vexcredat(&fd, "FIXED"));
    EXPECT_EQ(highest("FIXED"), 7);
}

TEST_F(layout_test, empty_ranges_read_and_write_nothing_and_succeed) {
    const int pairs[] = {1, 2};
    VEXIS_OK(put("ITEMS", "Pair", {1, 1, 1}, pairs));
    struct empty_case {
        const char* group;
        std::vector<int> triples;
    };
    // A range is empty when its last index lies below its first, as in 7 to 3. In two dimensions
    // one empty range, of the steps or of the rows, empties the whole selection.
    const empty_case cases[] = {
        {"ITEMS", {1, 0, 1}},
        {"ITEMS", {7, 3, 2}},
        {"OUTP_A", {1, 4, 1, 1, 0, 1}},
        {"OUTP_A", {3, 2, 1, 1, 5, 1}},
    };
    for (const empty_case& c : cases) {
        SCOPED_TRACE(c.group + std::to_string(c.triples[0]) + ".." + std::to_string(c.triples[1]));
        const char* element = std::string(c.group) == "ITEMS" ? "Pair" : "Value";
        int untouched = 12345;
        std::vector<int> all = ranges(c.triples);
        // Nothing is transferred, so a buffer length of 0 is enough for the read and a null
        // pointer for the write.
        int buflen = 0;
        EXPECT_EQ(Getelt(&fd, c.group, element, all.data(), dim_order, &buflen, &untouched), 0)
            << last_error();
        EXPECT_EQ(untouched, 12345);
        EXPECT_EQ(Putelt(&fd, c.group, element, all.data(), dim_order, nullptr), 0) << last_error();
    }
    // The writes to 7..3 and to rows 3..2 with steps 1..5 must not raise the highest index: ITEMS
    // keeps the 1 of the first write and OUTP_A stays empty.
    EXPECT_EQ(highest("ITEMS"), 1);
    EXPECT_EQ(highest("OUTP_A"), 0);
}

TEST_F(layout_test, writes_reach_other_readers_only_at_a_flush) {
    const int pairs[] = {5, 6};
    // Puts the definitions into the file first, so that the reader below finds ITEMS and only the
    // data is still held back.
    VEXIS_OK(Flsdef(&fd));
    VEXIS_OK(put("ITEMS", "Pair", {1, 1, 1}, pairs));
    {
        opened reader(path, 'r');
        VEXIS_OK(reader.rc);
        int index = -1;
        VEXIS_OK(Inqmxi(&reader.fd, "ITEMS", &index));
        EXPECT_EQ(index, 0) << "an unflushed write is visible";
    }
    VEXIS_OK(Flsdat(&fd));
    opened reader(path, 'r');
    VEXIS_OK(reader.rc);
    int index = -1;
    VEXIS_OK(Inqmxi(&reader.fd, "ITEMS", &index));
    EXPECT_EQ(index, 1);
    int values[2] = {};
    std::vector<int> all = ranges({1, 1, 1});
    int buflen = sizeof values;
    VEXIS_OK(Getelt(&reader.fd, "ITEMS", "Pair", all.data(), dim_order, &buflen, values));
    EXPECT_EQ(values[1], 6);
}

TEST_F(layout_test, the_test_hook_fails_the_chosen_write_once) {
    const int pairs[] = {1, 2};
    const int value = 4;
    // The count runs on across calls, so only its difference from this value is used.
    int before = Vextest_write_count();
    // The argument is the number of writes let through before one fails: 1 passes the next put and
    // fails the attribute after it, 0 fails the very next write.
    Vextest_fail_write_after(1);
    EXPECT_EQ(put("ITEMS", "Pair", {1, 1, 1}, pairs), 0) << last_error();
    EXPECT_NE(Putiat(&fd, "ITEMS", "Count", &value), 0);
    EXPECT_NE(last_error().find("injected"), std::string::npos) << last_error();
    // The same call succeeds without resetting the hook, because the hook is spent after one
    // failure.
    EXPECT_EQ(Putiat(&fd, "ITEMS", "Count", &value), 0) << last_error();
    // The put, the failed attribute write and its retry make 3, so a write that fails is counted
    // too.
    EXPECT_EQ(Vextest_write_count(), before + 3);
    Vextest_fail_write_after(0);
    EXPECT_NE(put("ITEMS", "Pair", {2, 2, 1}, pairs), 0);
    EXPECT_EQ(highest("ITEMS"), 1) << "the failed write changed the file";
    Vextest_fail_write_after(0);
    // A negative value cancels the failure armed just before, and the next put goes through.
    Vextest_fail_write_after(-1);
    EXPECT_EQ(put("ITEMS", "Pair", {2, 2, 1}, pairs), 0) << last_error();
}

} // namespace
} // namespace vexis_test
