// The model's runs of the computation programs steady.exe and unsteady.exe:
// what is saved before a run, the closing of the case files while the
// program has them, and their reopening and the reloading of results after.
#include <cassert>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "computation/program_runner.h"
#include "container/replaced_file.h"
#include "model/case_element_reader.h"
#include "model/case_file_layout.h"
#include "model/flumo_model.h"

namespace {

constexpr const char* steady_program = "steady.exe";
constexpr const char* unsteady_program = "unsteady.exe";
constexpr const char* transient_mode = "Transient mode";
constexpr int mask_bits = 32;

// The file name of the case path without its extension and dot.
std::string case_name_of(const std::string& case_path) {
    const std::size_t separator = case_path.rfind('/');
    const std::string file_name =
        separator == std::string::npos ? case_path : case_path.substr(separator + 1);
    return file_name.size() < 4 ? std::string() : file_name.substr(0, file_name.size() - 4);
}

// The five arguments every computation program takes.
std::vector<std::string> program_arguments(const std::string& case_path,
                                           const std::string& output_path,
                                           const std::string& bin_directory) {
    return {case_path, output_path, bin_directory, bin_directory, case_name_of(case_path)};
}

bool file_exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

bool is_error_message(const flumo_message& message) {
    return message.type == 'E' || message.type == 'T';
}

// The complete name spec and text of the first error message of the items.
template <typename Items> bool find_error_message(Items& items, std::string& found) {
    for (auto& [key, item] : items) {
        for (const flumo_message& message : item.get_all_messages()) {
            if (is_error_message(message)) {
                found = item.get_complete_name_spec() + message.text;
                return true;
            }
        }
    }
    return false;
}

// Whether an item holds an input that changed since the last save. An
// item's own change test counts only the inputs of physical components, not
// those of nodes and control components.
bool has_changed_input(const flumo_item& item) {
    auto changed = [](const flumo_property& property) {
        return property.is_modified() && (property.is_input() || property.has_table());
    };
    if (item.inputs_unchanged()) {
        assert(!item.any_property_unordered(changed));
        return false;
    }
    return item.any_property_unordered(changed);
}

template <typename Items> bool any_changed_input(Items& items) {
    return items.any_item_changed([](const flumo_item& item) { return has_changed_input(item); });
}

} // namespace

// Whether the case file lacks a change the program must see: a changed or
// deleted item, a changed input of any item, a changed global variable, or a
// mode or option that differs from the one the file's View_mask holds. The
// modified flags of modes and options survive a save, so the file itself
// tells whether they were written.
bool flumo_model::has_unsaved_inputs() {
    if (is_modified() || glob_var_modified()) {
        return true;
    }
    if (!deleted_phys_comps.empty() || !deleted_ctrl_comps.empty() || !deleted_nodes.empty() ||
        !deleted_sig_lines.empty()) {
        return true;
    }
    if (any_changed_input(nodes) || any_changed_input(control_components)) {
        return true;
    }
    if (!input_file.is_open()) {
        return true;
    }
    const auto file_mask = static_cast<std::uint32_t>(case_element_reader::last_int(
        input_file, case_layout::groups::case_information, case_layout::elements::view_mask));
    // Bits of the file's mask that no mode or option stands for are not ours
    // to compare.
    std::uint32_t known_bits = 0;
    for (const auto& [name, mode] : modes_and_options) {
        known_bits |= std::uint32_t{1}
                      << ((mode.get_group_index() % mask_bits + mask_bits) % mask_bits);
    }
    return static_cast<std::uint32_t>(get_view_mask()) != (file_mask & known_bits);
}

int flumo_model::read_steady_status() {
    return case_element_reader::last_int(input_file, case_layout::groups::status,
                                         case_layout::elements::status_unsteady);
}

void flumo_model::close_case_files() {
    if (input_file.is_open()) {
        input_file.close();
    }
    if (output_file.is_open()) {
        output_file.close();
    }
}

void flumo_model::run_program(const std::string& program_name) {
    close_case_files();
    const std::string case_path = input_file.get_filename();
    const std::string output_path = output_file.get_filename();
    // The program replaces the output of an earlier run, which the records
    // may still read: the last close of the old file, which frees its pages,
    // is left to the background.
    replaced_file_pin earlier_output(output_path);
    try {
        program_runner::run_executable(flumobin + program_name,
                                       program_arguments(case_path, output_path, flumobin));
    } catch (...) {
        keep_with_output_records(std::move(earlier_output));
        // The program's failure is what the caller hears. The case stays
        // usable: its files are reopened as far as they can be, and an
        // output that a killed program left partial counts as unreadable.
        const std::exception_ptr program_failure = std::current_exception();
        try {
            reopen_after_run();
        } catch (...) {
            // A later save opens the case file again and reports it.
        }
        if (file_exists(output_path)) {
            try {
                output_file.open('u');
            } catch (const std::exception& failure) {
                output_unreadable = true;
                output_failure = failure.what();
            }
        }
        std::rethrow_exception(program_failure);
    }
    // Before this process opens the path again.
    keep_with_output_records(std::move(earlier_output));
    reopen_after_run();
    output_file.open('u');
    output_unreadable = false;
    output_failure.clear();
    // The records of the earlier output are of a file the program replaced;
    // they go before the items are indexed in the new one, whose records
    // take their memory at once.
    release_output_records(false);
}

void flumo_model::reopen_after_run() {
    input_file.open('u');
    // The program's own commits to the case belong to this model's run.
    case_stamp = input_file.get_change_stamp();
}

void flumo_model::run_steady() {
    if (has_unsaved_inputs()) {
        save_model_input();
    }
    run_program(steady_program);
    re_calculate_hcs();
    reindex_and_reload_output();
    steady_messages_pending = true;
    load_steady_messages();
}

void flumo_model::run_unsteady() {
    if (get_property(transient_mode).get_scalar_float() != 1.0f) {
        throw std::runtime_error("Model is not set to transient mode");
    }
    // A save deletes the output file, so a missing output means the steady
    // result, if any, was computed from an older state of the case.
    const bool saved_since_steady_run =
        output_unreadable || !file_exists(output_file.get_filename());
    if (has_unsaved_inputs() || saved_since_steady_run || read_steady_status() == 0) {
        save_model_input();
        run_steady();
    }
    if (read_steady_status() == 0) {
        std::string found;
        if (find_error_message(physical_components, found) ||
            find_error_message(control_components, found) || find_error_message(nodes, found)) {
            throw std::runtime_error("Steady error in component: " + found);
        }
        throw std::runtime_error("Steady error check steady message file");
    }
    run_program(unsteady_program);
    reindex_and_reload_output();
    unsteady_messages_pending = true;
    load_unsteady_messages();
}
