/*
 * Checks how load_template turns a tab-separated text file into a map from names to a value and
 * table rows, and how split cuts a string at a delimiter. Each load case is written to a real file
 * first, because the loader takes a path, and the returned map is then compared entry by entry
 * with the expected one. The fixture gives each test its own directory and removes it afterwards.
 * The split cases need no file and run without the fixture.
 */
#include "items/flumo_helper_functions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

using rows_t = std::vector<std::vector<std::string>>;

// A temporary directory for the files one test writes.
class TemplateFile : public testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name together keep test programs that run at the same time
        // from writing into each other's directory.
        dir = std::filesystem::temp_directory_path() /
              ("flumo-template-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string write(const std::string& contents) {
        const std::filesystem::path path = dir / "template.txt";
        // Binary mode keeps "\r\n" exactly as the case spells it. The temporary stream is
        // destroyed at the end of the statement, so the text is flushed and closed before the path
        // is handed to the loader. Each call truncates the file, so a case sees nothing of the
        // previous one.
        std::ofstream(path, std::ios::binary) << contents;
        return path.string();
    }

    std::filesystem::path dir;
};

TEST_F(TemplateFile, ContentsGiveTheirEntries) {
    struct file_case {
        const char* what;
        std::string contents;
        flumo_prop_template_map expected;
    };
    // A block is stored when END_TABLE is reached, under the name current at that moment. In
    // "A:TABLE, c, B:TABLE, 1, END_TABLE" the name changes to B while the row c stays, so B gets
    // both rows. An END_TABLE with no block open stores an empty entry under the empty name.
    const file_case cases[] = {
        {"scalar and table",
         "Pipe length\t100\nProfile:TABLE\nX-distance\tHeight\n0\t5\n100\t7\nEND_TABLE\n",
         {{"Pipe length", {"100", {}}},
          {"Profile", {"", {{"X-distance", "Height"}, {"0", "5"}, {"100", "7"}}}}}},
        {"CR LF line ends",
         "A\t1\r\nT:TABLE\r\nc\r\n2\r\nEND_TABLE\r\n",
         {{"A", {"1", {}}}, {"T", {"", {{"c"}, {"2"}}}}}},
        {"first definition wins", "A\t1\nA\t2\n", {{"A", {"1", {}}}}},
        {"fields after the value are ignored", "Name\t5\textra\n", {{"Name", {"5", {}}}}},
        {"name without colon", "MyTABLE\nc\nEND_TABLE\n", {{"MyTABLE", {"", {{"c"}}}}}},
        {"name up to the first colon",
         "Profile:x:TABLE\nc\nEND_TABLE\n",
         {{"Profile", {"", {{"c"}}}}}},
        {"empty name before a leading colon", ":TABLE\nc\nEND_TABLE\n", {{"", {"", {{"c"}}}}}},
        {"a field that does not end in TABLE opens no block",
         "Profile:TABLE:x\nc\nEND_TABLE\n",
         {{"", {"", {}}}}},
        {"field ending in TABLE only after a colon is a scalar",
         "Profile:TABLE:x\t3\n",
         {{"Profile:TABLE:x", {"3", {}}}}},
        {"field too short to open a table", "TABL\t1\n", {{"TABL", {"1", {}}}}},
        {"block under a scalar's name is dropped",
         "P\t1\nP:TABLE\nc\nEND_TABLE\n",
         {{"P", {"1", {}}}}},
        {"END_TABLE without a block", "END_TABLE\n", {{"", {"", {}}}}},
        {"second TABLE line continues the rows",
         "A:TABLE\nc\nB:TABLE\n1\nEND_TABLE\n",
         {{"B", {"", {{"c"}, {"1"}}}}}},
        {"unclosed block is dropped", "A\t1\nT:TABLE\nc\n1\n", {{"A", {"1", {}}}}},
        {"empty and single-field lines are skipped",
         "\nLonely\n\nA\t1\nT:TABLE\nc\n\n2\nEND_TABLE\n",
         {{"A", {"1", {}}}, {"T", {"", {{"c"}, {"2"}}}}}},
        {"byte-order mark is not part of the first name",
         "\xEF\xBB\xBFPipe length\t100\n",
         {{"Pipe length", {"100", {}}}}},
        {"last line without a line end", "A\t1", {{"A", {"1", {}}}}},
    };
    for (const file_case& c : cases) {
        const flumo_prop_template_map entries =
            flumo_helper_functions::load_template(write(c.contents));
        // Equal sizes plus a match for each expected name rule out surplus entries. Both checks
        // are fatal, because the lines below would otherwise dereference an end iterator.
        ASSERT_EQ(entries.size(), c.expected.size()) << c.what;
        for (const auto& [name, expected] : c.expected) {
            auto found = entries.find(name);
            ASSERT_NE(found, entries.end()) << c.what << ": " << name;
            EXPECT_EQ(found->second.value, expected.value) << c.what;
            EXPECT_EQ(found->second.rows, expected.rows) << c.what;
        }
    }
}

// A directory has no content to read: it is refused and named, as a FIFO
// or a device would be.
TEST_F(TemplateFile, MissingPathAndDirectoryAreRefused) {
    const std::string missing = (dir / "none.txt").string();
    const std::pair<std::string, std::string> refusals[] = {
        {missing, missing + " does not exit"},
        {dir.string(), dir.string() + " is a directory, not a regular file"},
    };
    for (const auto& [path, text] : refusals) {
        try {
            flumo_helper_functions::load_template(path);
            // Non-fatal, so the second path is still tried when the first one is accepted.
            ADD_FAILURE() << "no exception for " << path;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), text);
        }
    }
}

TEST(Split, PiecesBetweenDelimiters) {
    struct split_case {
        std::string text;
        std::vector<std::string> pieces;
    };
    // A delimiter ends a piece and does not start one: "a\t" gives one piece, "\t" gives one empty
    // piece, and the empty text gives none.
    const split_case cases[] = {
        {"a\t\tb", {"a", "", "b"}}, {"a\t", {"a"}}, {"", {}},
        {"\ta", {"", "a"}},         {"\t", {""}},   {"abc", {"abc"}},
    };
    for (const split_case& c : cases) {
        EXPECT_EQ(flumo_helper_functions::split(c.text, '\t'), c.pieces) << c.text;
    }
    EXPECT_EQ(flumo_helper_functions::split("a b", ' '), (std::vector<std::string>{"a", "b"}));
}

} // namespace
