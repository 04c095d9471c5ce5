// A new, empty case made from the bin directory's template case: every check
// comes before anything is deleted, then the case's file set is removed, the
// template copied in its place and read like any case, and the new case given
// its user unit lists, new-case modes and options and a fresh key counter.
#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "container/regular_file.h"
#include "definitions/flumo_definitions.h"
#include "model/case_file_layout.h"
#include "model/case_file_paths.h"
#include "model/flumo_model.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view template_file_name = "untitled.hyi";
constexpr std::string_view case_extension = "hyi";

// The files that make up a case, by the extension that replaces the case
// path's last three characters.
constexpr std::array<std::string_view, 10> case_file_set_extensions = {
    "hyi", "hps", "hyo", "hyx", "hyd", "wmf", "_um", "_sm", "__I", "__R"};

bool exists(const std::string& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// The text before the last separator; "/" for a file in the root, and empty
// for a path that has no directory part.
std::string directory_part(const std::string& path) {
    const std::size_t separator = path.rfind('/');
    if (separator == std::string::npos) {
        return {};
    }
    return separator == 0 ? std::string("/") : path.substr(0, separator);
}

// Whether the file system refuses the path for its length: the whole path,
// or one of its names, is longer than the system allows.
bool is_too_long(const std::string& path) {
    std::error_code error;
    static_cast<void>(fs::status(path, error));
    return error == std::errc::filename_too_long;
}

bool is_existing_directory(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
}

bool names_same_file(const std::string& first, const std::string& second) {
    std::error_code error;
    return fs::equivalent(first, second, error);
}

void remove_case_file_set(const std::string& case_path) {
    for (std::string_view extension : case_file_set_extensions) {
        std::error_code ignored;
        fs::remove(case_file_with_extension(case_path, std::string(extension)), ignored);
    }
}

// The copy keeps the template's permissions; a template installed read-only
// would give a case that no save can write.
void copy_template(const std::string& template_path, const std::string& case_path) {
    copy_regular_file(template_path, case_path);
    fs::permissions(case_path, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::add);
}

std::vector<std::string> padded_to(std::vector<std::string> values, std::size_t count) {
    values.resize(count);
    return values;
}

} // namespace

void flumo_model::new_flumo_case(std::string path) {
    refuse_nul_in_path(path, "case path");
    // Every check before the first deletion: a refused call leaves the files
    // at the path, and the model, as they were.
    if (!path.ends_with(case_extension)) {
        // Its file set would be the files of whatever case shares its stem.
        throw std::invalid_argument("Case file name doesn't end in hyi: " + path);
    }
    const std::string template_path = definitions->get_bin_directory() + template_file_name.data();
    if (!exists(template_path)) {
        throw std::invalid_argument("Untitled.hyi doesn't exist in Flumo bin directory: " +
                                    template_path);
    }
    if (const std::string refusal = not_regular_file_refusal(template_path); !refusal.empty()) {
        throw std::invalid_argument(refusal);
    }
    if (is_too_long(path)) {
        throw std::invalid_argument("Path of case file is too long: " + path);
    }
    if (!is_existing_directory(directory_part(path))) {
        throw std::invalid_argument("Directory of case file doesn't exist: " + path);
    }
    if (names_same_file(path, template_path)) {
        // Deleting the case's file set would delete the template itself.
        throw std::invalid_argument("Case file is the template case: " + path);
    }

    std::vector<std::string> user_units;
    std::vector<std::string> user_dimensions;
    for (const auto& [dimension, unit] : definitions->get_unit_descriptions("UNIT_GROUP_USER")) {
        user_units.push_back(unit);
        user_dimensions.push_back(dimension);
    }
    const std::size_t unit_count = case_layout::user_unit_count;
    if (user_units.size() > unit_count) {
        throw std::runtime_error("The user unit system has more than " +
                                 std::to_string(unit_count) + " units");
    }

    close();
    remove_case_file_set(path);
    try {
        copy_template(template_path, path);
        // Nothing of the previous case stays: its network, indexes, tables,
        // global variables, modes and options, species and output state.
        empty_model();
    } catch (const std::exception& failure) {
        throw std::string(failure.what());
    }

    input_file.set_file(path);
    initialize(path);

    const auto& info = case_layout::groups::case_information;
    const auto& descr = case_layout::elements::user_unit_descr;
    const auto& dims = case_layout::elements::user_unit_dims;
    input_file.write_string_elements(std::string(info.name), std::string(descr.name), 1, 1, 1,
                                     descr.width, padded_to(user_units, unit_count));
    input_file.write_string_elements(std::string(info.name), std::string(dims.name), 1, 1, 1,
                                     dims.width, padded_to(user_dimensions, unit_count));
    // The lists belong to the new case, not to its first save: committed
    // now, so that a first save that fails (a full disk) rolls back to a
    // case that holds them and a retry lands.
    try {
        input_file.flush();
    } catch (...) {
        try {
            input_file.roll_back();
        } catch (...) {
        }
        throw;
    }
    case_stamp = input_file.get_change_stamp();

    retire_properties({&modes_and_options});
    modes_and_options = make_mode_option_properties();
    get_globvar_data();
    seq_counter = 0;
    is_new_case = true;
}
