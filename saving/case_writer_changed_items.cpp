// The writers that every save runs over every item: a modified item gets its
// general block (the descriptive values the caller can change), its position
// and its connections rewritten; physical components, nodes and control
// components then go on to their specification arrays.
#include <algorithm>
#include <optional>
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
using case_cell_writer::write_int;
using case_cell_writer::write_text;

// The values of an item's general block; what a kind does not store is left
// empty and not written.
struct general_block {
    std::string comment;
    std::string date_mod;
    bool disused = false;
    std::string keywords;
    // Set for physical components alone. An optional left empty means its element in the cell is
    // not touched, so whatever the file holds there stays.
    std::optional<std::string> material_name;
    std::optional<std::string> model_name;
    std::optional<int> element_count;
    std::string name;
    std::optional<std::string> reference_id;
    std::optional<float> angle;
    // Physical components, control components and nodes fill this; signal lines leave it empty.
    std::optional<int> sort_sequence;
    std::optional<int> use_action_table;
    std::string user_name;
};

// Fills the fields that all four kinds of item share. The optional ones stay empty until the
// calling writer sets those its kind stores, so a new kind starts from here and adds its own.
general_block common_values(const flumo_item& item, std::string keywords) {
    general_block block;
    block.comment = item.get_comment();
    block.date_mod = item.get_date_mod();
    block.disused = item.is_disused();
    block.keywords = std::move(keywords);
    block.name = item.get_name();
    block.user_name = item.get_user_name();
    return block;
}

// Writes one item's block into the given cell of its group. The plain fields are written on each
// call, even when empty, so a cleared comment or name replaces the old text; an optional field
// without a value is passed over.
void write_general_block(case_cell_writer::cell_writes& writes, const layout::group_def& group,
                         int cell, const general_block& block) {
    // The block carries no colour: this element and the RGB one below get zero for items of each
    // kind.
    write_int(writes, group, el::color, cell, 0);
    write_text(writes, group, el::comment, cell, block.comment);
    write_text(writes, group, el::date_time_modify, cell, block.date_mod);
    write_int(writes, group, el::is_disused, cell, block.disused ? 1 : 0);
    write_text(writes, group, el::keywords, cell, block.keywords);
    if (block.material_name) {
        write_text(writes, group, el::material_name, cell, *block.material_name);
    }
    if (block.model_name) {
        write_text(writes, group, el::model_name, cell, *block.model_name);
    }
    if (block.element_count) {
        write_int(writes, group, el::n_elements, cell, *block.element_count);
    }
    write_text(writes, group, el::name, cell, block.name);
    if (block.reference_id) {
        write_text(writes, group, el::reference_id, cell, *block.reference_id);
    }
    write_int(writes, group, el::rgb_color, cell, 0);
    if (block.angle) {
        write_float(writes, group, el::rotate_angle, cell, *block.angle);
    }
    if (block.sort_sequence) {
        write_int(writes, group, el::sort_sequence, cell, *block.sort_sequence);
    }
    if (block.use_action_table) {
        write_int(writes, group, el::use_action_table, cell, *block.use_action_table);
    }
    write_text(writes, group, el::user_name, cell, block.user_name);
}

// The cell of an item that is found by its key; every such item has one by
// the time the changed-item writers run.
int cell_by_key(const item_cell_directory& cells, const flumo_item& item) {
    // A cell number of zero or less counts as not found. Throwing here ends the save before
    // anything is written for the item at a position that belongs to no cell.
    const int cell = cells.cell_of(item.get_key_as_string());
    if (cell <= 0) {
        throw std::runtime_error(item.get_key_as_string() + " (" + item.get_complete_name_spec() +
                                 ") has no cell in the case file");
    }
    return cell;
}

} // namespace

// Unlike the other writers here, which take one item per call, this one passes over the whole list
// that the checks gathered in the save state. Each component in it reaches the specification
// writer, while the general block, position and node keys are rewritten only for a modified one.
void flumo_model::save_phys_comp_input(case_save_state& state) {
    case_cell_writer::cell_writes& writes = state.writes;
    const auto& group = layout::groups::h_components;
    // Without a cell in the component group there is nothing to write into.
    if (writes.highest_cell(group) == 0) {
        return;
    }
    // One writer serves the whole pass, because the cells it reads ahead for a block are meant for
    // the write_physical calls that follow. Its callback holds the save state by reference, so the
    // writer must not outlive this call.
    specification_writer specifications{
        writes, [this, &state](flumo_table& table) { save_table(state, table); }, state.journal};
    // The components' specification cells are read a block of components
    // at a time.
    constexpr std::size_t read_ahead_count = 1024;
    const std::vector<flumo_component*>& to_write = state.physical_to_write;
    for (std::size_t at = 0; at < to_write.size(); ++at) {
        // With 2500 components the read-ahead runs at positions 0, 1024 and 2048; the min cuts the
        // last block to the 452 that remain, which keeps the subspan inside the list.
        if (at % read_ahead_count == 0) {
            specifications.read_ahead_physical(
                std::span(to_write).subspan(at, std::min(read_ahead_count, to_write.size() - at)));
        }
        flumo_component& component = *to_write[at];
        // A pipe of an old input type has no profile to fill; the profile
        // follows a change of the length or of the profile table only.
        bool profile_filled = at < state.profile_filled.size() && state.profile_filled[at];
        // A profile that the recalculation has filled is not filled again. A position beyond the
        // end of the flags counts as not filled, so such a pipe is still handled here if its
        // properties changed.
        if (!profile_filled && component.is_pipe() && !component.properties_unchanged() &&
            component.contains_property("Profile")) {
            // The fill has to come before write_physical below, which is told through the flag
            // that the table has new contents.
            component.fill_profile_table();
            profile_filled = true;
        }
        // The component's own number serves as its cell, without the directory look-up that
        // control components and signal lines go through.
        const int cell = component.get_comp_num();
        // A component may be in the list for a changed property alone; it then skips this block
        // and goes straight to its specifications.
        if (component.is_modified()) {
            general_block block =
                common_values(component, keywords2_list(component.get_keywords()));
            block.material_name = component.get_material_name();
            block.model_name = component.get_model_name();
            block.element_count = component.get_num_elements();
            block.reference_id = component.get_ref_id();
            block.angle = component.get_angle_rad();
            block.sort_sequence = component.get_sequence_number();
            if (component.has_action_table()) {
                block.use_action_table = component.is_action_table_used() ? 1 : 0;
            }
            write_general_block(writes, group, cell, block);
            case_cell_writer::write_floats(writes, group, el::comp_centre_pos, cell,
                                           component.get_position());
            // Each slot starts as unreferenced, so a point that lost its node overwrites the key
            // left in the file. With nodes at points 1 and 3 only, slots 0 and 2 get keys and the
            // others keep the unreferenced mark.
            std::vector<std::string> node_keys(layout::node_key_count,
                                               std::string(layout::unreferenced_key));
            // The loop covers the fixed number of slots in the file, not the number of points the
            // component has.
            for (int point = 1; point <= layout::node_key_count; ++point) {
                if (component.is_node_connected(point)) {
                    node_keys[static_cast<std::size_t>(point - 1)] =
                        component.get_connected_node(point).get_key_as_string();
                }
            }
            case_cell_writer::write_texts(writes, group, el::h_node_keys, cell, node_keys);
        }
        specifications.write_physical(component, profile_filled);
    }
}

void flumo_model::save_ctrl_comp_input(case_save_state& state, flumo_component& component) {
    case_cell_writer::cell_writes& writes = state.writes;
    const auto& group = layout::groups::c_components;
    // Must precede the look-up: cell_by_key throws for a component that the directory does not
    // list.
    state.control_cells.ensure_loaded(writes, group);
    const int cell = cell_by_key(state.control_cells, component);
    if (component.is_modified()) {
        general_block block = common_values(component, keywords2_list(component.get_keywords()));
        block.reference_id = component.get_ref_id();
        block.angle = component.get_angle_rad();
        block.sort_sequence = component.get_sequence_number();
        write_general_block(writes, group, cell, block);
        case_cell_writer::write_floats(writes, group, el::comp_touch_pos, cell,
                                       component.get_position());
        // Empty key and zero stand for no link. They are written as well, so a link removed from
        // the model also disappears from the file.
        std::string linked_key;
        int link = 0;
        // A node at point 1 takes precedence and gives link 1. Otherwise a Sensor with a line into
        // its input 1 stores the component at that line's output end and the connection point
        // there; a line leaving point 2 gives link 2.
        if (component.is_node_connected(1)) {
            linked_key = component.get_connected_node(1).get_key_as_string();
            link = 1;
        } else if (component.get_type_name() == "Sensor" &&
                   component.is_sigline_connected(1, true)) {
            // Only the first line at the input is used; the condition above ensures that there is
            // one.
            flumo_sig_line* line = component.get_connected_sigline(1, true).front();
            flumo_component* source = line->get_output_component();
            linked_key = source->get_key_as_string();
            link = source->get_connect_point(*line);
        }
        write_text(writes, group, el::h_comp_key, cell, linked_key);
        write_int(writes, group, el::c_comp_hcomp_con, cell, link);
    }
    specification_writer specifications{
        writes, [this, &state](flumo_table& table) { save_table(state, table); }, state.journal};
    // Runs for unmodified components too, since a property may have changed without the
    // component's own flag.
    specifications.write_control(component, cell);
}

void flumo_model::save_node_input(case_save_state& state, flumo_node& node) {
    case_cell_writer::cell_writes& writes = state.writes;
    const auto& group = layout::groups::h_nodes;
    // The group index counts from 0 and cells from 1, so index 0 is cell 1.
    const int cell = node.get_group_index() + 1;
    if (node.is_modified()) {
        general_block block = common_values(node, keywords2_list(node.get_keywords()));
        block.sort_sequence = node.get_sequence_number();
        write_general_block(writes, group, cell, block);
        case_cell_writer::write_floats(writes, group, el::abs_position, cell, node.get_position());
    }
    specification_writer specifications{
        writes, [this, &state](flumo_table& table) { save_table(state, table); }, state.journal};
    // The look-up is a binary search, so the list of new nodes must be complete and in address
    // order before the first node is written; otherwise a new node could be taken for an old one.
    specifications.write_node(node, state.is_new_in_this_save(node));
}

void flumo_model::save_sig_line_input(case_save_state& state, flumo_sig_line& line) {
    // Lines have no specification arrays to go on to, so an unmodified line is finished here,
    // before the directory is loaded.
    if (!line.is_modified()) {
        return;
    }
    case_cell_writer::cell_writes& writes = state.writes;
    const auto& group = layout::groups::signal_lines;
    state.sig_line_cells.ensure_loaded(writes, group);
    const int cell = cell_by_key(state.sig_line_cells, line);
    write_general_block(writes, group, cell,
                        common_values(line, keywords2_list(line.get_keywords())));
    // Both ends are set: the checks before the save refuse a line without.
    const flumo_component* source = line.get_output_component();
    const flumo_component* destination = line.get_input_component();
    // The source, at the line's output end, comes first and the destination second.
    case_cell_writer::write_texts(writes, group, el::c_comp_keys, cell,
                                  {source->get_key_as_string(), destination->get_key_as_string()});
    // Same order as the keys above: a line from point 3 of its source to channel 1 of its
    // destination stores 3, then 1. Changing one order without the other would pair each point
    // with the wrong component.
    case_cell_writer::write_ints(
        writes, group, el::sig_chnl_ndx, cell,
        {line.get_output_connection_point(), line.get_input_connection_point()});
    write_text(writes, group, el::signal_type, cell, line.get_signal_line_type());
}
