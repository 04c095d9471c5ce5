// Bringing a case made for older definitions up to date with the template
// case of the bin directory. The upgrade is one transaction: the case's file
// set is backed up first, the new case is built and saved at a path of its
// own, and only then renamed over the case. Whatever fails before that
// leaves the case's files as they were and the model reloaded from them; a
// refusal that comes before the backup writes nothing at all.
#include <algorithm>
#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "definitions/flumo_definitions.h"
#include "model/case_element_reader.h"
#include "model/case_file_layout.h"
#include "model/case_file_paths.h"
#include "model/flumo_model.h"
#include "saving/case_backup_files.h"

namespace {

namespace fs = std::filesystem;

constexpr std::array<const char*, 12> month_texts = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
const std::string work_path_suffix = "_upgrading";

std::string definition_date(vexis_file& file) {
    return case_element_reader::last_text(file, case_layout::groups::flumo,
                                          case_layout::elements::date_time_hyf);
}

void remove_quietly(const std::string& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

void remove_case_outputs(const std::string& case_path) {
    remove_quietly(case_file_with_extension(case_path, "hyo"));
    remove_quietly(case_file_with_extension(case_path, "hyx"));
}

std::string failure_text(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (const std::string& text) {
        return text;
    } catch (...) {
        return "unknown failure";
    }
}

} // namespace

std::vector<int> flumo_model::pars_date_time(std::string text) {
    const int year = std::stoi(text.substr(0, 4));
    const std::string month_text = text.substr(5, 3);
    const auto month_found = std::find(month_texts.begin(), month_texts.end(), month_text);
    const int month = static_cast<int>(month_found - month_texts.begin()) + 1;
    const int day = std::stoi(text.substr(9, 2));
    const int hour = std::stoi(text.substr(12, 2));
    const int minute = std::stoi(text.substr(15, 2));
    return {year, month, day, hour, minute};
}

void flumo_model::upgrade_model() {
    upgrade_hyi();
    save_model_input();
}

void flumo_model::upgrade_hyi() {
    const std::string template_path = definitions->get_bin_directory() + "untitled.hyi";
    vexis_file template_file(template_path);
    template_file.open('r');
    std::string template_text;
    try {
        template_text = definition_date(template_file);
    } catch (...) {
        template_file.close();
        throw;
    }
    template_file.close();
    const std::vector<int> template_date = pars_date_time(template_text);
    if (!input_file.is_open()) {
        input_file.open('u');
    }
    const std::vector<int> case_date = pars_date_time(definition_date(input_file));
    // Lexicographic: the first field in which the two differ decides.
    if (!(template_date > case_date)) {
        return;
    }

    const std::string case_path = get_case_path();
    // The output as it was: the save of unsaved edits below deletes it.
    case_backup backup = back_up_case_outputs(case_path);
    if (is_modified()) {
        // Unsaved edits go into the case before it is backed up, so the
        // backup and the rebuilt case both hold them.
        try {
            save_model_input();
        } catch (...) {
            remove_backup(backup);
            throw;
        }
    }
    close();
    try {
        back_up_case_input(backup, case_path);
    } catch (...) {
        initialize(case_path);
        throw;
    }
    const upgrade_work_area work_area(case_path, work_path_suffix);
    const std::string& work_path = work_area.work_path();
    bool replaced = false;
    try {
        {
            flumo_model old(backup.case_copy, flumobin);
            old.upgrade_components();
            new_flumo_case(work_path);
            // The unit system first: values are copied in the units in use.
            carry_case_values(old);
            copy_all_from_model(old, 0.0f, 0.0f);
            carry_network_data(old);
        }
        save_model_input();
        close();
        fs::rename(work_path, case_path);
        replaced = true;
        remove_case_outputs(work_path);
        remove_case_outputs(case_path);
        initialize(case_path);
    } catch (...) {
        const std::string text = failure_text(std::current_exception());
        close();
        remove_quietly(work_path);
        remove_case_outputs(work_path);
        std::string state = "the case is unchanged";
        try {
            if (replaced) {
                restore_from_backup(backup);
            }
            initialize(case_path);
            remove_backup(backup);
        } catch (const std::exception& restore_failure) {
            state = "the case could not be reopened (" + std::string(restore_failure.what()) +
                    "); its backup is kept as " + backup.case_copy;
        }
        throw std::runtime_error("Upgrade of " + case_path + " failed, " + state + ": " + text);
    }
}
