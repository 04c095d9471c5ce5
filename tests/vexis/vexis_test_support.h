// Shared helpers of the container-file library tests: a scratch directory
// per test, the library's failure text, and index ranges.
#ifndef VEXIS_TEST_SUPPORT_H
#define VEXIS_TEST_SUPPORT_H

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "vexis_authoring.h"

namespace vexis_test {

inline const int dim_order[VEXIS_MAX_DIMS] = {1, 2, 3, 4, 5};

std::string last_error();

// Five index triples: the given ones, then (1, 1, 1).
std::vector<int> ranges(std::vector<int> triples);

// Asserts success of a library call, showing the library's text if not.
#define VEXIS_OK(call) ASSERT_EQ((call), 0) << #call << ": " << ::vexis_test::last_error()

// A test with a scratch directory of its own.
class scratch_test : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::string file(const std::string& name) const { return (directory_ / name).string(); }

  private:
    std::filesystem::path directory_;
};

// Opens a file and closes it at the end of the scope (unless already
// closed); open failures leave fd at 0.
struct opened {
    opened(const std::string& path, char access);
    ~opened();
    int fd = 0;
    int rc = 0;
};

} // namespace vexis_test

#endif

namespace vexis_test {

// One element "E" of the given type, string width and value dimensions in
// cell "C" of group "G" with the given dimensions, data created. The file
// stays open for update in fd.
struct element_shape {
    char type;
    int width; // bytes of one value
    std::vector<int> element_dims;
    std::vector<int> group_dims;

    std::size_t values_per_cell() const;
    std::size_t cell_bytes() const { return values_per_cell() * width; }
    char blank() const { return type == VEXIS_CHAR ? ' ' : '\0'; }
};
void create_one_group_file(const std::string& path, const element_shape& shape, int& fd);

} // namespace vexis_test
