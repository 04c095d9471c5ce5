// How a model comes into being, loads a case, and lets go of its files; its
// flags and plain accessors.
#include <algorithm>
#include <filesystem>
#include <iostream>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <stdexcept>
#include <utility>

#include "definitions/definition_file_name.h"
#include "definitions/flumo_definitions.h"
#include "model/case_file_layout.h"
#include "model/case_file_paths.h"
#include "model/flumo_model.h"
#include "model/model_release_hook.h"
#include "model/program_version_reader.h"

namespace {

// The key counter of a case: the file holds the next number to use, and key
// numbers have seven digits.
constexpr int lowest_next_seq_nr = 1;
constexpr int highest_next_seq_nr = case_layout::max_key_number + 1;

bool file_exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

} // namespace

flumo_model::flumo_model(const std::string& case_path, const std::string& bin_dir)
    : flumobin(with_trailing_separator(bin_dir)) {
    refuse_nul_in_path(bin_dir, "bin directory");
    refuse_nul_in_path(case_path, "case path");
    if (find_definition_file(flumobin).empty()) {
        throw std::invalid_argument("Not a valid Flumo bin directory,  flumodef.dat not found: " +
                                    flumobin + "flumodef.dat");
    }
    definitions = get_definitions();
    try {
        definitions->load(flumobin);
    } catch (const std::runtime_error& failure) {
        std::cout << failure.what() << std::flush;
    }
    try {
        initialize(case_path);
    } catch (...) {
        // The destructor of a model that was never completed does not run:
        // close what initialize opened before passing the failure on.
        try {
            close();
        } catch (...) {
        }
        throw;
    }
}

flumo_model::~flumo_model() {
    // The engine must not reach a model that is gone.
    notify_model_released(this);
    try {
        close();
    } catch (...) {
    }
    // What a caller still shares outlives the model: items leave their
    // network, and the model-level properties pass to their shared owner.
    set_keep_let_go_items(false);
    retire_all_items();
    for (auto& retired : retired_components) {
        let_go(std::move(retired));
    }
    for (auto& retired : retired_nodes) {
        let_go(std::move(retired));
    }
    for (auto& retired : retired_sig_lines) {
        let_go(std::move(retired));
    }
    retire_properties({&global_variables, &modes_and_options});
}

void flumo_model::set_keep_let_go_items(bool keep) {
    keep_let_go_items = keep;
}

void flumo_model::initialize(std::string path) {
    refuse_nul_in_path(path, "case path");
    // A model that already holds a case reloads from a clean state.
    empty_model();
    if (!file_exists(path)) {
        new_flumo_case(path);
        return;
    }
    const std::string output_path = case_file_with_extension(path, "hyo");
    node_type_names = {"Hydraulic node", "Heat node", "Zoutlek node"};
    input_file = vexis_file(path);
    output_file = vexis_file(output_path);
    input_file.open('u');
    // Read before the case: a save that another writer commits while the
    // case is read refuses this model's next save.
    case_stamp = input_file.get_change_stamp();

    std::vector<int> next_seq_nr(1);
    input_file.get_int_element(std::string(case_layout::groups::case_information.name),
                               std::string(case_layout::elements::next_seq_nr.name), 1, 1, 1,
                               next_seq_nr);
    if (next_seq_nr[0] < lowest_next_seq_nr || next_seq_nr[0] > highest_next_seq_nr) {
        throw std::runtime_error("Next_seq_nr of the case file is out of range: " +
                                 std::to_string(next_seq_nr[0]));
    }
    seq_counter = next_seq_nr[0] - 1;
    max_species = definitions->max_species;

    // The first pass gives the items the factors of the case's units.
    read_unit_system();
    read_physical_comp();
    read_nodes();
    read_control_comp();
    read_signal_lines();
    read_values(true);
    // The maps index the items the passes made all at once, so that the
    // first look-up or edit after the load does not do it for them.
    physical_components.index_waiting_items();
    control_components.index_waiting_items();
    nodes.index_waiting_items();
    signal_lines.index_waiting_items();

    // The value pass has cleared the modified flags; what the output's indices
    // and messages set is cleared again.
    if (file_exists(output_path)) {
        load_output_state();
        reset_modified();
    }
    release_load_buffers();
    is_loaded = true;
}

void flumo_model::release_load_buffers() {
    // Nothing is written while a case loads, so closing commits nothing.
    input_file.close();
    input_file.open('u');
    if (output_file.is_open()) {
        output_file.close();
        output_file.open('u');
    }
#ifdef __GLIBC__
    // The load's many short-lived blocks leave free memory spread between
    // the items it made; a few milliseconds here return its pages.
    malloc_trim(0);
    destroyed_items_at_trim = flumo_item::destroyed_count();
#endif
}

void flumo_model::return_memory_of_destroyed_items() {
#ifdef __GLIBC__
    // Items freed since the last time, against a quarter of the network:
    // the heap is walked once for as many items as it holds, at most.
    const std::uint64_t destroyed = flumo_item::destroyed_count() - destroyed_items_at_trim;
    const std::size_t live =
        physical_components.size() + control_components.size() + nodes.size() + signal_lines.size();
    if (destroyed < std::max<std::uint64_t>(4096, live / 4)) {
        return;
    }
    malloc_trim(0);
    destroyed_items_at_trim = flumo_item::destroyed_count();
#endif
}

void flumo_model::load_output_state() {
    try {
        output_file.open('u');
        if (output_file.get_int_attribute("OUTPUT_TIME", "N_timesteps") > 0) {
            reload_component_indices();
            load_steady_messages();
            load_unsteady_messages();
        }
        return;
    } catch (const std::exception& failure) {
        // An output that a program left partial or damaged must not make an
        // intact case unopenable: the case opens as one without output.
        std::cout << "The output file " << output_file.get_filename()
                  << " could not be read, so the case opens without output: " << failure.what()
                  << std::endl;
        output_failure = failure.what();
    }
    output_unreadable = true;
    try {
        output_file.close();
    } catch (...) {
    }
    for (auto& entry : loaded_messages) {
        forget_loaded_messages(entry.first);
    }
    auto unbind = [](flumo_item& item) {
        for (auto& entry : item) {
            flumo_property& property = entry.second;
            const flumo_property_types type = property.get_property_type();
            if (type != HIS && type != HCS && type != CIS && type != NIS) {
                property.set_group_index(0);
            }
        }
    };
    for (auto& entry : physical_components) {
        unbind(entry.second);
    }
    for (auto& entry : control_components) {
        unbind(entry.second);
    }
    for (auto& entry : nodes) {
        unbind(entry.second);
    }
}

void flumo_model::close() {
    if (input_file.is_open()) {
        input_file.close();
    }
    if (output_file.is_open()) {
        output_file.close();
    }
    tables_loaded = false;
    numcolumns_loaded = false;
    charcolumns_loaded = false;
    table_index.clear();
    release_output_records();
}

void flumo_model::empty_model() {
    close();
    parts_settings = std::make_unique<property_parts_setting::remembered_settings>();
    output_unreadable = false;
    output_failure.clear();
    retire_all_items();
    sig_line_keys.clear();
    deleted_nodes.clear();
    deleted_ctrl_comps.clear();
    deleted_phys_comps.clear();
    deleted_sig_lines.clear();
    num_phys_comps = 0;
    num_ctrl_comps = 0;
    num_nodes = 0;
    num_sig_lines = 0;
    seq_counter = 0;
    number_of_species = 0;
    species_block_size = 0;
    node_type_names.clear();
    retire_properties({&global_variables, &modes_and_options});
    unit_factors.clear();
    current_units.clear();
    unit_group.clear();
    num_tables = 0;
    num_numcolumns = 0;
    num_charcolumns = 0;
    time_steps.clear();
    num_time_steps = 0;
    steady_messages_pending = true;
    unsteady_messages_pending = true;
    modified = false;
    is_loaded = false;
}

void flumo_model::retire_all_items() {
    auto retire_from = [this](auto& items) {
        while (!items.empty()) {
            let_go(items.extract(items.begin()));
        }
    };
    retire_from(physical_components);
    retire_from(control_components);
    retire_from(nodes);
    retire_from(signal_lines);
}

void flumo_model::retire_properties(
    std::initializer_list<std::map<std::string, flumo_property>*> property_sets) {
    for (std::map<std::string, flumo_property>* properties : property_sets) {
        if (!properties->empty()) {
            retired_properties->sets.push_back(std::move(*properties));
            properties->clear();
        }
    }
    if (!keep_let_go_items) {
        // share_property hands out shares of the owner that the sets now
        // belong to: without one they are freed here.
        retired_properties = std::make_shared<let_go_property_sets>();
    }
}

namespace {

// An item that a caller still shares after the model let go of it leaves
// the network: the items it was joined to may be freed.
void leave_network(flumo_item& item) {
    item.set_number_of_species(nullptr);
    switch (item.get_item_type()) {
    case physical:
    case control:
        static_cast<flumo_component&>(item).forget_joints();
        break;
    case node:
        static_cast<flumo_node&>(item).disconnect();
        break;
    case signal_line:
        static_cast<flumo_sig_line&>(item).forget_joints();
        break;
    }
}

template <typename Entry, typename Retired>
void let_go_of(Entry entry, Retired& retired, bool keep) {
    if (entry.empty()) {
        return;
    }
    if (keep) {
        retired.push_back(std::move(entry));
        return;
    }
    if (entry.mapped().use_count() > 1) {
        leave_network(*entry.mapped());
    }
}

} // namespace

void flumo_model::let_go(phys_comp_map::node_type entry) {
    if (!entry.empty()) {
        notify_item_released(this, *entry.mapped());
    }
    let_go_of(std::move(entry), retired_components, keep_let_go_items);
}

void flumo_model::let_go(node_map::node_type entry) {
    if (!entry.empty()) {
        notify_item_released(this, *entry.mapped());
    }
    let_go_of(std::move(entry), retired_nodes, keep_let_go_items);
}

void flumo_model::let_go(sig_line_map::node_type entry) {
    if (!entry.empty()) {
        notify_item_released(this, *entry.mapped());
    }
    let_go_of(std::move(entry), retired_sig_lines, keep_let_go_items);
}

bool flumo_model::is_modified() {
    if (modified) {
        return true;
    }
    auto any_modified = [](auto& items) {
        return items.any_item_changed([](const flumo_item& item) { return item.is_modified(); });
    };
    return any_modified(physical_components) || any_modified(control_components) ||
           any_modified(nodes) || any_modified(signal_lines);
}

void flumo_model::set_modified(bool flag) {
    modified = flag;
}

std::string flumo_model::get_flumobin() {
    return flumobin;
}

std::string flumo_model::get_case_path() {
    return input_file.get_filename();
}

std::uint64_t flumo_model::flm_get_hash() {
    return hash;
}

int flumo_model::get_number_of_species() const {
    return number_of_species;
}

std::vector<std::string> flumo_model::get_possible_phys_comp_type() {
    return definitions->get_possible_phys_comp_type();
}

std::vector<std::string> flumo_model::get_possible_ctrl_comp_type() {
    return definitions->get_possible_ctrl_comp_type();
}

std::vector<std::string> flumo_model::get_possible_node_type() {
    return definitions->get_possible_node_type();
}

int flumo_model::get_element_size_def(std::string& element) const {
    return definitions->get_element_size(element);
}

int flumo_model::get_element_size_hyi(std::string& element) {
    return input_file.get_element_size(element);
}

int flumo_model::GetFileVersion(const char* path, std::string& version) {
    if (path == nullptr) {
        return program_version_unreadable;
    }
    return read_program_version(path, version);
}

std::string flumo_model::get_flumo_version() {
    std::vector<std::string> version(1);
    input_file.get_string_element(std::string(case_layout::groups::flumo.name),
                                  std::string(case_layout::elements::flumo_version.name), 1, 1, 1,
                                  0, version);
    return version[0];
}
