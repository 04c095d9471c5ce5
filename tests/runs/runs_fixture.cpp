/*
 * Gives each test a scratch directory of its own and the whole process one shared copy of the
 * sample bin directory. The shared copy is made on the first call of bin_directory() and removed
 * at process exit, while SetUp and TearDown make and remove the scratch directory. Both paths
 * carry the process id, so test processes running side by side keep apart. Case templates and
 * per-test bin copies are taken from the shared copy.
 */
#include "runs_fixture.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Everything of the sample bin directory that a run or a new case uses.
constexpr const char* bin_files[] = {"flumodef.dat", "untitled.hyi", "steady.exe", "unsteady.exe"};

fs::path make_bin_directory() {
    const fs::path bin = fs::temp_directory_path() / ("flumo_runs_bin_" + std::to_string(getpid()));
    fs::remove_all(bin);
    fs::create_directories(bin);
    for (const char* name : bin_files) {
        const fs::path source = fs::path(FLUMO_SAMPLE_BIN) / name;
        if (fs::exists(source)) {
            fs::copy_file(source, bin / name);
        }
    }
    return bin;
}

// Removes the process's bin directory when the process ends.
struct bin_directory_holder {
    fs::path path = make_bin_directory();
    ~bin_directory_holder() {
        // The error_code overload reports failure without throwing; an exception leaving this
        // destructor would end the process.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

} // namespace

std::string runs_fixture::bin_directory() {
    static const bin_directory_holder holder;
    return holder.path.string() + "/";
}

void runs_fixture::SetUp() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "_" + test->name();
    // Parameterized names contain slashes, which would nest directories that TearDown leaves
    // behind: "networks/run_results_test" becomes "networks_run_results_test".
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    directory = fs::temp_directory_path() / ("flumo_runs_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(directory);
    fs::create_directories(directory);
}

void runs_fixture::TearDown() {
    std::error_code ignored;
    fs::remove_all(directory, ignored);
}

std::string runs_fixture::copy_of_template(const std::string& file_name) const {
    const fs::path path = directory / file_name;
    fs::copy_file(bin_directory() + "untitled.hyi", path, fs::copy_options::overwrite_existing);
    return path.string();
}

std::string runs_fixture::scratch(const std::string& file_name) const {
    return (directory / file_name).string();
}

std::string runs_fixture::file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void runs_fixture::write_file(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is flushed before a
    // program reads the file.
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::vector<std::string>> runs_fixture::logged_runs(const std::string& log_path) {
    std::vector<std::vector<std::string>> runs;
    std::istringstream log(file_text(log_path));
    std::string record;
    // A newline ends each run and a NUL each argument: "a\0b\0\n" gives {a, b}. Empty arguments
    // between NULs are kept, and an absent log gives no runs.
    while (std::getline(log, record, '\n')) {
        std::vector<std::string> arguments;
        std::istringstream fields(record);
        std::string argument;
        while (std::getline(fields, argument, '\0')) {
            arguments.push_back(argument);
        }
        runs.push_back(arguments);
    }
    return runs;
}

std::string runs_fixture::bin_copy(const std::string& name) const {
    const fs::path bin = directory / name;
    fs::create_directories(bin);
    for (const char* file : bin_files) {
        if (exists(bin_directory() + file)) {
            fs::copy_file(bin_directory() + file, bin / file, fs::copy_options::overwrite_existing);
        }
    }
    return bin.string() + "/";
}
