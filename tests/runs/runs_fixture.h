// Cases for the tests of new cases and computation runs. Every test process
// has a bin directory of its own, a copy of the sample bin directory, so a
// test may take the template away or change it without disturbing another
// process; the process-wide definition database is loaded from it by the
// first model. Each test has a scratch directory for its cases.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/flumo_model.h"

class runs_fixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The process's own bin directory, with its trailing '/'.
    static std::string bin_directory();
    // A copy of the bin directory's template case in the scratch directory.
    std::string copy_of_template(const std::string& file_name) const;
    std::string scratch(const std::string& file_name) const;

    static std::string file_text(const std::string& path);
    static void write_file(const std::string& path, const std::string& text);
    static bool exists(const std::string& path) { return std::filesystem::exists(path); }
    // The argument vectors a stand-in program logged, one per run.
    static std::vector<std::vector<std::string>> logged_runs(const std::string& log_path);
    // A directory of the scratch directory holding the bin directory's
    // definition database and programs, with its trailing '/'.
    std::string bin_copy(const std::string& name) const;

    std::filesystem::path directory;
};
