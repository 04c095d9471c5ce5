/*
 * Checks how a directory name gets its closing slash and how the database file is found in a
 * directory whatever the case of its letters. The search tests share a fixture that gives each
 * test an empty temporary directory, fill it with small files and compare the full path returned,
 * where an empty text means that nothing was found.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "definitions/definition_file_name.h"

namespace {

// An empty name is no exception to the rule and becomes "/".
TEST(DefinitionFileName, TrailingSeparatorIsAddedOnce) {
    const struct {
        std::string given;
        std::string expected;
    } cases[] = {{"/opt/flumo/bin", "/opt/flumo/bin/"},
                 {"/opt/flumo/bin/", "/opt/flumo/bin/"},
                 {"bin", "bin/"},
                 {"", "/"}};
    for (const auto& c : cases) {
        EXPECT_EQ(with_trailing_separator(c.given), c.expected) << c.given;
    }
}

class DefinitionFileSearch : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test name in the path keeps the tests of this fixture apart, and remove_all clears
        // what an interrupted run may have left.
        directory =
            std::filesystem::temp_directory_path() /
            ("flumo_def_name_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    void make_files(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            // The content is no database, so a match can rest only on the file name.
            std::ofstream(directory / name) << "x";
        }
    }

    std::filesystem::path directory;
};

TEST_F(DefinitionFileSearch, FindsTheDatabaseInAnyLetterCase) {
    // When several spellings exist, FlumoDef.dat is preferred, then flumodef.dat, then another
    // case. Names with extra characters before or after do not count.
    const struct {
        std::vector<std::string> files;
        std::string expected; // name found, empty for none
    } cases[] = {
        {{"flumodef.dat"}, "flumodef.dat"},
        {{"FlumoDef.dat"}, "FlumoDef.dat"},
        {{"FLUMODEF.DAT", "untitled.hyi"}, "FLUMODEF.DAT"},
        {{"flumodef.dat", "FlumoDef.dat", "FLUMODEF.DAT"}, "FlumoDef.dat"},
        {{"flumodef.dat", "FLUMODEF.DAT"}, "flumodef.dat"},
        {{"flumodef.dat.bak", "xflumodef.dat"}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        // The directory is emptied for each row, or files of earlier rows would match too.
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
        make_files(c.files);
        const std::string expected =
            c.expected.empty() ? "" : directory.string() + "/" + c.expected;
        EXPECT_EQ(find_definition_file(directory.string()), expected) << c.expected;
        // A slash already present must not be doubled in the result.
        EXPECT_EQ(find_definition_file(directory.string() + "/"), expected) << c.expected;
    }
}

TEST_F(DefinitionFileSearch, IgnoresDirectoriesAndMissingPlaces) {
    // A directory bearing the right name is not accepted, and a missing place gives an empty text.
    std::filesystem::create_directories(directory / "flumodef.dat");
    EXPECT_EQ(find_definition_file(directory.string()), "");
    EXPECT_EQ(find_definition_file((directory / "absent").string()), "");
}

} // namespace
