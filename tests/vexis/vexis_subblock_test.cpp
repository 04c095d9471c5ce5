// Reads and writes of sub-blocks of a two-dimensional group that start and
// end inside the library's storage blocks, cross their borders, step over
// indexes and reach past what was stored, checked against a plain in-memory
// model of the group.
#include "vexis_authoring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Large enough in both dimensions to span several storage blocks.
constexpr int kRows = 2000;
constexpr int kWrittenSteps = 40;
const int kOrder[VEXIS_MAX_DIMS] = {1, 2, 3, 4, 5};

std::string last_error() {
    const int zero = 0;
    char text[VEXIS_ERROR_LEN] = {};
    Vexerr(&zero, text);
    return text;
}

struct block {
    int row_start, row_end, row_step;
    int step_start, step_end, step_step;

    int rows() const { return row_end < row_start ? 0 : (row_end - row_start) / row_step + 1; }
    int steps() const {
        return step_end < step_start ? 0 : (step_end - step_start) / step_step + 1;
    }
    std::vector<int> ranges() const {
        std::vector<int> r(3 * VEXIS_MAX_DIMS, 1);
        const int triples[6] = {row_start, row_end, row_step, step_start, step_end, step_step};
        std::copy(triples, triples + 6, r.begin());
        return r;
    }
    std::string text() const {
        return "rows " + std::to_string(row_start) + ".." + std::to_string(row_end) + " by " +
               std::to_string(row_step) + ", steps " + std::to_string(step_start) + ".." +
               std::to_string(step_end) + " by " + std::to_string(step_step);
    }
    template <class Visit> void each(Visit visit) const {
        for (int j = 0; j < rows(); ++j) {
            for (int i = 0; i < steps(); ++i) {
                visit(row_start + j * row_step, step_start + i * step_step, j * steps() + i);
            }
        }
    }
};

float value_at(int row, int step, float base) {
    return base + row * 1000.0f + step;
}

// The group OUTP_V (rows x time steps, a variable last dimension, scalar
// float Value) beside a model of what it must hold: cells never written are
// 0.0.
class SubblockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() / ("vexis-subblock-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        const std::string path = (dir_ / "output.hyo").string();
        ASSERT_EQ(Vexcreate(&fd_, path.c_str()), 0) << last_error();
        ASSERT_EQ(Vexdefelm(&fd_, "Value", VEXIS_REAL, 0, 0, nullptr), 0) << last_error();
        const char* cell[] = {"Value"};
        ASSERT_EQ(Vexdefcel(&fd_, "OUTP_CELL", 1, cell), 0) << last_error();
        const int dims[] = {kRows, 0};
        ASSERT_EQ(Vexdefgrp(&fd_, "OUTP_V", "OUTP_CELL", 2, dims), 0) << last_error();
        ASSERT_EQ(Vexcredat(&fd_, "OUTP_V"), 0) << last_error();
        model_.assign(kRows + 1, std::vector<float>(kWrittenSteps + 20, 0.0f));
        put({1, kRows, 1, 1, kWrittenSteps, 1}, 0.0f);
    }
    void TearDown() override {
        Clsvex(&fd_);
        std::filesystem::remove_all(dir_);
    }

    void put(const block& b, float base) {
        std::vector<float> values(static_cast<std::size_t>(b.rows()) * b.steps());
        b.each([&](int row, int step, int at) {
            values[at] = value_at(row, step, base);
            model_[row][step] = values[at];
        });
        const std::vector<int> r = b.ranges();
        ASSERT_EQ(Putelt(&fd_, "OUTP_V", "Value", r.data(), kOrder, values.data()), 0)
            << last_error();
    }

    void expect_block(const block& b) {
        std::vector<float> got(static_cast<std::size_t>(b.rows()) * b.steps(), -1.0f);
        int length = static_cast<int>(got.size() * sizeof(float));
        const std::vector<int> r = b.ranges();
        ASSERT_EQ(Getelt(&fd_, "OUTP_V", "Value", r.data(), kOrder, &length, got.data()), 0)
            << last_error();
        int wrong = 0;
        b.each([&](int row, int step, int at) {
            if (got[at] != model_[row][step] && ++wrong <= 3) {
                ADD_FAILURE() << "row " << row << ", step " << step << ": read " << got[at]
                              << ", expected " << model_[row][step];
            }
        });
        EXPECT_EQ(wrong, 0);
    }

    int fd_ = 0;
    std::filesystem::path dir_;
    std::vector<std::vector<float>> model_; // [row][step], 1-based
};

// Selections that begin and end away from block borders, cross them in
// either dimension, step over indexes, and reach past the stored steps.
const block kSelections[] = {
    {1, kRows, 1, 1, kWrittenSteps, 1},  // everything stored
    {5, 10, 1, 3, 7, 1},                 // inside one block, not at its start
    {950, 1930, 1, 14, 18, 1},           // across row and step borders
    {999, 1001, 1, 1, kWrittenSteps, 1}, // a few rows, every step
    {7, 1999, 37, 2, 40, 3},             // stepping in both dimensions
    {1990, 2000, 1, 35, 50, 1},          // past the highest stored step
    {1, kRows, 1, 45, 50, 1},            // only steps never written
    {300, 299, 1, 1, 5, 1},              // an empty row range
};

TEST_F(SubblockTest, ReadsOfSubblocksMatchTheModel) {
    for (const block& b : kSelections) {
        SCOPED_TRACE(b.text());
        expect_block(b);
    }
}

// Sub-block writes, some of them appending steps to only part of the rows,
// followed by every read of the table: a write must change its cells and
// nothing else.
TEST_F(SubblockTest, SubblockWritesChangeOnlyTheirCells) {
    const block writes[] = {
        {5, 10, 1, 3, 7, 1},
        {950, 1930, 7, 14, 18, 2},
        {100, 200, 1, 41, 45, 1}, // appends steps to some rows only
        {1990, 2000, 1, 46, 48, 1},
    };
    float base = 0.5f;
    for (const block& w : writes) {
        put(w, base);
        base += 0.25f;
    }
    for (const block& b : kSelections) {
        SCOPED_TRACE(b.text());
        expect_block(b);
    }
    expect_block({90, 210, 1, 38, 47, 1});
}

} // namespace
