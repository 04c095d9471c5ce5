// The model's runs of steady.exe and unsteady.exe: the arguments the
// programs receive, the case files around a run, and the preconditions and
// order of the unsteady run.
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "computation/program_runner.h"
#include "container/vexis_file.h"
#include "runs_fixture.h"
#include "tests/model/model_test_access.h"
#include "tests/support/thrown_text.h"

namespace fs = std::filesystem;

namespace {

constexpr int transient_mode_bit = 2;

std::string output_of(const std::string& case_path) {
    return case_path.substr(0, case_path.size() - 3) + "hyo";
}

std::string control_of(const std::string& case_path) {
    return case_path.substr(0, case_path.size() - 3) + "standin";
}

int read_case_int(const std::string& case_path, const std::string& group,
                  const std::string& element) {
    vexis_file file(case_path);
    file.open('r');
    std::vector<int> value(1);
    file.get_int_element(group, element, 1, 1, 1, value);
    file.close();
    return value[0];
}

void write_case_int(const std::string& case_path, const std::string& group,
                    const std::string& element, int value) {
    vexis_file file(case_path);
    file.open('u');
    file.write_int_elements(group, element, 1, 1, 1, {value});
    file.close();
}

// The program names of the logged runs, in order.
std::vector<std::string> programs_run(const std::vector<std::vector<std::string>>& runs) {
    std::vector<std::string> names;
    for (const auto& arguments : runs) {
        names.push_back(arguments.empty() ? "" : fs::path(arguments.front()).filename().string());
    }
    return names;
}

} // namespace

class program_runs_test : public runs_fixture {
  protected:
    // A copy of the template, in transient mode when asked, with the output
    // and steady status a steady run leaves when asked, then the given
    // steady status.
    std::string prepared_case(const std::string& file_name, bool transient, bool with_output,
                              std::optional<int> status) {
        const std::string path = copy_of_template(file_name);
        if (transient) {
            const int mask = read_case_int(path, "CASE_INFORMATION", "View_mask");
            write_case_int(path, "CASE_INFORMATION", "View_mask", mask | (1 << transient_mode_bit));
        }
        if (with_output) {
            program_runner::run_executable(
                bin_directory() + "steady.exe",
                {path, output_of(path), bin_directory(), bin_directory(), "case"});
        }
        if (status) {
            write_case_int(path, "STATUS", "Status_unsteady", *status);
        }
        return path;
    }
};

// ----- Arguments -----------------------------------------------------------

struct argument_case {
    const char* label;
    std::string bin_name;
    std::string case_directory; // empty: the case path has no directory
    std::string case_file;
    std::string case_name;
};

class run_arguments_test : public program_runs_test,
                           public ::testing::WithParamInterface<argument_case> {};

TEST_P(run_arguments_test, steady_program_gets_five_arguments_as_they_are) {
    const argument_case& row = GetParam();
    const std::string bin = bin_copy(row.bin_name);
    std::string case_path;
    const fs::path old_directory = fs::current_path();
    if (row.case_directory.empty()) {
        fs::current_path(directory);
        case_path = row.case_file;
    } else {
        fs::create_directories(directory / row.case_directory);
        case_path = (directory / row.case_directory / row.case_file).string();
    }
    fs::copy_file(bin_directory() + "untitled.hyi", case_path);
    write_file(control_of(case_path), "steady log\nsteady exit 3\n");

    std::string text;
    {
        flumo_model model(case_path, bin);
        text = thrown_text<std::runtime_error>([&] { model.run_steady(); });
        // A failed run leaves the case open again; the program wrote no output.
        flumo_model_test_access access(model);
        EXPECT_TRUE(access.input_file().is_open());
        EXPECT_FALSE(access.output_file().is_open());
    }
    const auto runs = logged_runs(control_of(case_path) + ".log");
    fs::current_path(old_directory);

    EXPECT_EQ(text, "Process exit code: 3\n ");
    const std::vector<std::string> expected = {
        bin + "steady.exe", case_path, output_of(case_path), bin, bin, row.case_name};
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], expected);
    // Composed as before, the command text stays within its limits.
    EXPECT_LT(
        program_runner::command_text(bin + "steady.exe", {expected.begin() + 1, expected.end()})
            .size(),
        32768u);
}

INSTANTIATE_TEST_SUITE_P(
    arguments, run_arguments_test,
    ::testing::Values(
        argument_case{"spaces", "bin with spaces", "my cases", "my case.hyi", "my case"},
        argument_case{"quotes", "bin \"quoted\" 'one'", "ca\"ses", "x\"y'.hyi", "x\"y'"},
        argument_case{"leading_dash", "-bin", "-cases", "-x.hyi", "-x"},
        argument_case{"no_directory", "bin", "", "x.hyi", "x"},
        argument_case{"non_ascii", "b\xC3\xAFn \xC3\xBC", "c\xC3\xA4ses",
                      "\xC3\xB1"
                      "ame.hyi",
                      "\xC3\xB1"
                      "ame"}),
    [](const ::testing::TestParamInfo<argument_case>& info) { return info.param.label; });

// ----- Failures of the steady run -----------------------------------------------

TEST_F(program_runs_test, failed_start_leaves_the_case_open_and_its_results_in_place) {
    const std::string bin = bin_copy("bin");
    fs::remove(bin + "steady.exe");
    const std::string path = prepared_case("x.hyi", false, true, std::nullopt);
    flumo_model model(path, bin);
    const std::string text = thrown_text<std::runtime_error>([&] { model.run_steady(); });
    EXPECT_EQ(text, "CreateProcess failed: 2 = No such file or directory\npath=\"" + bin +
                        "steady.exe\"");
    flumo_model_test_access access(model);
    EXPECT_TRUE(access.input_file().is_open());
    EXPECT_TRUE(access.output_file().is_open());
    EXPECT_TRUE(exists(output_of(path)));
}

// ----- Unsteady runs ---------------------------------------------------------------

struct unsteady_case {
    const char* label;
    bool transient;
    bool with_output;          // an output file from an earlier steady run
    std::optional<int> status; // the steady status before the run
    std::string control;       // the control file's directives besides logging
    std::vector<std::string> expected_programs;
    std::string expected_text;
};

class unsteady_run_test : public program_runs_test,
                          public ::testing::WithParamInterface<unsteady_case> {};

TEST_P(unsteady_run_test, runs_what_the_case_needs_and_raises_the_right_text) {
    const unsteady_case& row = GetParam();
    const std::string path = prepared_case("u.hyi", row.transient, row.with_output, row.status);
    write_file(control_of(path), "both log\n" + row.control);
    const std::string case_bytes = file_text(path);

    flumo_model model(path, bin_directory());
    const std::string text = thrown_text<std::runtime_error>([&] { model.run_unsteady(); });

    EXPECT_EQ(text, row.expected_text);
    const std::string log = control_of(path) + ".log";
    EXPECT_EQ(
        programs_run(exists(log) ? logged_runs(log) : std::vector<std::vector<std::string>>{}),
        row.expected_programs);
    EXPECT_TRUE(flumo_model_test_access(model).input_file().is_open());
    if (!row.transient) {
        EXPECT_EQ(file_text(path), case_bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    unsteady, unsteady_run_test,
    ::testing::Values(
        unsteady_case{
            "not_transient", false, true, 1, "", {}, "Model is not set to transient mode"},
        unsteady_case{"steady_result_at_hand",
                      true,
                      true,
                      1,
                      "unsteady exit 3\n",
                      {"unsteady.exe"},
                      "Process exit code: 3\n "}),
    [](const ::testing::TestParamInfo<unsteady_case>& info) { return info.param.label; });
