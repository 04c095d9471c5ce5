/*
 * Gives a test its own case file, a live model on it, and ways to look at the file without that
 * model. SetUp must copy the template before it constructs the model, and TearDown lets go of the
 * model before it removes the directory. The read helpers and mark_behind_the_model each open
 * case_path through a new handle, so they work on what is stored in the file and not on what the
 * model holds in memory.
 */
#include "case_writer_fixture.h"

#include <algorithm>
#include <sqlite3.h>
#include <unistd.h>

#include "container/vexis_file.h"

void case_writer_test::SetUp() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "_" + test->name();
    // Names of parameterised tests contain slashes, which would otherwise split the directory name
    // into nested paths.
    std::replace(name.begin(), name.end(), '/', '_');
    directory = std::filesystem::temp_directory_path() /
                ("flumo_writer_" + std::to_string(getpid()) + "_" + name);
    // Process ids are reused, so a directory of the same name may remain from an earlier run.
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    case_path = copy_of_template("case.hyi");
    model = std::make_unique<flumo_model>(case_path, FLUMO_SAMPLE_BIN);
}

void case_writer_test::TearDown() {
    model.reset();
    std::error_code ignored;
    // The overload with an error code does not throw, so a directory that cannot be removed does
    // not fail the test.
    std::filesystem::remove_all(directory, ignored);
}

std::unique_ptr<flumo_model> case_writer_test::reopen() const {
    return std::make_unique<flumo_model>(case_path, FLUMO_SAMPLE_BIN);
}

std::string case_writer_test::copy_of_template(const std::string& file_name) const {
    const auto path = directory / file_name;
    // The file name is appended directly, so FLUMO_SAMPLE_BIN has to end with a path separator.
    std::filesystem::copy_file(std::string(FLUMO_SAMPLE_BIN) + "untitled.hyi", path,
                               std::filesystem::copy_options::overwrite_existing);
    return path.string();
}

namespace {

template <class Value, class Read>
std::vector<Value> read_cell(const std::string& path, const case_layout::element_def& element,
                             Read read) {
    vexis_file file(path);
    file.open('r');
    // The vector gets its full size, the element's value count, before the callback runs; the
    // callback only fills it.
    std::vector<Value> values(static_cast<std::size_t>(element.count));
    read(file, values);
    file.close();
    return values;
}

} // namespace

std::vector<std::string> case_writer_test::texts(const case_layout::group_def& group,
                                                 const case_layout::element_def& element,
                                                 int cell) const {
    return read_cell<std::string>(case_path, element, [&](vexis_file& file, auto& values) {
        file.get_string_element(std::string(group.name), std::string(element.name), cell, cell, 1,
                                file.get_element_size(std::string(element.name)), values);
    });
}

std::vector<float> case_writer_test::floats(const case_layout::group_def& group,
                                            const case_layout::element_def& element,
                                            int cell) const {
    return read_cell<float>(case_path, element, [&](vexis_file& file, auto& values) {
        file.get_float_element(std::string(group.name), std::string(element.name), cell, cell, 1,
                               values);
    });
}

std::vector<int> case_writer_test::ints(const case_layout::group_def& group,
                                        const case_layout::element_def& element, int cell) const {
    return read_cell<int>(case_path, element, [&](vexis_file& file, auto& values) {
        file.get_int_element(std::string(group.name), std::string(element.name), cell, cell, 1,
                             values);
    });
}

int case_writer_test::maxdim(const case_layout::group_def& group) const {
    vexis_file file(case_path);
    file.open('r');
    const int highest = file.get_maxdim_index(std::string(group.name));
    file.close();
    return highest;
}

int case_writer_test::attribute(const case_layout::group_def& group) const {
    vexis_file file(case_path);
    file.open('r');
    const int value = file.get_int_attribute(std::string(group.name),
                                             std::string(case_layout::n_group_attribute));
    file.close();
    return value;
}

void case_writer_test::mark_behind_the_model(const std::function<void(vexis_file&)>& writes) const {
    vexis_file file(case_path);
    file.open('u');
    // The stamp has to be read before the writes and put back after the file is closed, here
    // through a separate SQLite connection that sets user_version.
    const int stamp = file.get_change_stamp();
    writes(file);
    file.close();
    sqlite3* db = nullptr;
    // A failed assertion returns from this helper only; the calling test goes on.
    ASSERT_EQ(sqlite3_open(case_path.c_str(), &db), SQLITE_OK);
    const std::string put_back = "PRAGMA user_version=" + std::to_string(stamp);
    EXPECT_EQ(sqlite3_exec(db, put_back.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}
