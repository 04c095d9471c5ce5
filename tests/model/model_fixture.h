// Case files for the model's tests: copies of the sample bin directory's
// template case in a directory of their own.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

class model_fixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The sample bin directory, with its trailing '/'.
    static std::string sample_bin() { return FLUMO_SAMPLE_BIN; }
    // A copy of the template case under the given file name.
    std::string copy_of_template(const std::string& file_name) const;
    // Builds a container file from fixture text.
    std::string build_container(const std::string& file_name, const std::string& json) const;
    // An output file beside a case: its time group, and empty index and
    // message groups.
    std::string output_file_for(const std::string& case_path, int time_steps) const;
    static void write_next_seq_nr(const std::string& case_path, int value);
    static void write_flumo_version(const std::string& case_path, const std::string& version);
    // The number of file descriptors the process has open.
    static int open_descriptor_count();

    std::filesystem::path directory;
};
