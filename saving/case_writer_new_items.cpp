// The first save of an item: it takes a cell of its group (the lowest free
// one, else one after the highest) and the elements that only the first save
// writes: its key, type keys, fixed flags, and its type's counts and
// input-field letters (a physical component's with its specifications). A physical component also
// takes its operational and common specification cells with keys of their own.
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "model/case_file_layout.h"
#include "model/flumo_model.h"
#include "saving/case_cell_writer.h"
#include "saving/case_save_state.h"
#include "saving/case_writer_specifications.h"

namespace {

namespace layout = case_layout;
namespace el = case_layout::elements;
using case_cell_writer::write_float;
using case_cell_writer::write_floats;
using case_cell_writer::write_int;
using case_cell_writer::write_ints;
using case_cell_writer::write_text;
using case_cell_writer::write_texts;

// The keys of the cells of a group that are not free, as a key set for
// drawing new keys that the file does not hold yet.
std::map<std::string, int> keys_of_owned_cells(case_cell_writer::cell_writes& writes,
                                               const layout::group_def& group,
                                               const layout::element_def& element,
                                               const item_cell_directory& cells) {
    std::map<std::string, int> keys;
    const int highest = cells.highest_cell();
    // A group with no cells yields an empty set here; going on would ask for cells 1 to 0 and
    // divide by zero in the stride.
    if (highest <= 0) {
        return keys;
    }
    const auto texts = writes.read_texts(group, element, 1, highest);
    // An element may hold several texts per cell, and the first of them is taken as the key. With
    // 3 cells and 6 texts the stride is 2, so cell 2 is read at index 2.
    const std::size_t stride = texts.size() / static_cast<std::size_t>(highest);
    for (int cell = 1; cell <= highest; ++cell) {
        if (!cells.is_free(cell)) {
            // If two cells hold the same key, the lower cell keeps the entry.
            keys.try_emplace(texts[static_cast<std::size_t>(cell - 1) * stride], cell);
        }
    }
    return keys;
}

} // namespace

// Works through the components to be written and leaves their new mark set.
// specification_writer::write_physical clears it later, and needs it until then to start from
// empty slots instead of reading the cells and to gather the input-field letters.
bool flumo_model::save_new_phys_comp(case_save_state& state) {
    case_cell_writer::cell_writes& writes = state.writes;
    const auto& components = layout::groups::h_components;
    const auto& operational = layout::groups::h_ope_spec_val;
    const auto& common = layout::groups::h_com_spec_val;
    bool any_new = false;
    std::map<std::string, int> operational_keys;
    std::map<std::string, int> common_keys;
    for (flumo_component* written : state.physical_to_write) {
        flumo_component& component = *written;
        if (!component.is_new()) {
            continue;
        }
        // The directories and key sets are loaded once, at the first new component, so a save
        // without one skips this reading. The directories come first because the key sets ask them
        // for the highest cell and the free ones.
        if (!any_new) {
            state.physical_cells.ensure_loaded(writes, components);
            state.operational_cells.ensure_loaded(writes, operational);
            state.common_cells.ensure_loaded(writes, common);
            // Each key set is read from the group that refers to the cells: operational keys from
            // the components, common keys from the operational cells.
            operational_keys =
                keys_of_owned_cells(writes, components, el::spec_oper_key, state.physical_cells);
            common_keys = keys_of_owned_cells(writes, operational, el::spec_comm_key,
                                              state.operational_cells);
        }
        any_new = true;
        // The three numbers are captured before they change. When the save fails, save_model_input
        // rolls back the file and runs the journal, so the component no longer points at cells
        // that were never committed.
        state.journal.record([&component, cell = component.get_comp_num(),
                              operational_cell = component.get_oper_index(),
                              common_cell = component.get_com_index()] {
            component.set_comp_num(cell);
            component.set_oper_index(operational_cell);
            component.set_com_index(common_cell);
        });
        const std::string key_text = component.get_key_as_string();
        const std::string type_key = component.get_class_sort_key();
        const int cell = state.physical_cells.take_cell(key_text);
        // A physical component keeps the cell number itself, counted from 1, while control
        // components and nodes keep the cell number less one.
        component.set_comp_num(cell);
        write_text(writes, components, el::h_comp_key, cell, key_text);
        write_text(writes, components, el::class_name, cell, type_key);
        write_text(writes, components, el::class_sort_key, cell, type_key);
        write_text(writes, components, el::comp_type, cell, component.get_physcomp_type());
        for (const auto* flag : {&el::flip_horizontal, &el::flip_vertical, &el::has_dynamic_text,
                                 &el::inputready_flags, &el::is_valid_connect}) {
            write_int(writes, components, *flag, cell, 0);
        }
        write_text(writes, components, el::comp_sp_inp_stat, cell, "H");
        write_floats(writes, components, el::comp_centre_pos, cell, component.get_position());

        // The key is drawn from seq_counter, which write_case stores as next_seq_nr only after the
        // new items have been handled.
        const std::string operational_key = get_unique_key(
            &operational_keys, layout::key_letter::operational_spec_cell, seq_counter);
        // The same key goes into the component's cell and the operational cell, and the common key
        // below joins the operational and common cells likewise. The keys make the link, because
        // each directory picks its own cell and the three numbers can differ.
        write_text(writes, components, el::spec_oper_key, cell, operational_key);
        const int operational_cell = state.operational_cells.take_cell(operational_key);
        component.set_oper_index(operational_cell);
        write_text(writes, operational, el::spec_oper_key, operational_cell, operational_key);

        const std::string common_key =
            get_unique_key(&common_keys, layout::key_letter::common_spec_cell, seq_counter);
        write_text(writes, operational, el::spec_comm_key, operational_cell, common_key);
        write_text(writes, operational, el::class_sort_key, operational_cell, type_key);
        const int common_cell = state.common_cells.take_cell(common_key);
        component.set_com_index(common_cell);
        write_text(writes, common, el::spec_comm_key, common_cell, common_key);
        write_text(writes, common, el::class_sort_key, common_cell, type_key);

        // The counts are used by position: 0 is n_his of the common cell, 1 is n_his and 2 is
        // n_hcs of the operational cell. An unknown type or a shorter list throws, which fails the
        // whole save.
        const std::vector<int>& counts = state.type_facts.at(type_key).spec_counts;
        write_int(writes, common, el::n_his, common_cell, counts.at(0));
        write_int(writes, operational, el::n_his, operational_cell, counts.at(1));
        write_int(writes, operational, el::n_hcs, operational_cell, counts.at(2));
        write_texts(writes, components, el::conn_line_keys, cell,
                    {std::string(layout::unreferenced_key), std::string(layout::unreferenced_key)});
        // The input-field letters of both cells follow with the component's
        // specifications, in the same pass over its properties.
    }
    if (any_new) {
        for (const auto* group : {&components, &common, &operational}) {
            case_cell_writer::write_n_group(writes, *group, num_phys_comps);
        }
    }
    // A true result makes save_model_input delete the case's "hyx" file once the save is
    // committed.
    return any_new;
}

// Called by write_case for one new component at a time. The new mark stays set, since
// write_control must still see it; write_case clears it after the input is saved.
void flumo_model::save_new_ctrl_comp(case_save_state& state, flumo_component& component) {
    case_cell_writer::cell_writes& writes = state.writes;
    const auto& group = layout::groups::c_components;
    state.control_cells.ensure_loaded(writes, group);
    // Read before take_cell, which raises the highest cell when no free one is left. The group
    // size written below builds on this earlier value: 4 before the call gives 5.
    const int highest_before = state.control_cells.highest_cell();
    const std::string key_text = component.get_key_as_string();
    const std::string type_key = component.get_class_sort_key();
    const int cell = state.control_cells.take_cell(key_text);
    state.journal.record(
        [&component, before = component.get_comp_num()] { component.set_comp_num(before); });
    // Stored counting from 0, so cell 1 becomes number 0; the writes below go on using the cell
    // number.
    component.set_comp_num(cell - 1);

    const saved_type_facts& facts = state.type_facts.at(type_key);
    write_text(writes, group, el::c_comp_key, cell, key_text);
    write_text(writes, group, el::class_name, cell, type_key);
    write_text(writes, group, el::comp_type, cell,
               is_sensor_component(component) ? "HYDR_SEN" : "CTR");
    for (const auto* flag : {&el::flip_horizontal, &el::flip_vertical, &el::has_dynamic_text,
                             &el::inputready_flags, &el::is_valid_connect}) {
        write_int(writes, group, *flag, cell, 0);
    }
    write_text(writes, group, el::comp_sp_inp_stat, cell, "C");
    write_floats(writes, group, el::comp_touch_pos, cell, component.get_position());
    write_texts(writes, group, el::spec_ip_fld_cis, cell, facts.input_field_letters);
    write_int(writes, group, el::n_cis, cell, facts.input_field_count);
    case_cell_writer::write_n_group(writes, group, highest_before + 1);

    std::vector<std::string> channel_types(layout::output_channel_count);
    const int outputs = component.get_num_output_channels();
    // Channels count from 1 and the vector from 0, so channel 2 fills position 1. The second bound
    // keeps the index inside the vector, and positions without a channel stay empty.
    for (int channel = 1; channel <= outputs && channel <= layout::output_channel_count;
         ++channel) {
        channel_types[static_cast<std::size_t>(channel - 1)] =
            component.get_output_channel_type(channel);
    }
    write_texts(writes, group, el::chanl_out_type, cell, channel_types);
    write_int(writes, group, el::n_output_chanl, cell, outputs);
    write_int(writes, group, el::n_input_chanl, cell, component.get_num_input_channels());
}

bool flumo_model::save_new_node(case_save_state& state) {
    case_cell_writer::cell_writes& writes = state.writes;
    const auto& group = layout::groups::h_nodes;
    bool any_new = false;
    for (flumo_node* written : state.nodes_to_write) {
        flumo_node& node = *written;
        if (!node.is_new()) {
            continue;
        }
        // Asked for only once a new node turns up, so that the directory can stay unloaded in a
        // save that neither adds nor deletes nodes.
        state.node_cells.ensure_loaded(writes, group);
        any_new = true;
        const std::string key_text = node.get_key_as_string();
        const std::string type_key = node.get_class_sort_key();
        const int cell = state.node_cells.take_cell(key_text);
        // The undo also restores the new mark, because this method clears it itself; without that,
        // a retry would pass the node over and give it no cell.
        state.journal.record([&node, before = node.get_group_index()] {
            node.set_group_index(before);
            node.set_new(true);
        });
        node.set_group_index(cell - 1);
        const saved_type_facts& facts = state.type_facts.at(type_key);
        write_text(writes, group, el::class_name, cell, type_key);
        write_text(writes, group, el::h_node_key, cell, key_text);
        write_floats(writes, group, el::abs_position, cell, node.get_position());
        write_int(writes, group, el::is_valid_connect, cell, 1);
        write_int(writes, group, el::n_nis, cell, facts.spec_counts.at(0));
        write_texts(writes, group, el::spec_ip_fld_nis, cell, facts.input_field_letters);
        node.set_new(false);
        // With the mark cleared, this list is what still tells that the node is new, which
        // write_node has to know so as not to read old slots from its cell.
        state.nodes_new_in_this_save.push_back(&node);
    }
    // Ordered by address, so that a node can be looked up by binary search; std::less gives a
    // total order even for pointers into unrelated objects, which a plain < does not promise.
    std::sort(state.nodes_new_in_this_save.begin(), state.nodes_new_in_this_save.end(),
              std::less<const flumo_node*>());
    // Without a loaded directory the highest cell is asked of the file's writer. The size is
    // written even when no node is new, and is one above the highest cell: 7 gives 8.
    const int highest =
        state.node_cells.is_loaded() ? state.node_cells.highest_cell() : writes.highest_cell(group);
    case_cell_writer::write_n_group(writes, group, highest + 1);
    return any_new;
}

// The line object is given no cell number here; its key in the file is what leads back to the
// cell, as when the cells of deleted lines are freed.
void flumo_model::save_new_sig_line(case_save_state& state, flumo_sig_line& line) {
    case_cell_writer::cell_writes& writes = state.writes;
    const auto& group = layout::groups::signal_lines;
    state.sig_line_cells.ensure_loaded(writes, group);
    const std::string key_text = line.get_key_as_string();
    const int cell = state.sig_line_cells.take_cell(key_text);
    write_text(writes, group, el::sig_line_key, cell, key_text);
    write_int(writes, group, el::is_valid_connect, cell, 1);
    // Recorded for a failed save, after which the line must count as new again to be given a cell
    // by the next one.
    state.journal.record([&line] { line.set_new(true); });
    line.set_new(false);
}
