/*
 * Keeps, for one group of the case file, which cell each item key occupies and which cells are
 * free. ensure_loaded reads the group's keys once and must run before the other methods, which
 * work on memory alone and write nothing to the file. Keys live in a sorted list searched by
 * halving, and keys that would break its order go to a side map.
 */
#include "saving/item_cell_directory.h"

#include <algorithm>
#include <string>

namespace {

// The entry of the key in entries sorted by key, live or freed, or nullptr.
template <class Entries> auto* entry_of(Entries& entries, const std::string& key) {
    // Needs the entries sorted by key; a freed key is still found, with cell 0, so callers check
    // the cell too.
    auto found = std::lower_bound(
        entries.begin(), entries.end(), key,
        [](const auto& entry, const std::string& wanted) { return entry.first < wanted; });
    return found != entries.end() && found->first == key ? &*found : nullptr;
}

} // namespace

void item_cell_directory::ensure_loaded(case_cell_writer::cell_writes& writes,
                                        const case_layout::group_def& group) {
    if (loaded) {
        return;
    }
    highest = writes.highest_cell(group);
    if (highest > 0) {
        const auto keys = writes.read_texts(group, *group.key_element, 1, highest);
        // An element of more than one value per cell gives each cell's first.
        const std::size_t stride = keys.size() / static_cast<std::size_t>(highest);
        in_order.reserve(static_cast<std::size_t>(highest));
        for (int cell = 1; cell <= highest; ++cell) {
            // With 3 cells and 6 texts the stride is 2, so cell 3 reads text 4.
            const std::string& key = keys[static_cast<std::size_t>(cell - 1) * stride];
            if (key == case_layout::free_key) {
                free_cells.insert(cell);
            } else {
                in_order.emplace_back(key, cell);
            }
        }
        // Of cells holding the same key the lowest counts: the sort keeps
        // the cell order among equal keys.
        std::stable_sort(in_order.begin(), in_order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // A dropped duplicate's cell is not put among the free cells either, so take_cell does not
        // hand it out.
        in_order.erase(std::unique(in_order.begin(), in_order.end(),
                                   [](const auto& a, const auto& b) { return a.first == b.first; }),
                       in_order.end());
    }
    loaded = true;
}

int item_cell_directory::cell_of(const std::string& key) const {
    const auto* entry = entry_of(in_order, key);
    if (entry != nullptr && entry->second > 0) {
        return entry->second;
    }
    // Returns 0 for a key without a cell, which is unambiguous because cells count from 1.
    auto found = out_of_order.find(key);
    return found == out_of_order.end() ? 0 : found->second;
}

int item_cell_directory::take_cell(const std::string& key) {
    int cell = 0;
    if (free_cells.empty()) {
        cell = ++highest;
    } else {
        cell = *free_cells.begin();
        free_cells.erase(free_cells.begin());
    }
    // Appending keeps the list sorted without moving entries: after "A" and "C", "D" is appended,
    // while a new "B" goes to the side map.
    if (in_order.empty() || in_order.back().first < key) {
        in_order.emplace_back(key, cell);
    } else if (auto* entry = entry_of(in_order, key)) {
        entry->second = cell;
        out_of_order.erase(key);
    } else {
        out_of_order.insert_or_assign(key, cell);
    }
    return cell;
}

int item_cell_directory::free_cell(const std::string& key) {
    int cell = 0;
    if (auto* entry = entry_of(in_order, key); entry != nullptr && entry->second > 0) {
        cell = entry->second;
        // The entry stays with cell 0, so the order holds and take_cell can fill it again.
        entry->second = 0;
    } else {
        auto found = out_of_order.find(key);
        if (found == out_of_order.end()) {
            return 0;
        }
        cell = found->second;
        out_of_order.erase(found);
    }
    free_cells.insert(cell);
    return cell;
}
