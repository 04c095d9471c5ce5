/*
 * Gives each test a directory of its own with a fresh copy of the template and an opened model,
 * and clears both away afterwards. SetUp has to create the directory before open_case, which
 * copies the template into it. TearDown releases the model before it removes the files the model
 * was opened from.
 */
#include "editing_fixture.h"

#include <unistd.h>

namespace {

std::string copy_template(const std::filesystem::path& directory, const std::string& file_name) {
    const auto path = directory / file_name;
    std::filesystem::copy_file(std::string(FLUMO_SAMPLE_BIN) + "untitled.hyi", path,
                               std::filesystem::copy_options::overwrite_existing);
    return path.string();
}

} // namespace

void editing_fixture::SetUp() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "_" + test->name();
    // Parameterised tests carry slashes in their names, which would turn into nested directories
    // here.
    std::replace(name.begin(), name.end(), '/', '_');
    directory = std::filesystem::temp_directory_path() /
                ("flumo_editing_" + std::to_string(getpid()) + "_" + name);
    // Process ids recur, so leftovers of an earlier run may lie under the same name.
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    model = open_case("case.hyi");
}

void editing_fixture::TearDown() {
    model.reset();
    // With an error code remove_all reports a failure instead of throwing, so a failed cleanup
    // does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

std::unique_ptr<flumo_model> editing_fixture::open_case(const std::string& file_name) const {
    auto opened =
        std::make_unique<flumo_model>(copy_template(directory, file_name), FLUMO_SAMPLE_BIN);
    // Adding a control component reads the modes; a model whose loading
    // did not read them gets them here.
    if (!opened->has_property("Control")) {
        flumo_model_test_access(*opened).read_general_items();
    }
    return opened;
}
