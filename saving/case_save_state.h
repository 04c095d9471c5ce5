// What one save of a case keeps while it runs: its cell writes, through
// which it also reads the file, the cells of the item groups (read once per
// save), the type facts of the definition database it needs, the nodes that
// got their cell in this save, and the journal that puts the model back as
// it was when the save fails and its writes are rolled back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "container/vexis_file.h"
#include "saving/case_cell_writer.h"
#include "saving/item_cell_directory.h"

class flumo_component;
class flumo_node;

// Undo steps, run newest first. A step keeps its captures in place when
// they fit its room, as those that a save records for every item and table
// do, and the steps lie in blocks that never move: a save of many items
// makes one block per nine steps instead of a closure per step and a list
// that grows by copying.
class save_undo_journal {
  public:
    template <class Undo> void record(Undo undo) { steps.emplace_back(std::move(undo)); }
    // Remembers a value of the model so that a failed save restores it.
    template <class Value> void keep(Value& place) {
        record([&place, before = place] { place = before; });
    }
    void undo_all() {
        while (!steps.empty()) {
            // The step is taken off whether or not it throws.
            struct drop_last {
                std::deque<undo_step>& steps;
                ~drop_last() { steps.pop_back(); }
            } drop{steps};
            steps.back().run();
        }
    }

  private:
    class undo_step {
      public:
        template <class Undo> explicit undo_step(Undo undo) {
            if constexpr (sizeof(Undo) <= room && alignof(Undo) <= alignof(void*)) {
                ::new (static_cast<void*>(held)) Undo(std::move(undo));
                act = &act_on<Undo>;
            } else {
                using boxed = std::function<void()>;
                static_assert(sizeof(boxed) <= room);
                ::new (static_cast<void*>(held)) boxed(std::move(undo));
                act = &act_on<boxed>;
            }
        }
        undo_step(const undo_step&) = delete;
        undo_step& operator=(const undo_step&) = delete;
        ~undo_step() { act(held, false); }
        void run() { act(held, true); }

      private:
        static constexpr std::size_t room = 48;
        // Runs the held step, or destroys it.
        template <class Undo> static void act_on(void* place, bool run) {
            Undo& undo = *std::launder(static_cast<Undo*>(place));
            if (run) {
                undo();
            } else {
                undo.~Undo();
            }
        }
        alignas(void*) unsigned char held[room];
        void (*act)(void*, bool);
    };
    std::deque<undo_step> steps;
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
    explicit case_save_state(vexis_file& file) : writes(file) {}

    // Every write of the save into its case file, and every read of the
    // file while the save runs.
    case_cell_writer::cell_writes writes;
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
    // Nodes that took their cell in this save, their slots starting empty:
    // in address order once save_new_node has them all.
    std::vector<const flumo_node*> nodes_new_in_this_save;
    bool is_new_in_this_save(const flumo_node& node) const {
        return std::binary_search(nodes_new_in_this_save.begin(), nodes_new_in_this_save.end(),
                                  &node, std::less<const flumo_node*>());
    }
    // Whether a table was written: the table groups' sizes are then set
    // once, before the save's last writes.
    bool tables_written = false;
    save_undo_journal journal;
};
