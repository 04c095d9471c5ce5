// The file version of a program, from its ELF version note.
#include <filesystem>
#include <fstream>

#include "model/flumo_model.h"
#include "model_fixture.h"
#include "model_test_access.h"

namespace {

using program_version = model_fixture;

TEST_F(program_version, ResultCodesAndTexts) {
    const std::string truncated = (directory / "truncated").string();
    std::filesystem::copy_file(PROGRAM_WITH_VERSION_NOTE, truncated);
    // The first 100 bytes keep the start of the ELF header but lose nearly all that follows. The
    // file is still recognisable as a program, so the result is 2, not the 1 of the text file.
    std::filesystem::resize_file(truncated, 100);
    const std::string text_file = (directory / "notes.txt").string();
    std::ofstream(text_file) << "not a program\n";
    const std::string empty_file = (directory / "empty").string();
    // The braces matter: with parentheses this line would declare a variable named empty_file and
    // create no file.
    std::ofstream{empty_file};

    struct version_case {
        std::string path;
        int result;
        std::string version;
    };
    const std::string unchanged = "unchanged";
    const version_case cases[] = {
        {PROGRAM_WITH_VERSION_NOTE, 0, "7.1.0.42"},
        {PROGRAM_WITHOUT_VERSION_NOTE, 1, unchanged},
        {text_file, 1, unchanged},
        {empty_file, 1, unchanged},
        {(directory / "missing").string(), 2, unchanged},
        {directory.string(), 2, unchanged},
        {truncated, 2, unchanged},
        {PROGRAM_MALFORMED_VERSION_NOTE, 3, unchanged},
    };
    flumo_model model(copy_of_template("case.hyi"), sample_bin());
    flumo_model_test_access access(model);
    for (const auto& c : cases) {
        // Set anew for each case, so that a text written by one case cannot pass for the result of
        // the next.
        std::string version = unchanged;
        EXPECT_EQ(access.GetFileVersion(c.path.c_str(), version), c.result) << c.path;
        EXPECT_EQ(version, c.version) << c.path;
    }
    // Null is tried outside the table because the path there is a std::string, whose c_str() is
    // never null.
    std::string version = unchanged;
    EXPECT_EQ(access.GetFileVersion(nullptr, version), 2);
    EXPECT_EQ(version, unchanged);
}

} // namespace
