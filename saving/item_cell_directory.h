// The cells of one item group of a case file as a save sees them: which key
// owns which cell, which cells are free, and the highest cell in use. It is
// read from the group's key element once per save and kept current as the
// save frees, takes and appends cells, so no item needs a search of the file.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/case_file_layout.h"
#include "saving/case_cell_writer.h"

class item_cell_directory {
  public:
    // Reads the key element of every cell of the group, unless done before.
    void ensure_loaded(case_cell_writer::cell_writes& writes, const case_layout::group_def& group);
    bool is_loaded() const { return loaded; }

    // The cell number (from 1) that holds the key, or 0 when none does. Of
    // cells holding the same key the lowest counts.
    int cell_of(const std::string& key) const;
    // The lowest free cell, or else the cell after the highest, now owned by
    // the key.
    int take_cell(const std::string& key);
    // Marks the cell of the key free; returns its number, or 0 when the key
    // has no cell.
    int free_cell(const std::string& key);
    bool is_free(int cell) const { return free_cells.contains(cell); }
    int highest_cell() const { return highest; }

  private:
    bool loaded = false;
    // The keys and their cells in key order, each key once, with cell 0
    // once freed: a save takes the cells of its new items in key order, so
    // nearly every key goes in at the end. A key taken below the last one
    // goes into `out_of_order` instead, which keeps any order in n log n.
    std::vector<std::pair<std::string, int>> in_order;
    std::map<std::string, int> out_of_order;
    std::set<int> free_cells;
    int highest = 0;
};
