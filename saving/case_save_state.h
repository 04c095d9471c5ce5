// What one save of a case keeps while it runs: the cells of the item groups
// (read once per save), the type facts of the definition database it needs,
// the nodes that got their cell in this save, and the journal that puts the
// model back as it was when the save fails and its writes are rolled back.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "saving/item_cell_directory.h"

class flumo_component;
class flumo_node;

// Undo steps, run newest first.
class save_undo_journal {
  public:
    void record(std::function<void()> undo) { steps.push_back(std::move(undo)); }
    // Remembers a value of the model so that a failed save restores it.
    template <class Value> void keep(Value& place) {
        record([&place, before = place] { place = before; });
    }
    void undo_all() {
        while (!steps.empty()) {
            auto step = std::move(steps.back());
            steps.pop_back();
            step();
        }
    }

  private:
    std::vector<std::function<void()>> steps;
};

// The facts of one item type that the first save of its items writes.
struct saved_type_facts {
    std::vector<int> spec_counts;
    // Node and control types: the input-field letters as written, 36 of them.
    std::vector<std::string> input_field_letters;
    // Control types: how many letters the type has before the filling.
    int input_field_count = 0;
};

struct case_save_state {
    item_cell_directory physical_cells;
    item_cell_directory operational_cells;
    item_cell_directory common_cells;
    item_cell_directory node_cells;
    item_cell_directory control_cells;
    item_cell_directory sig_line_cells;
    // By type key, gathered by the checks before the first write.
    std::map<std::string, saved_type_facts> type_facts;
    // The physical components and nodes that this save writes, in key
    // order: the new ones and those with a change of their own or of a
    // property. The checks gather them in their pass over every item, so
    // that the writers and the reset after the save pass over these alone.
    std::vector<flumo_component*> physical_to_write;
    std::vector<flumo_node*> nodes_to_write;
    // By position in physical_to_write: whether this save's recalculation
    // filled the component's profile table. Nothing changes its inputs
    // before the writers run, so they leave such a table as it is.
    std::vector<bool> profile_filled;
    // Nodes that took their cell in this save; their slots start empty.
    std::set<const flumo_node*> nodes_new_in_this_save;
    // Whether a table was written: the table groups' sizes are then set
    // once, before the save's last writes.
    bool tables_written = false;
    save_undo_journal journal;
};
