// Variants of the sample definition database, built into a bin directory of
// their own, and a runner that loads one in a fresh child process.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

// The sample database's fixture text.
nlohmann::json sample_definitions_text();

// The group of the fixture text with this name; fails the test when absent.
nlohmann::json& group_named(nlohmann::json& text, const std::string& name);

// Builds the text into "flumodef.dat" of a new directory under the test's
// temporary directory and returns that directory, with a trailing '/'.
std::string build_bin_directory(const nlohmann::json& text, const std::string& name);

// Runs the call in a child process (which has loaded no database yet) and
// gives what it returned, or "exception: " and the text of what it threw.
std::string run_in_child(const std::function<std::string()>& call);
