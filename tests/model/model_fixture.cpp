/*
 * Gives each model test a private directory and fills it with case files. Cases are copies of the
 * sample template, which the static writers can then alter through vexis_file before a model opens
 * them. Output files are described as JSON text and turned into containers by an external fixture
 * tool. SetUp has to run before any of the file helpers, since they all write below the directory
 * it creates.
 */
#include "model_fixture.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

#include "container/vexis_file.h"

void model_fixture::SetUp() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "_" + test->name();
    // Names of parameterised tests contain '/', which would otherwise turn the directory name into
    // nested directories.
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    directory = std::filesystem::temp_directory_path() /
                ("flumo_model_" + std::to_string(getpid()) + "_" + name);
    // Process ids are reused, so a directory left behind by an earlier run may carry the same
    // name. Removing it first guarantees an empty start.
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
}

void model_fixture::TearDown() {
    // The overload with an error code does not throw for file system errors, so a failed clean-up
    // does not fail a test that has already passed.
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

std::string model_fixture::copy_of_template(const std::string& file_name) const {
    const auto path = directory / file_name;
    // Overwriting lets a test ask for the same name again and get an unaltered template back, as
    // the loops over cases do. A subdirectory in file_name must already exist, since copy_file
    // creates none.
    std::filesystem::copy_file(sample_bin() + "untitled.hyi", path,
                               std::filesystem::copy_options::overwrite_existing);
    return path.string();
}

std::string model_fixture::build_container(const std::string& file_name,
                                           const std::string& json) const {
    const auto text_path = directory / (file_name + ".json");
    // The stream is a temporary, so the text is complete on disk before the tool is started.
    std::ofstream(text_path) << json;
    const auto path = directory / file_name;
    // The single quotes keep a path with spaces together as one shell argument.
    const std::string command = std::string(FLUMO_FIXTURE_TOOL) + " build '" + text_path.string() +
                                "' '" + path.string() + "'";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("fixture tool failed: " + command);
    }
    return path.string();
}

std::string model_fixture::output_file_for(const std::string& case_path, int time_steps) const {
    // The time group, and index and message groups without cells: what a
    // computation leaves for a case without items.
    const std::string json = R"({
  "elements": [{"name": "Time", "type": "R"},
               {"name": "H_comp_key", "type": "C", "width": 8},
               {"name": "H_node_key", "type": "C", "width": 8},
               {"name": "C_comp_key", "type": "C", "width": 8},
               {"name": "Frst_chn_ndx", "type": "I"},
               {"name": "Frst_cos_ndx", "type": "I"},
               {"name": "Frst_cov_ndx", "type": "I"},
               {"name": "Message", "type": "C", "width": 256},
               {"name": "Message_class", "type": "C", "width": 1},
               {"name": "Message_comp_key", "type": "C", "width": 8}],
  "cells": [{"name": "TIME_CELL", "elements": ["Time"]},
            {"name": "H_COMP_CELL", "elements": ["H_comp_key"]},
            {"name": "H_NODE_CELL", "elements": ["H_node_key"]},
            {"name": "C_COMP_CELL",
             "elements": ["C_comp_key", "Frst_chn_ndx", "Frst_cos_ndx", "Frst_cov_ndx"]},
            {"name": "MESSAGE_CELL",
             "elements": ["Message", "Message_class", "Message_comp_key", "Time"]}],
  "groups": [{"name": "OUTPUT_TIME", "cell": "TIME_CELL", "dims": [0],
              "attributes": {"N_timesteps": )" +
                             std::to_string(time_steps) + R"(}},
             {"name": "H_COMP_INDEX", "cell": "H_COMP_CELL", "dims": [0],
              "data": {"H_comp_key": []}},
             {"name": "H_NODE_INDEX", "cell": "H_NODE_CELL", "dims": [0],
              "data": {"H_node_key": []}},
             {"name": "C_COMP_INDEX", "cell": "C_COMP_CELL", "dims": [0],
              "data": {"C_comp_key": []}},
             {"name": "STEADY_MESSAGE", "cell": "MESSAGE_CELL", "dims": [0],
              "data": {"Message": []}},
             {"name": "UNSTEADY_MESSAGE", "cell": "MESSAGE_CELL", "dims": [0],
              "data": {"Message": []}}]
})";
    // Only the stem of the case path is used: "case.hyi" gives "case.hyo". The file lands in the
    // test's directory, so it lies beside the case only when the case is directly in there too.
    const std::string name = std::filesystem::path(case_path).stem().string() + ".hyo";
    return build_container(name, json);
}

void model_fixture::write_next_seq_nr(const std::string& case_path, int value) {
    vexis_file file(case_path);
    file.open('u');
    // The value has to be written before a model is constructed on the file if the constructor is
    // to see it.
    file.write_int_elements("CASE_INFORMATION", "Next_seq_nr", 1, 1, 1, {value});
    file.close();
}

void model_fixture::write_flumo_version(const std::string& case_path, const std::string& version) {
    vexis_file file(case_path);
    file.open('u');
    file.write_string_elements("FLUMO", "Flumo_version", 1, 1, 1, 0, {version});
    file.close();
}

int model_fixture::open_descriptor_count() {
    int count = 0;
    // The iterator holds a descriptor of its own while it walks the directory, so the count
    // includes it. That cancels out when two counts are compared, which is how the result should
    // be used. The path exists on Linux.
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}
