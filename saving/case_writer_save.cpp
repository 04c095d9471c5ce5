// Saving a case: the case-wide values, the cells of deleted items freed, new
// items given their cells, changed items rewritten, the key counter and the
// program version. A save lands whole or not at all: its writes form one
// transaction of the container file that the save commits at its end; a
// save that fails rolls it back and puts back what it had changed in the
// model, so a later save starts from the same state again.
#include <climits>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "container/replaced_file.h"
#include "model/case_file_layout.h"
#include "model/case_file_paths.h"
#include "model/flumo_model.h"
#include "saving/case_cell_writer.h"
#include "saving/case_save_state.h"

namespace {

namespace layout = case_layout;
namespace el = case_layout::elements;

void delete_file_quietly(const std::string& path) {
    if (!path.empty()) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
}

// Frees the cells of the deleted items of one kind; numbers whose key no
// cell holds (an item added and deleted between two saves) are passed over.
bool free_deleted_cells(case_cell_writer::cell_writes& writes, item_cell_directory& cells,
                        const layout::group_def& group, const std::vector<int>& numbers) {
    if (numbers.empty()) {
        return false;
    }
    cells.ensure_loaded(writes, group);
    bool freed = false;
    for (int number : numbers) {
        if (number < 0 || number > layout::max_key_number) {
            continue;
        }
        const int cell = cells.free_cell(layout::make_key_text(group.key_letter, number));
        if (cell > 0) {
            case_cell_writer::write_text(writes, group, *group.key_element, cell,
                                         std::string(layout::free_key));
            freed = true;
        }
    }
    return freed;
}

// The change stamp that a commit gives the file after `stamp`.
int next_stamp(int stamp) {
    return stamp == INT_MAX ? 0 : stamp + 1;
}

// Whether another process replaced the case file (by a rename, as an
// upgrade does) since the model opened it; a failure to tell is a no.
bool replaced_by_another(vexis_file& file) {
    try {
        return file.was_replaced();
    } catch (const vexis_exception&) {
        return false;
    }
}

void roll_back_quietly(vexis_file& file) {
    try {
        file.roll_back();
    } catch (...) {
        // The file is at its last commit whatever the roll back reports: a
        // write that was never committed never reaches the disk.
    }
}

// Rolls back a save that failed; true when the failure came of another
// process having replaced the file.
bool roll_back_failed_save(vexis_file& file) {
    const bool replaced = replaced_by_another(file);
    roll_back_quietly(file);
    return replaced;
}

} // namespace

std::runtime_error flumo_model::second_writer_refusal() const {
    return std::runtime_error("The case file " + input_file.get_filename() +
                              " was changed by another writer since this model read or last "
                              "saved it; the save is refused and the file is left as that writer "
                              "left it. Open the case again to change it.");
}

void flumo_model::lock_unchanged_case(int expected) {
    try {
        input_file.begin_update();
        if (input_file.get_change_stamp() == expected) {
            return;
        }
    } catch (const vexis_exception&) {
        // A file replaced since it was opened refuses the lock.
        if (!replaced_by_another(input_file)) {
            throw;
        }
    }
    // Nothing of this save was written.
    roll_back_quietly(input_file);
    throw second_writer_refusal();
}

void flumo_model::recalculate_written_hcs(case_save_state& state) {
    const std::vector<float> globals = get_globvar_hcs();
    if (glob_var_modified()) {
        // Every component in use takes the new global values, so every one
        // of them is written.
        re_calculate_hcs();
        state.physical_to_write.clear();
        for (auto& entry : physical_components) {
            state.physical_to_write.push_back(&entry.second);
        }
        return;
    }
    state.profile_filled.assign(state.physical_to_write.size(), false);
    for (std::size_t at = 0; at < state.physical_to_write.size(); ++at) {
        flumo_component* component = state.physical_to_write[at];
        if (component->get_num_hcs() != 0 && component->is_modified()) {
            // The recalculation fills the profile table first.
            component->recalculate_hcs(globals, *parts_settings);
            state.profile_filled[at] = true;
        }
    }
}

void flumo_model::reset_written(case_save_state& state) {
    // What reset_modified does, for the items this save wrote: the others
    // had nothing to reset.
    modified = false;
    for (flumo_component* component : state.physical_to_write) {
        component->reset_modified();
    }
    for (auto& [key, component] : control_components) {
        component.reset_modified();
    }
    for (flumo_node* node : state.nodes_to_write) {
        node->reset_modified();
    }
    for (auto& [name, variable] : global_variables) {
        variable.set_modified(false);
    }
}

bool flumo_model::write_case(case_save_state& state) {
    case_cell_writer::cell_writes& writes = state.writes;
    bool changed = false;
    check_before_save(state);
    const auto& info = layout::groups::case_information;
    case_cell_writer::write_text(writes, info, el::case_tag, 1, std::string(layout::program_tag));
    recalculate_written_hcs(state);
    save_unit_system(state);
    save_mode_and_options(state);
    save_glob_vars(state);

    changed |= free_deleted_cells(writes, state.node_cells, layout::groups::h_nodes, deleted_nodes);
    changed |= free_deleted_cells(writes, state.physical_cells, layout::groups::h_components,
                                  deleted_phys_comps);
    for (const auto* group : {&layout::groups::h_components, &layout::groups::h_com_spec_val,
                              &layout::groups::h_ope_spec_val}) {
        case_cell_writer::write_n_group(writes, *group, num_phys_comps);
    }
    changed |= free_deleted_cells(writes, state.control_cells, layout::groups::c_components,
                                  deleted_ctrl_comps);
    case_cell_writer::write_n_group(writes, layout::groups::c_components, num_ctrl_comps);
    changed |= free_deleted_cells(writes, state.sig_line_cells, layout::groups::signal_lines,
                                  deleted_sig_lines);

    changed |= save_new_phys_comp(state);
    save_phys_comp_input(state);
    for (auto& entry : control_components) {
        // Named apart from the loop head: the journal's lambda captures it.
        flumo_component& component = entry.second;
        if (component.is_new()) {
            save_new_ctrl_comp(state, component);
            changed = true;
        }
        save_ctrl_comp_input(state, component);
        if (component.is_new()) {
            component.set_new(false);
            state.journal.record([&component] { component.set_new(true); });
        }
    }
    changed |= save_new_node(state);
    for (flumo_node* node : state.nodes_to_write) {
        save_node_input(state, *node);
    }
    for (auto& [key, line] : signal_lines) {
        if (line.is_new()) {
            save_new_sig_line(state, line);
            changed = true;
        }
        save_sig_line_input(state, line);
    }
    if (state.tables_written) {
        case_cell_writer::write_table_group_sizes(writes);
    }
    case_cell_writer::write_int(writes, info, el::next_seq_nr, 1, seq_counter + 1);

    std::string version;
    GetFileVersion((flumobin + "steady.exe").c_str(), version);
    case_cell_writer::write_text(writes, layout::groups::flumo, el::flumo_version, 1, version);
    return changed;
}

void flumo_model::save_model_input() {
    if (is_loaded) {
        if (!input_file.is_open()) {
            input_file.open('u');
        }
        // Another writer's save refuses this one before anything is lost,
        // the output file included.
        lock_unchanged_case(case_stamp);
    }
    if (output_file.is_open()) {
        output_file.close();
    }
    {
        // The records may still read the output: their close of it, which
        // frees its pages, is left to the background.
        replaced_file_pin deleted_output(output_file.get_filename());
        delete_file_quietly(output_file.get_filename());
        keep_with_output_records(std::move(deleted_output));
    }
    output_unreadable = false;
    output_failure.clear();
    if (!is_loaded) {
        return;
    }
    // Whatever was written before belongs to no save; committing it now lets
    // a failed save take back exactly its own writes. That commit raises the
    // stamp once; nobody else could commit meanwhile. A commit that fails
    // (a full disk) is rolled back like the save, so that a retry can land.
    try {
        input_file.flush();
    } catch (...) {
        if (roll_back_failed_save(input_file)) {
            throw second_writer_refusal();
        }
        throw;
    }
    const int flushed_stamp = next_stamp(case_stamp);
    case_stamp = flushed_stamp;
    lock_unchanged_case(flushed_stamp);

    // The item writers' cells go out in runs before the commit.
    case_save_state state(input_file);
    state.journal.keep(seq_counter);
    state.journal.keep(num_tables);
    state.journal.keep(num_numcolumns);
    state.journal.keep(num_charcolumns);
    bool changed = false;
    try {
        changed = write_case(state);
        state.writes.written_out().flush();
        case_stamp = next_stamp(flushed_stamp);
    } catch (...) {
        const bool replaced = roll_back_failed_save(input_file);
        state.journal.undo_all();
        if (replaced) {
            throw second_writer_refusal();
        }
        throw;
    }
    deleted_nodes.clear();
    deleted_phys_comps.clear();
    deleted_ctrl_comps.clear();
    deleted_sig_lines.clear();
    reset_written(state);
    if (changed) {
        delete_file_quietly(case_file_with_extension(get_case_path(), "hyx"));
    }
}
