// The specification arrays of items: 36 slots per cell holding each input
// specification's value, status and text (a choice's entry or a table
// column's chain key). The writers read an item's arrays, patch the slots of
// the specifications that changed, write tables into their chains, and write
// the arrays back when anything changed.
#pragma once

#include <functional>
#include <memory>
#include <span>

#include "items/flumo_component.h"
#include "items/flumo_node.h"
#include "items/flumo_table.h"
#include "saving/case_cell_writer.h"
#include "saving/case_save_state.h"

// Whether a property's slots are written in this save: a changed input of
// the item's kind, or a changed table.
inline bool takes_part_in_save(const flumo_property& property, flumo_property_types input_type) {
    const flumo_property_type_data& data = property.type_data();
    if (data.property_type == input_type && property.is_modified()) {
        return true;
    }
    return flumo_property::is_table_field(data.property_spec_inp_fld) &&
           property.get_table().is_modified();
}

// A sensor: a control component of the class SENSOR. A component read from
// a case file may carry the class in its type key alone.
inline bool is_sensor_component(const flumo_item& item) {
    return item.get_class_name() == "SENSOR" || item.get_class_sort_key() == "SENSOR";
}

// Specification cells read ahead of the writers.
struct read_ahead_slots;

struct specification_writer {
    case_cell_writer::cell_writes& writes;
    // Writes a table into its chains and gives its new columns their keys.
    std::function<void(flumo_table&)> save_table;
    save_undo_journal& journal;

    // The operational and the common cell of a physical component, and its
    // action-table keys. Clears the component's new flag. A profile table
    // that this save filled already is not filled again.
    void write_physical(flumo_component& component, bool profile_filled);
    // A node's cell; a node that took its cell in this save starts from
    // empty slots, never from what an earlier owner of the cell left there.
    void write_node(flumo_node& node, bool new_in_this_save);
    // A control component's cell u.
    void write_control(flumo_component& component, int cell);
    // Reads the cells that write_physical reads for these components, in
    // blocks of neighbouring cells, before any of them is written: a
    // component's read then neither waits for the writes gathered before it
    // nor reads a single cell.
    void read_ahead_physical(std::span<flumo_component* const> components);

    std::shared_ptr<read_ahead_slots> read_ahead = nullptr;
};
