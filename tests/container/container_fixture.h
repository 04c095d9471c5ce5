// A small container file made with the authoring interface, for the tests of
// vexis_file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vexis/vexis_authoring.h"

// Layout of the sample file:
//   group ITEMS (cell ITEM_CELL, variable size), 4 cells:
//     Key  (int)            10, 20, 30, 40
//     Pair (2 ints)         (1,2) (3,4) (5,6) (7,8)
//     Pos  (2 floats)       (0.5,1.5) (2.5,3.5) (4.5,5.5) (6.5,7.5)
//     Name (string, 8)      "AB", "  lead", "", "PIPE"
//     Tags (2 strings, 4)   ("a","b") ("c","d") ("e","f") ("g","h")
//   attributes Count = 4, Alpha = 7
//   group GRID (cell GRID_CELL, 3 x variable), Value (float) = 10*row + col
class container_file_test : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path directory;
    std::string path;
};
