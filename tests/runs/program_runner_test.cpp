// Starting a computation program: the length limits of the command text,
// exit codes, death by a signal, and programs that cannot be started.
#include <filesystem>
#include <string>
#include <vector>

#include "computation/program_runner.h"
#include "runs_fixture.h"
#include "tests/support/thrown_text.h"

namespace fs = std::filesystem;

class program_runner_test : public runs_fixture {
  protected:
    // The five arguments of a run of the case in the scratch directory.
    std::vector<std::string> case_arguments(const std::string& case_path) const {
        // The output path is the case path with its last three characters changed, so "x.hyi"
        // gives "x.hyo". The bin directory is passed twice, followed by a fixed "x".
        return {case_path, case_path.substr(0, case_path.size() - 3) + "hyo", bin_directory(),
                bin_directory(), "x"};
    }
    // Runs the program and hands back the text of the std::runtime_error, so each test can compare
    // the whole message.
    std::string run_text(const std::string& program, const std::vector<std::string>& arguments) {
        return thrown_text<std::runtime_error>(
            [&] { program_runner::run_executable(program, arguments); });
    }
};

struct exit_case {
    const char* label;
    // Written to x.standin next to the case, where it sets how the run ends; the empty text stands
    // for a normal end.
    std::string control;
    std::string expected_text;
};

class program_exit_test : public program_runner_test,
                          public ::testing::WithParamInterface<exit_case> {};

TEST_P(program_exit_test, exit_code_or_signal_gives_its_text) {
    const std::string case_path = copy_of_template("x.hyi");
    // Shares the stem of x.hyi and must be in place before the program starts.
    write_file(scratch("x.standin"), GetParam().control);
    EXPECT_EQ(run_text(bin_directory() + "steady.exe", case_arguments(case_path)),
              GetParam().expected_text);
}

// The signal rows follow from the sum: 128 + 9 = 137 and 128 + 6 = 134.
INSTANTIATE_TEST_SUITE_P(
    exits, program_exit_test,
    ::testing::Values(exit_case{"success", "", ""},
                      exit_case{"code_1", "steady exit 1\n", "Process exit code: 1\n "},
                      exit_case{"code_3", "steady exit 3\n", "Process exit code: 3\n "},
                      exit_case{"code_255", "steady exit 255\n", "Process exit code: 255\n "},
                      // Death by a signal reads as 128 + the signal's number.
                      exit_case{"killed", "steady signal 9\n", "Process exit code: 137\n "},
                      exit_case{"aborted", "both signal 6\n", "Process exit code: 134\n "}),
    [](const ::testing::TestParamInfo<exit_case>& info) { return info.param.label; });

TEST_F(program_runner_test, program_that_cannot_be_started_names_the_error_and_the_path) {
    const std::string missing = scratch("missing.exe");
    // The number is the system's errno with its text: 2 for a file that doesn't exist, 13 below
    // for one that may not be executed.
    EXPECT_EQ(run_text(missing, {}),
              "CreateProcess failed: 2 = No such file or directory\npath=\"" + missing + "\"");

    const std::string not_executable = scratch("plain.exe");
    fs::copy_file(bin_directory() + "steady.exe", not_executable);
    // The file is a complete copy that merely lacks its execute permission, so the error has to be
    // 13 and not 2.
    fs::permissions(not_executable, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    EXPECT_EQ(run_text(not_executable, {}),
              "CreateProcess failed: 13 = Permission denied\npath=\"" + not_executable + "\"");
}

TEST_F(program_runner_test, nul_byte_in_a_path_or_argument_is_refused) {
    const std::string program = bin_directory() + "steady.exe";
    // The length 7 is needed: built from the literal alone, the string would end at the NUL and
    // hold just "x".
    const std::string with_nul = std::string("x\0y.hyi", 7);
    EXPECT_EQ(run_text(program + std::string(1, '\0'), {}),
              "A program path or argument holds a NUL byte");
    EXPECT_EQ(run_text(program, {with_nul}), "A program path or argument holds a NUL byte");
}

TEST_F(program_runner_test, quoted_program_of_260_characters_starts_and_261_is_refused) {
    // The quoted program is the directory, "steady.exe" and two quotes.
    const std::size_t name_room = 260 - 2 - std::string("steady.exe").size();
    const std::string base = directory.string() + "/";
    // Keeps the unsigned subtraction below from wrapping around when the scratch directory's own
    // path is already too long.
    ASSERT_LT(base.size() + 2, name_room);
    // The extra 1 is the slash that long_bin adds after the padding.
    std::string padding(name_room - base.size() - 1, 'd');
    // Path components are at most 255 bytes: split the padding.
    for (std::size_t at = 200; at < padding.size(); at += 200) {
        padding[at] = '/';
    }
    const std::string long_bin = base + padding + "/";
    ASSERT_EQ(long_bin.size(), name_room);
    fs::create_directories(long_bin);
    fs::copy_file(bin_directory() + "steady.exe", long_bin + "steady.exe");

    // Started: the stand-in refuses a call without its five arguments.
    EXPECT_EQ(run_text(long_bin + "steady.exe", {}), "Process exit code: 2\n ");

    // Puts an "e" before the final slash, which makes the directory 249 characters and the quoted
    // program 249 + 10 + 2 = 261.
    const std::string longer = long_bin.substr(0, long_bin.size() - 1) + "e/";
    fs::create_directories(longer);
    fs::copy_file(bin_directory() + "steady.exe", longer + "steady.exe");
    EXPECT_EQ(run_text(longer + "steady.exe", {}),
              "Executable path is longer than MAX_PATH: \"" + longer + "steady.exe\"");
}

TEST_F(program_runner_test, command_text_of_32767_characters_starts_and_32768_is_refused) {
    const std::string program = bin_directory() + "steady.exe";
    // Measures everything around the argument, quotes and blanks included, by using an empty one.
    // An argument of 32767 - fixed characters then fills the text exactly to the limit.
    const std::size_t fixed = program_runner::command_text(program, {""}).size();
    const std::string fits(32767 - fixed, 'a');
    ASSERT_EQ(program_runner::command_text(program, {fits}).size(), 32767u);
    // Exit code 2 comes from the program itself, which proves that the command was started and not
    // refused for its length.
    EXPECT_EQ(run_text(program, {fits}), "Process exit code: 2\n ");

    // One more character makes 32768, the number the message gives as max: the text has to stay
    // below it.
    const std::string too_long = fits + "a";
    EXPECT_EQ(run_text(program, {too_long}), "length of path = 32768 max=32768");
}

// Uses a directory with a blank in its name, which shows why every part needs its quotes.
TEST_F(program_runner_test, command_text_quotes_each_part_with_two_blanks_after_the_program) {
    EXPECT_EQ(program_runner::command_text("/a b/bin/steady.exe", {"/cases/x.hyi", "/cases/x.hyo",
                                                                   "/a b/bin/", "/a b/bin/", "x"}),
              "\"/a b/bin/steady.exe\"  \"/cases/x.hyi\" \"/cases/x.hyo\" \"/a b/bin/\" "
              "\"/a b/bin/\" \"x\"");
}
