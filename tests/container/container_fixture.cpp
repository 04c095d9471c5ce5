/*
 * Builds a fresh sample container for each test, in a directory of its own, by calling the
 * authoring library directly. The library needs the definitions from the inside out: elements,
 * then the cells that list them, then the groups made of those cells, then the data of each group,
 * and only then values and attributes. The file is closed at the end of the setup, so that a test
 * opens a finished file by its path.
 */
#include "container_fixture.h"

#include <unistd.h>

namespace {

// A failure ends only this helper, and SetUp goes on to its next call; the fatal failure recorded
// here then keeps the test body from running.
void check(int code, const char* what) {
    if (code != 0) {
        char text[VEXIS_ERROR_LEN] = {};
        const int zero = 0;
        Vexerr(&zero, text);
        FAIL() << what << ": " << text;
    }
}

void put(int fd, const char* group, const char* element, std::vector<int> ranges,
         const void* values) {
    // Each dimension takes a first, last and step, and the library reads five such triples. {1, 4,
    // 1} is followed by twelve ones, so the unused dimensions select index 1.
    ranges.resize(15, 1);
    const int order[5] = {1, 2, 3, 4, 5};
    check(Putelt(&fd, group, element, ranges.data(), order, values), element);
}

} // namespace

void container_file_test::SetUp() {
    // The process id and test name keep tests that run at the same time apart; a directory left by
    // an earlier run under the same name is cleared first.
    directory = std::filesystem::temp_directory_path() /
                ("flumo_container_test_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    path = (directory / "sample.hyi").string();

    int fd = 0;
    check(Vexcreate(&fd, path.c_str()), "Vexcreate");
    const int two[1] = {2};
    check(Vexdefelm(&fd, "Key", VEXIS_INTEGER, 0, 0, nullptr), "Key");
    check(Vexdefelm(&fd, "Pair", VEXIS_INTEGER, 0, 1, two), "Pair");
    check(Vexdefelm(&fd, "Pos", VEXIS_REAL, 0, 1, two), "Pos");
    check(Vexdefelm(&fd, "Name", VEXIS_CHAR, 8, 0, nullptr), "Name");
    check(Vexdefelm(&fd, "Tags", VEXIS_CHAR, 4, 1, two), "Tags");
    check(Vexdefelm(&fd, "Value", VEXIS_REAL, 0, 0, nullptr), "Value");
    const char* item_elements[] = {"Key", "Pair", "Pos", "Name", "Tags"};
    check(Vexdefcel(&fd, "ITEM_CELL", 5, item_elements), "ITEM_CELL");
    const char* grid_elements[] = {"Value"};
    check(Vexdefcel(&fd, "GRID_CELL", 1, grid_elements), "GRID_CELL");
    const int variable[1] = {0};
    check(Vexdefgrp(&fd, "ITEMS", "ITEM_CELL", 1, variable), "ITEMS");
    // Three fixed rows, and a second dimension left variable by the 0, so that a test can write
    // further columns.
    const int grid_dims[2] = {3, 0};
    check(Vexdefgrp(&fd, "GRID", "GRID_CELL", 2, grid_dims), "GRID");
    check(Vexcredat(&fd, "ITEMS"), "ITEMS data");
    check(Vexcredat(&fd, "GRID"), "GRID data");

    const int keys[] = {10, 20, 30, 40};
    put(fd, "ITEMS", "Key", {1, 4, 1}, keys);
    const int pairs[] = {1, 2, 3, 4, 5, 6, 7, 8};
    put(fd, "ITEMS", "Pair", {1, 4, 1}, pairs);
    const float positions[] = {0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f};
    put(fd, "ITEMS", "Pos", {1, 4, 1}, positions);
    // Each literal is one field of exactly 8 bytes, since the library gets no separators. The NUL
    // after AB gives the trimming tests a field with mixed padding.
    const char names[] = "AB\0     "
                         "  lead  "
                         "        "
                         "PIPE    ";
    put(fd, "ITEMS", "Name", {1, 4, 1}, names);
    const char tags[] = "a   b   c   d   e   f   g   h   ";
    put(fd, "ITEMS", "Tags", {1, 4, 1}, tags);
    int count = 4;
    check(Putiat(&fd, "ITEMS", "Count", &count), "Count");
    int alpha = 7;
    check(Putiat(&fd, "ITEMS", "Alpha", &alpha), "Alpha");

    std::vector<float> grid;
    for (int row = 1; row <= 3; ++row) {
        for (int column = 1; column <= 2; ++column) {
            grid.push_back(static_cast<float>(10 * row + column));
        }
    }
    put(fd, "GRID", "Value", {1, 3, 1, 1, 2, 1}, grid.data());
    check(Clsvex(&fd), "Clsvex");
}

void container_file_test::TearDown() { std::filesystem::remove_all(directory); }
