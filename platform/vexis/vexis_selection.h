// The cells a call selects through its index ranges, and where each element
// keeps them: the storage layout of the data.
#ifndef VEXIS_SELECTION_H
#define VEXIS_SELECTION_H

#include <cstdint>
#include <vector>

#include "vexis_definitions.h"

namespace vexis {

// Selected cells of a group, split into the index over all dimensions but
// the last ("outer", row order over the declared sizes, 0-based) and the
// last dimension's index (0-based). Both lists ascend; the caller's buffer
// holds cell (outer[j], last[i]) at position j * last.size() + i.
struct selection {
    std::vector<std::int64_t> outer;
    std::vector<std::int64_t> last;

    std::int64_t cells() const {
        return static_cast<std::int64_t>(outer.size()) * static_cast<std::int64_t>(last.size());
    }
};

// Checks the group's first ndims ranges against its dimensions and lists
// the cells they select. cell_bytes bounds the total so that sizes stay in
// range; a selection with an empty range selects nothing.
selection select_cells(const group_def& group, const int* ranges, std::int64_t cell_bytes);

// An element's data in a group is cut into tiles: a tile holds up to `rows`
// consecutive outer indexes times up to `columns` consecutive last indexes,
// stored row after row (last index fastest, as in the caller's buffer), so
// that a row's cells copy to and from the buffer in one piece. A stored tile
// holds only the columns up to the highest one written, in every row; a
// write beyond them widens every row of the tile. Missing tiles and columns
// read as the element's blank value.
struct tile_layout {
    std::int64_t outer = 1;   // outer cells of the group
    std::int64_t rows = 1;    // outer indexes per tile
    std::int64_t columns = 1; // last-dimension indexes per tile
    std::int64_t cell_bytes = 4;

    tile_layout(const group_def& group, const element_def& element);
    // The outer indexes held by tiles of row block `block` (the last block
    // may be short).
    std::int64_t rows_in(std::int64_t block) const;
};

} // namespace vexis

#endif
