// The model's runs of steady.exe and unsteady.exe: the arguments the
// programs receive, the case files around a run, and the preconditions and
// order of the unsteady run.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "computation/program_runner.h"
#include "container/vexis_file.h"
#include "runs_fixture.h"
#include "tests/model/model_test_access.h"
#include "tests/support/reopened_comparison.h"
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

// A program that dies or fails once it has begun its output file leaves that
// file empty. The run reports how the program ended, not the file; the case
// stays open, and its output counts as unreadable until a run writes one.
struct broken_output_case {
    const char* label;
    std::string control;
    std::string expected_text;
};

class broken_output_test : public program_runs_test,
                           public ::testing::WithParamInterface<broken_output_case> {};

TEST_P(broken_output_test, run_reports_how_the_program_ended) {
    const broken_output_case& row = GetParam();
    const std::string path = prepared_case("k.hyi", false, false, std::nullopt);
    write_file(control_of(path), row.control);
    flumo_model model(path, bin_directory());

    EXPECT_EQ(thrown_text<std::runtime_error>([&] { model.run_steady(); }), row.expected_text);
    EXPECT_TRUE(flumo_model_test_access(model).input_file().is_open());
    ASSERT_TRUE(exists(output_of(path)));
    const std::string refused = thrown_text<std::runtime_error>([&] { model.reload_output(); });
    EXPECT_NE(refused.find("Flumo output file " + output_of(path) + " could not be read ("),
              std::string::npos)
        << refused;

    fs::remove(control_of(path));
    model.run_steady();
    EXPECT_EQ(model.get_time_steps(), std::vector<float>{0.0f});
}

INSTANTIATE_TEST_SUITE_P(
    broken_output, broken_output_test,
    ::testing::Values(broken_output_case{"killed", "steady empty-output\nsteady signal 9\n",
                                         "Process exit code: 137\n "},
                      broken_output_case{"failed", "steady empty-output\nsteady exit 3\n",
                                         "Process exit code: 3\n "}),
    [](const ::testing::TestParamInfo<broken_output_case>& info) { return info.param.label; });

// ----- Unsteady runs ---------------------------------------------------------------

struct unsteady_case {
    const char* label;
    bool transient;
    bool with_output;          // an output file from an earlier steady run
    std::optional<int> status; // the steady status before the run
    std::string control;       // the control file's directives besides logging
    bool unsaved_change;       // a component added to the opened case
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
    if (row.unsaved_change) {
        model.add_component("Pipe", {0.0f, 0.0f}, "Added");
    }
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
    if (text.empty()) {
        // The unsteady output is read back: more than the steady time step.
        EXPECT_GT(model.get_time_steps().size(), 1u);
    }
    if (row.unsaved_change) {
        // Saved before the steady program ran.
        EXPECT_TRUE(flumo_model(path, bin_directory()).component_exists("Pipe Added"));
    }
    if (text.empty()) {
        // What the run bound is what the case and its output give when opened.
        EXPECT_TRUE(matches_reopened(model, bin_directory(), false));
    }
}

INSTANTIATE_TEST_SUITE_P(
    unsteady, unsteady_run_test,
    ::testing::Values(
        unsteady_case{
            "not_transient", false, true, 1, "", false, {}, "Model is not set to transient mode"},
        unsteady_case{"steady_result_at_hand",
                      true,
                      true,
                      1,
                      "unsteady exit 3\n",
                      false,
                      {"unsteady.exe"},
                      "Process exit code: 3\n "},
        unsteady_case{
            "steady_status_0", true, true, 0, "", false, {"steady.exe", "unsteady.exe"}, ""},
        // A save deletes the output: a steady result, if any, is older than the case.
        unsteady_case{
            "no_output_file", true, false, 1, "", false, {"steady.exe", "unsteady.exe"}, ""},
        unsteady_case{
            "unsaved_change", true, true, 1, "", true, {"steady.exe", "unsteady.exe"}, ""},
        unsteady_case{"steady_run_leaves_status_0",
                      true,
                      true,
                      0,
                      "steady status 0\n",
                      false,
                      {"steady.exe"},
                      "Steady error check steady message file"},
        unsteady_case{"steady_program_fails",
                      true,
                      true,
                      0,
                      "steady exit 4\n",
                      false,
                      {"steady.exe"},
                      "Process exit code: 4\n "}),
    [](const ::testing::TestParamInfo<unsteady_case>& info) { return info.param.label; });

// ----- What a steady run saves first -------------------------------------------

// The template holds no program version and a save records the steady
// program's, so the version in the case file tells whether the run saved.
struct steady_save_case {
    const char* label;
    void (*edit)(flumo_model& model);
    // Whether the reopened case shows the edit; null for a row that saves not.
    bool (*in_file)(flumo_model& reopened);
};

class steady_save_test : public program_runs_test,
                         public ::testing::WithParamInterface<steady_save_case> {};

TEST_P(steady_save_test, saves_a_case_whose_file_lacks_a_change_and_only_that) {
    const steady_save_case& row = GetParam();
    const std::string path = prepared_case("s.hyi", false, false, std::nullopt);
    write_file(control_of(path), "steady log\n");
    flumo_model model(path, bin_directory());
    ASSERT_EQ(model.get_flumo_version(), "");

    row.edit(model);
    model.run_steady();

    EXPECT_EQ(programs_run(logged_runs(control_of(path) + ".log")),
              std::vector<std::string>{"steady.exe"});
    EXPECT_EQ(model.get_time_steps(), std::vector<float>{0.0f});
    EXPECT_EQ(model.get_flumo_version().empty(), row.in_file == nullptr);
    if (row.in_file != nullptr) {
        flumo_model reopened(path, bin_directory());
        EXPECT_TRUE(row.in_file(reopened));
    }
    EXPECT_TRUE(matches_reopened(model, bin_directory(), false));
}

INSTANTIATE_TEST_SUITE_P(
    steady, steady_save_test,
    ::testing::Values(
        steady_save_case{"unchanged", [](flumo_model&) {}, nullptr},
        // A mode switched and back again leaves the file's view mask as it is.
        steady_save_case{"mode_switched_back",
                         [](flumo_model& model) {
                             model.switch_to_transient_mode();
                             model.switch_to_engineering_mode();
                         },
                         nullptr},
        steady_save_case{
            "new_component",
            [](flumo_model& model) {
                model.add_component("Pipe", {0.0f, 0.0f}, "Added");
            },
            [](flumo_model& reopened) { return reopened.component_exists("Pipe Added"); }},
        steady_save_case{
            "global_variable",
            [](flumo_model& model) { model.get_property("Density").set_scalar(1001.5f); },
            [](flumo_model& reopened) {
                return reopened.get_property("Density").get_scalar_float() == 1001.5f;
            }},
        steady_save_case{"mode", [](flumo_model& model) { model.switch_to_transient_mode(); },
                         [](flumo_model& reopened) {
                             return reopened.get_property("Transient mode").get_scalar_float() ==
                                    1.0f;
                         }}),
    [](const ::testing::TestParamInfo<steady_save_case>& info) { return info.param.label; });

// ----- The steady error an unsteady run names --------------------------------------

// The stand-in's messages after the steady run that an unsteady run starts
// with, and the text the unsteady run then raises. In both, {pipe}, {controller}
// and {node} stand for the key texts of the case's items in the control text
// and for their complete name specs in the expected text.
struct steady_error_case {
    const char* label;
    std::string messages;
    std::string expected_text;
};

class steady_error_test : public program_runs_test,
                          public ::testing::WithParamInterface<steady_error_case> {
  protected:
    // Reservoir, node and pipe "Line", and a PID controller, in transient
    // mode, saved; the key text and complete name spec of each role.
    std::map<std::string, std::pair<std::string, std::string>>
    saved_network(const std::string& path) {
        flumo_model model(path, bin_directory());
        flumo_component& reservoir = model.add_component("Reservoir", {0.0f, 0.0f}, "Up");
        flumo_component& pipe = model.add_component("Pipe", {1.0f, 0.0f}, "Line");
        flumo_item& node = model.connect(reservoir, 1, pipe, 1);
        flumo_component& controller = model.add_component("PID controller", {0.0f, 1.0f}, "Ctl");
        model.switch_to_transient_mode();
        model.save_model_input();
        std::map<std::string, std::pair<std::string, std::string>> roles;
        for (auto [role, item] : {std::pair<std::string, flumo_item*>{"pipe", &pipe},
                                  {"controller", &controller},
                                  {"node", &node}}) {
            roles[role] = {item->get_key_as_string(), item->get_complete_name_spec()};
        }
        return roles;
    }

    // The text with each {role} replaced by the role's key text or spec.
    static std::string
    filled(std::string text,
           const std::map<std::string, std::pair<std::string, std::string>>& roles, bool keys) {
        for (const auto& [role, names] : roles) {
            const std::string mark = "{" + role + "}";
            for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
                text.replace(at, mark.size(), keys ? names.first : names.second);
            }
        }
        return text;
    }
};

TEST_P(steady_error_test, names_the_first_error_in_item_kind_order) {
    const steady_error_case& row = GetParam();
    const std::string path = copy_of_template("e.hyi");
    const auto roles = saved_network(path);
    write_file(control_of(path), "both log\n" + filled(row.messages, roles, true));

    flumo_model model(path, bin_directory());
    const std::string text = thrown_text<std::runtime_error>([&] { model.run_unsteady(); });

    EXPECT_EQ(text, filled(row.expected_text, roles, false));
    EXPECT_EQ(programs_run(logged_runs(control_of(path) + ".log")),
              std::vector<std::string>{"steady.exe"});
}

INSTANTIATE_TEST_SUITE_P(
    unsteady, steady_error_test,
    ::testing::Values(steady_error_case{"physical_before_control",
                                        "steady message {controller} E Controller fault\n"
                                        "steady message {pipe} E Pipe fault\n",
                                        "Steady error in component: {pipe}Pipe fault"},
                      steady_error_case{"control_when_no_physical_error",
                                        "steady message {pipe} W Only a warning\n"
                                        "steady message {node} E Node fault\n"
                                        "steady message {controller} E Controller fault\n",
                                        "Steady error in component: {controller}Controller fault"},
                      steady_error_case{"node_last", "steady message {node} T Node trouble\n",
                                        "Steady error in component: {node}Node trouble"},
                      steady_error_case{"trouble_counts_as_an_error",
                                        "steady message {pipe} W Only a warning\n"
                                        "steady message {pipe} T Pipe trouble\n",
                                        "Steady error in component: {pipe}Pipe trouble"},
                      steady_error_case{"status_0_without_an_error",
                                        "steady status 0\nsteady message {pipe} W Only a warning\n",
                                        "Steady error check steady message file"}),
    [](const ::testing::TestParamInfo<steady_error_case>& info) { return info.param.label; });
