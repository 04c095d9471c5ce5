// Helpers of the variant database tests: databases built from the sample's
// fixture text, and running a case in a child process. The database is
// process-wide and keeps its first load, so this test program never loads one
// itself: every case loads its database in a fresh child.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "../definitions/exception_outcome.h"
#include "definitions/flumo_definitions.h"

// The sample bin directory, with its trailing '/'.
std::string sample_bin_dir();

// The fixture text of the sample database.
nlohmann::json sample_definition_text();
// A fresh bin directory holding the database built from the text.
std::string build_bin_dir(const nlohmann::json& text);

// Editing a fixture text. Cells count from 1; a multi-valued element takes a
// flat array.
nlohmann::json& group_of(nlohmann::json& text, const std::string& group);
void set_value(nlohmann::json& text, const std::string& group, const std::string& element, int cell,
               const nlohmann::json& value);
void set_attribute(nlohmann::json& text, const std::string& group, const std::string& attribute,
                   int value);
void remove_group(nlohmann::json& text, const std::string& group);
// Copies every group whose name begins with from + "_" under the prefix to.
void copy_groups(nlohmann::json& text, const std::string& from, const std::string& to);

// Runs the action in a child process and returns the text it returned, or
// "exception: " + what() of what it threw.
std::string run_in_child(const std::function<std::string()>& action);
