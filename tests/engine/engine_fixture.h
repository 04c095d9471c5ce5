// Fixture cases for the engine tests: the template case with a few
// components, built into a case file in a directory of the test's own and
// opened as a model; the engine library's log and forced results; a fresh
// process-wide engine per test.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "computation/flumo_engine.h"
#include "model/flumo_model.h"
#include "tests/support/scratch_directory.h"

// A component of a fixture case: physical unless control is set; a type key
// of "Free" leaves the cell free.
struct engine_case_component {
    int key;
    std::string type_key;
    std::string name;
    int element_count = 0;
    bool control = false;
};

// Components of the standard case, in cell order: handles GENERAL 0,
// "Pipe P1" 1 (4 elements), "Valve V1" 2, "Sensor S1" 3; the second cell is
// free.
std::vector<engine_case_component> standard_components();

class engine_fixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the case file under the given name (a path relative to the
    // test's directory) and opens it as a model.
    std::unique_ptr<flumo_model>
    open_case(const std::vector<engine_case_component>& components = standard_components(),
              const std::string& file_name = "net.hyi");
    // Writes the case file; gives its path.
    std::string write_case(const std::vector<engine_case_component>& components,
                           const std::string& file_name);
    // Binds the engine to the model: saves it and loads the case.
    void bind(flumo_engine& engine, flumo_model& model);

    // The library's call log since the last reset or clear, one line each.
    static std::vector<std::string> call_log();
    // Empties the call log.
    static void clear_log();
    static void force(const std::string& entry_point, int result);

    static std::string sample_bin() { return FLUMO_SAMPLE_BIN; }
    flumo_engine& engine() { return *flumo_engine::get_instance(); }

    std::unique_ptr<scratch_directory> directory;
};
