// The cells a call selects through its index ranges, and where each element
// keeps them: the storage layout of the data.
#ifndef VEXIS_SELECTION_H
#define VEXIS_SELECTION_H

#include <cstdint>
#include <vector>

#include "vexis_definitions.h"

namespace vexis {

// An ascending list of 0-based indexes: an arithmetic run, kept as its
// first index and step, or any list.
class index_list {
  public:
    index_list() = default;
    index_list(std::int64_t first, std::int64_t step, std::int64_t count)
        : first_(first), step_(step), count_(static_cast<std::size_t>(count)) {}
    explicit index_list(std::vector<std::int64_t> values)
        : count_(values.size()), values_(std::move(values)), listed_(true) {}

    std::size_t size() const { return count_; }
    std::int64_t operator[](std::size_t i) const {
        return listed_ ? values_[i] : first_ + static_cast<std::int64_t>(i) * step_;
    }
    std::int64_t back() const { return (*this)[count_ - 1]; }
    // Position of the first index not below value, searching from `from`.
    std::size_t lower_bound(std::size_t from, std::int64_t value) const;

  private:
    std::int64_t first_ = 0;
    std::int64_t step_ = 1;
    std::size_t count_ = 0;
    std::vector<std::int64_t> values_;
    bool listed_ = false;
};

// Selected cells of a group, split into the index over all dimensions but
// the last ("outer", row order over the declared sizes, 0-based) and the
// last dimension's index (0-based). Both lists ascend; the caller's buffer
// holds cell (outer[j], last[i]) at position j * last.size() + i.
struct selection {
    index_list outer;
    index_list last;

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
// row after row (last index fastest), so that reading whole rows copies
// whole runs. A stored tile holds, for each of its rows, the same number of
// columns (its stride): a fixed group's tile holds all its columns from the
// first write on; a variable group's tile widens as writes reach further
// columns, doubling its stride so that appending cell after cell costs
// little. Missing tiles and columns read as the element's blank value.
struct tile_layout {
    std::int64_t outer = 1;     // outer cells of the group
    std::int64_t last_size = 0; // declared size of the last dimension, 0 if variable
    std::int64_t rows = 1;      // outer indexes per tile
    std::int64_t columns = 1;   // last-dimension indexes per tile
    std::int64_t cell_bytes = 4;

    tile_layout(const group_def& group, const element_def& element);
    // The outer indexes held by tiles of row block `block` (the last block
    // may be short).
    std::int64_t rows_in(std::int64_t block) const;
    // The stride of a tile of column block `block` that holds `stored`
    // columns and must hold `needed`.
    std::int64_t grown_stride(std::int64_t block, std::int64_t stored, std::int64_t needed) const;
    // Whether the tiles of the first column block keep their first column
    // apart when stored: those of several rows of a variable group.
    bool keeps_first_column() const { return last_size == 0 && rows > 1; }
};

} // namespace vexis

#endif
