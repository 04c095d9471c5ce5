// Fixture cases for the tests of the global variables, modes, units and table
// chains: the sample template case as fixture text, edited and built into a
// case file in a directory of the test's own, and opened as a model.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "case_globals_access.h"
#include "model/flumo_model.h"
#include "tests/model/model_fixture.h"

namespace case_text {
// The template case of the sample bin directory as fixture text.
nlohmann::json template_case();
// The data of one element of a group: an array over the group's cells.
nlohmann::json& data_of(nlohmann::json& text, const std::string& group, const std::string& element);
// Cell 1 of a case-wide element: its value, or the array of its values.
void set_cell_1(nlohmann::json& text, const std::string& group, const std::string& element,
                const nlohmann::json& value);
// Gives an element of the file another number of values per cell.
void set_value_count(nlohmann::json& text, const std::string& element, int count);
} // namespace case_text

class case_fixture : public model_fixture {
  protected:
    // Builds the case file and opens it as a model whose general items
    // (units, global variables, modes and options) have been read.
    std::string build_case(const nlohmann::json& text, const std::string& name = "case.hyi");
    std::unique_ptr<flumo_model> open_model(const std::string& path);
    std::unique_ptr<flumo_model> open_case(const nlohmann::json& text);
};
