// The fixture tool as its users run it: build then dump gives the text back,
// and bad descriptions fail with a message that names the fault.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs the fixture tool as a separate process and judges it by its exit status, its error text and
// the files it leaves. Each test works in a directory of its own, which is made before it and
// removed after it. The round-trip tests build a container from a JSON description, dump it and
// compare the result, while the failure tests look for a part of the message. A run replaces the
// error text of the one before, so that text has to be checked before the next run.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The empty braces make the end-of-stream iterator. A file that cannot be opened gives an
    // empty string, not an error.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class fixture_tool_test : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps parallel test processes apart, and the test name keeps tests within
        // one process apart.
        directory = fs::temp_directory_path() /
                    ("fixture_tool_test_" + std::to_string(getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a run that was killed may have left a directory of the same
        // name.
        fs::remove_all(directory);
        fs::create_directories(directory);
    }
    void TearDown() override { fs::remove_all(directory); }

    // Runs the tool with the given arguments; stderr goes to `errors`.
    int run(const std::string& arguments) {
        // The command goes through the shell, which splits it at spaces, so the paths passed in
        // must not contain them.
        std::string command = std::string(FLUMO_FIXTURE_TOOL) + " " + arguments + " 2>" +
                              (directory / "stderr.txt").string();
        int status = std::system(command.c_str());
        errors = read_text(directory / "stderr.txt");
        // The result of system is a wait status, not an exit code. An abnormal end becomes -1,
        // which no test expects, so it cannot pass for a reported failure.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path directory;
    std::string errors;
};

TEST_F(fixture_tool_test, dump_of_build_gives_the_description_back) {
    fs::path input = fs::path(FLUMO_TEST_DATA) / "representative.json";
    fs::path built = directory / "case.hyi";
    fs::path dumped = directory / "dump.json";
    // The later steps need the built file, so a failure stops the test here. The error text is
    // streamed after the run has returned and so belongs to this run.
    ASSERT_EQ(run("build " + input.string() + " " + built.string()), 0) << errors;
    ASSERT_EQ(run("dump " + built.string() + " " + dumped.string()), 0) << errors;
    nlohmann::json expected = nlohmann::json::parse(read_text(input));
    nlohmann::json actual = nlohmann::json::parse(read_text(dumped));
    // Comparing parsed values ignores spacing and key order, which the input file may choose
    // freely.
    EXPECT_EQ(actual, expected) << read_text(dumped);

    // Floats come back as their shortest decimal, negative zero keeps its
    // sign, and short number arrays stay on one line.
    std::string text = read_text(dumped);
    // 0.1 held as a 32-bit float and printed as a double would read 0.10000000149011612, so this
    // text shows that the shorter form is chosen.
    EXPECT_NE(text.find("[0.1, 1e-07]"), std::string::npos) << text;
    // Negative zero equals zero in a comparison, so the JSON equality above cannot notice a lost
    // sign; signbit can.
    double negative_zero = actual["groups"][0]["data"]["Pos"][1][0].get<double>();
    EXPECT_TRUE(negative_zero == 0 && std::signbit(negative_zero));

    // The dump of the dump is the same text: the canonical form is stable.
    fs::path rebuilt = directory / "again.hyi";
    ASSERT_EQ(run("build " + dumped.string() + " " + rebuilt.string()), 0) << errors;
    ASSERT_EQ(run("dump " + rebuilt.string() + " " + (directory / "again.json").string()), 0);
    // Here the texts themselves are compared, so a change in spacing, key order or number format
    // between two dumps fails.
    EXPECT_EQ(read_text(directory / "again.json"), text);
}

TEST_F(fixture_tool_test, dump_completes_partial_data_with_blanks) {
    fs::path input = directory / "partial.json";
    // The temporary stream is closed at the end of the statement, so the whole text is on disk
    // before the tool reads it.
    std::ofstream(input) << R"({"elements": [{"name": "N", "type": "I"},
        {"name": "S", "type": "C", "width": 4}],
      "cells": [{"name": "C", "elements": ["N", "S"]}],
      "groups": [{"name": "G", "cell": "C", "dims": [3], "data": {"N": [7]}},
                 {"name": "V", "cell": "C", "dims": [2, 0], "data": {"S": [["ab"], ["c", "d"]]}}]})";
    ASSERT_EQ(run("build " + input.string() + " " + (directory / "p.hyi").string()), 0) << errors;
    ASSERT_EQ(run("dump " + (directory / "p.hyi").string() + " " + (directory / "p.json").string()),
              0);
    nlohmann::json dumped = nlohmann::json::parse(read_text(directory / "p.json"));
    // N has one value for three cells, so the other two read 0. S is not given at all and reads as
    // three empty texts.
    EXPECT_EQ(dumped["groups"][0]["data"], nlohmann::json::parse(R"({"N": [7, 0, 0],
        "S": ["", "", ""]})"));
    // The last dimension is declared as 0 and takes its extent from the data: the longest row has
    // two texts, so the row holding just "ab" gains an empty one.
    EXPECT_EQ(dumped["groups"][1]["data"], nlohmann::json::parse(R"({"N": [[0, 0], [0, 0]],
        "S": [["ab", ""], ["c", "d"]]})"));
}

TEST_F(fixture_tool_test, bad_descriptions_fail_with_a_clear_message_and_no_file) {
    const std::string element = R"({"name": "N", "type": "I"})";
    const std::string cell = R"({"name": "C", "elements": ["N"]})";
    // Puts one group into a description whose element N and cell C are valid, so that the group is
    // the sole place for a fault.
    auto with_group = [&](const std::string& group) {
        return R"({"elements": [)" + element + R"(], "cells": [)" + cell + R"(], "groups": [)" +
               group + "]}";
    };
    struct bad_case {
        const char* name;
        std::string text;
        const char* message;
    };
    // Limits are passed by the smallest step where they are counted: a name of 17 letters against
    // 16, six dimensions against five, three values for a size of 2. A last size of 0 sets no such
    // bound, so the case with 2.5 fails on the value's type, and its index N[1] counts from zero.
    const bad_case cases[] = {
        {"not JSON", "{\"elements\": [", "not valid JSON"},
        {"unknown key", R"({"element": []})", "unknown key \"element\""},
        {"unknown type", R"({"elements": [{"name": "N", "type": "X"}]})", "\"type\" must be"},
        {"string without width", R"({"elements": [{"name": "S", "type": "C"}]})",
         "missing \"width\""},
        {"name too long", R"({"elements": [{"name": "ABCDEFGHIJKLMNOPQ", "type": "I"}]})",
         "longer than 16 characters"},
        {"unknown cell", with_group(R"({"name": "G", "cell": "NOPE", "dims": [0]})"),
         "unknown cell NOPE"},
        {"too many dimensions",
         with_group(R"({"name": "G", "cell": "C", "dims": [1, 1, 1, 1, 1, 1]})"), "1 to 5 sizes"},
        {"float for an integer",
         with_group(R"({"name": "G", "cell": "C", "dims": [0], "data": {"N": [1, 2.5]}})"),
         "data of N[1]: expected a 32-bit integer"},
        {"more cells than the size",
         with_group(R"({"name": "G", "cell": "C", "dims": [2], "data": {"N": [1, 2, 3]}})"),
         "more than the size 2"},
        {"element of another cell",
         with_group(R"({"name": "G", "cell": "C", "dims": [0], "data": {"M": [1]}})"),
         "not in cell C"},
        {"attribute not an integer",
         with_group(R"({"name": "G", "cell": "C", "dims": [0], "attributes": {"A": "x"}})"),
         "attribute A"},
        {"missing inner array",
         with_group(R"({"name": "G", "cell": "C", "dims": [2, 0], "data": {"N": [1, 2]}})"),
         "expected an array over dimension 2"},
        {"text too long",
         R"({"elements": [{"name": "S", "type": "C", "width": 2}],
             "cells": [{"name": "C", "elements": ["S"]}],
             "groups": [{"name": "G", "cell": "C", "dims": [0], "data": {"S": ["abc"]}}]})",
         "longer than the width 2"},
        {"wrong value count",
         R"({"elements": [{"name": "P", "type": "R", "dims": [2]}],
             "cells": [{"name": "C", "elements": ["P"]}],
             "groups": [{"name": "G", "cell": "C", "dims": [0], "data": {"P": [[1, 2, 3]]}}]})",
         "expected an array of 2 values"},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path input = directory / "bad.json";
        fs::path output = directory / "bad.hyi";
        std::ofstream(input) << c.text;
        // EXPECT rather than ASSERT lets the remaining cases run after one fails, and the trace
        // names the case at fault.
        EXPECT_EQ(run("build " + input.string() + " " + output.string()), 1);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_NE(errors.find("bad.json"), std::string::npos) << errors;
        // A description refused partway must not leave a container that a later step could take
        // for a finished one.
        EXPECT_FALSE(fs::exists(output));
    }
}

TEST_F(fixture_tool_test, dump_of_a_file_that_is_not_a_container_fails) {
    fs::path input = directory / "plain.txt";
    std::ofstream(input) << "just text";
    EXPECT_EQ(run("dump " + input.string()), 1);
    EXPECT_NE(errors.find("is not a valid container file"), std::string::npos) << errors;
    // An unknown command exits with 2 and the usage text, which tells a wrong call apart from a
    // failed build or dump, whose status is 1.
    EXPECT_EQ(run("frobnicate"), 2);
    EXPECT_NE(errors.find("usage"), std::string::npos) << errors;
}

} // namespace
