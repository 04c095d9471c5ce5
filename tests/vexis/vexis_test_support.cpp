/*
 * Supports the library tests with scratch directories, scoped file handles and a ready-made file
 * holding one group. A fixture creates its directory in SetUp and removes it in TearDown, so files
 * made through it last for one test. The helpers report library failures through last_error, which
 * turns the library's own text into a string.
 */
#include "vexis_test_support.h"

#include <unistd.h>

namespace vexis_test {

std::string last_error() {
    char text[VEXIS_ERROR_LEN] = {};
    const int zero = 0;
    return Vexerr(&zero, text) == 0 ? std::string(text) : "(no error text)";
}

std::vector<int> ranges(std::vector<int> triples) {
    triples.resize(3 * VEXIS_MAX_DIMS, 1);
    return triples;
}

void scratch_test::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Names of parameterized tests contain '/', which would split the path, so other characters
    // become '_'.
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    // The process id keeps test binaries running in parallel apart.
    directory_ = std::filesystem::temp_directory_path() /
                 ("vexis_test_" + std::to_string(getpid()) + "_" + name);
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
}

void scratch_test::TearDown() {
    std::filesystem::remove_all(directory_);
}

opened::opened(const std::string& path, char access) {
    const char letter[2] = {access, '\0'};
    rc = Crevex(&fd, path.c_str(), path.c_str(), " ", letter);
    // A zero fd tells the destructor that there is nothing to close; rc keeps the error code.
    if (rc != 0) {
        fd = 0;
    }
}

opened::~opened() {
    if (fd != 0) {
        Clsvex(&fd);
    }
}

} // namespace vexis_test

namespace vexis_test {

std::size_t element_shape::values_per_cell() const {
    // Starting at 1 gives a scalar one value; dimensions {2, 3} give 6.
    std::size_t count = 1;
    for (int size : element_dims) {
        count *= size;
    }
    return count;
}

void create_one_group_file(const std::string& path, const element_shape& shape, int& fd) {
    // VEXIS_OK returns from this function at the first failure, so later steps never run on a
    // half-defined file.
    VEXIS_OK(Vexcreate(&fd, path.c_str()));
    VEXIS_OK(Vexdefelm(&fd, "E", shape.type, shape.width,
                       static_cast<int>(shape.element_dims.size()), shape.element_dims.data()));
    const char* members[] = {"E"};
    VEXIS_OK(Vexdefcel(&fd, "C", 1, members));
    VEXIS_OK(Vexdefgrp(&fd, "G", "C", static_cast<int>(shape.group_dims.size()),
                       shape.group_dims.data()));
    VEXIS_OK(Vexcredat(&fd, "G"));
}

} // namespace vexis_test
