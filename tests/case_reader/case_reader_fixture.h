// Cases for the reader's tests: built from rows with the case builder in a
// directory of the test's own, and opened with the sample bin directory.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "model/flumo_model.h"
#include "tests/model/model_test_access.h"
#include "tests/support/case_builder.h"
#include "tests/support/scratch_directory.h"

class case_reader_test : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the case that `build` holds and opens it.
    flumo_model& open_case();
    // Writes the case that `build` holds; gives its path.
    std::string write_case();

    // The slot of a specification of a type, as its prototype has it.
    static int slot_of(const std::string& type_key, const std::string& description);
    // The slot of a column of a table specification of a type.
    static int column_slot_of(const std::string& type_key, const std::string& description,
                              const std::string& column);

    static std::string key(char letter, int number) {
        return case_fixture::case_builder::key_text(letter, number);
    }

    flumo_model_test_access access() { return flumo_model_test_access(*model); }

    case_fixture::case_builder build;
    std::unique_ptr<flumo_model> model;
    std::unique_ptr<scratch_directory> directory;
};
