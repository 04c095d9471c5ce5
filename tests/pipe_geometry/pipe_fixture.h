// Shared fixture of the pipe geometry tests: the sample definition database
// and a pipe between two hydraulic nodes, with helpers to set up and read
// its profile.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "items/flumo_component.h"
#include "items/flumo_node.h"

using profile_columns = std::map<std::string, std::vector<float>>;

// The nine float columns of a pipe's profile table.
const std::vector<std::string>& profile_column_names();

class pipe_test : public ::testing::Test {
  protected:
    static void SetUpTestSuite();

    pipe_test();

    // Selects a geometry input mode (a text of its list) without computing.
    void select_mode(const std::string& mode);
    // Writes the given profile columns (which marks the table modified).
    void set_columns(const profile_columns& columns);
    void set_elevations(float first, float second);
    flumo_table& profile();
    std::string mode();
    // Every profile column must hold what is expected, the columns not named
    // there what is given, and every other column nothing.
    void expect_columns(const profile_columns& given, const profile_columns& expected);

    flumo_component pipe{1, "PIPE", "PIPE1", "Pipe", "P1", physical, "PIPE", "Pipe"};
    flumo_node first_node{20, "NODE", "HNODE", "Node", "N20", "Hydraulic node"};
    flumo_node second_node{21, "NODE", "HNODE", "Node", "N21", "Hydraulic node"};
};
