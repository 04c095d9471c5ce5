// Shared helpers of the component tests: the sample definition database,
// loaded once for the test process, and the check of every getter of a
// component.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "items/flumo_component.h"
#include "tests/support/thrown_text.h"

// Loads the sample bin directory's definition database (once per process).
void load_sample_definitions();

// Fixture of every test that builds items from the sample database.
class sample_definitions_test : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { load_sample_definitions(); }
};

// What every getter of a component reports.
struct expected_component {
    int key;
    std::string key_text;
    std::string name;
    std::string class_name;
    std::string class_sort_key;
    std::string name_prefix;
    flumo_type kind;
    std::string physcomp_type;
    std::string type_name;
    std::string default_mask;
    std::string convert2component;
    int num_common_specs;
    int num_oper_specs;
    int num_hcs;
    int connect_points;
    bool controlable;
    std::string ctrl_input_type;
    int num_input_channels;
    int num_output_channels;
    std::vector<std::string> core_quants; // points 1 to 4
    std::vector<std::string> present_properties;
    std::vector<std::string> absent_properties;
};

// Checks every getter of a component that has no case data yet.
void expect_component(const flumo_component& component, const expected_component& want);
