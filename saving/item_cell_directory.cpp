#include "saving/item_cell_directory.h"

#include "model/case_element_reader.h"
#include "saving/case_cell_writer.h"

void item_cell_directory::ensure_loaded(vexis_file& file, const case_layout::group_def& group) {
    if (loaded) {
        return;
    }
    case_cell_writer::write_out(file);
    highest = file.get_maxdim_index(std::string(group.name));
    if (highest > 0) {
        const auto keys =
            case_element_reader::read_texts(file, group, *group.key_element, 1, highest);
        // An element of more than one value per cell gives each cell's first.
        const std::size_t stride = keys.size() / static_cast<std::size_t>(highest);
        for (int cell = 1; cell <= highest; ++cell) {
            const std::string& key = keys[static_cast<std::size_t>(cell - 1) * stride];
            if (key == case_layout::free_key) {
                free_cells.insert(cell);
            } else {
                cell_by_key.try_emplace(key, cell);
            }
        }
    }
    loaded = true;
}

int item_cell_directory::cell_of(const std::string& key) const {
    auto found = cell_by_key.find(key);
    return found == cell_by_key.end() ? 0 : found->second;
}

int item_cell_directory::take_cell(const std::string& key) {
    int cell = 0;
    if (free_cells.empty()) {
        cell = ++highest;
    } else {
        cell = *free_cells.begin();
        free_cells.erase(free_cells.begin());
    }
    // Keys are mostly taken in ascending order: the hint at the end then
    // places them without a search.
    cell_by_key.insert_or_assign(cell_by_key.end(), key, cell);
    return cell;
}

int item_cell_directory::free_cell(const std::string& key) {
    auto found = cell_by_key.find(key);
    if (found == cell_by_key.end()) {
        return 0;
    }
    const int cell = found->second;
    cell_by_key.erase(found);
    free_cells.insert(cell);
    return cell;
}
