/*
 * Turns a caller's start, end and step triples into zero-based positions, and decides how a
 * group's cells are cut into tiles. Both views treat a group as a table: the last dimension gives
 * the columns, and all the others are folded into one row number. select_cells checks the ranges
 * and builds an ascending index_list for each direction, which lower_bound can then search from
 * any position.
 */
#include "vexis_selection.h"

#include <algorithm>
#include <climits>
#include <string>

#include "vexis_failure.h"

namespace vexis {

namespace {

struct checked_range {
    std::int64_t start = 1;
    std::int64_t step = 1;
    std::int64_t count = 0;
};

checked_range check_range(const group_def& group, int dim, const int* triple) {
    checked_range range;
    range.start = triple[0];
    std::int64_t end = triple[1];
    range.step = triple[2];
    std::string where = "range " + std::to_string(dim + 1) + " of group " + group.name;
    if (range.start < 1) {
        throw failure(bad_argument,
                      where + " starts at " + std::to_string(range.start) + "; indexes start at 1");
    }
    if (range.step < 1) {
        throw failure(bad_argument, where + " has step " + std::to_string(range.step) +
                                        "; steps must be positive");
    }
    // From 2 to 10 by 3 counts (10 - 2) / 3 + 1 = 3 indexes: 2, 5 and 8. The bound is tested
    // against 8, the highest index reached, not against the given end; a size of 0 sets no bound.
    range.count = end < range.start ? 0 : (end - range.start) / range.step + 1;
    std::int64_t size = group.dims[dim];
    std::int64_t highest = range.start + (range.count - 1) * range.step;
    if (range.count > 0 && size > 0 && highest > size) {
        throw failure(bad_argument, where + " reaches index " + std::to_string(highest) +
                                        " beyond the size " + std::to_string(size));
    }
    return range;
}

} // namespace

selection select_cells(const group_def& group, const int* ranges, std::int64_t cell_bytes) {
    if (ranges == nullptr) {
        throw failure(bad_argument, "no index ranges given for group " + group.name);
    }
    std::array<checked_range, max_dims> checked;
    std::int64_t cells = 1;
    for (int d = 0; d < group.ndims; ++d) {
        checked[d] = check_range(group, d, ranges + 3 * d);
        // The cap keeps the next multiplication within 64 bits, and a later count of zero still
        // makes the product 0. No early exit: a bad range fails even when another one is empty.
        cells = std::min<std::int64_t>(cells * checked[d].count, INT_MAX);
    }
    selection chosen;
    if (cells == 0) {
        return chosen;
    }
    if (cells * cell_bytes > INT_MAX) {
        throw failure(bad_argument,
                      "the selection of group " + group.name + " exceeds 2 GiB of values");
    }
    const checked_range& last = checked[group.ndims - 1];
    chosen.last = index_list(last.start - 1, last.step, last.count);
    if (group.ndims <= 2) {
        const checked_range& first = group.ndims == 2 ? checked[0] : checked_range{1, 1, 1};
        chosen.outer = index_list(first.start - 1, first.step, first.count);
        return chosen;
    }
    // Outer indexes in row order: the first dimension slowest.
    std::vector<std::int64_t> outer{0};
    // Each pass appends one dimension to the row number: in a 3 by 4 by n group, indexes 2 and 3
    // give 0 * 3 + 1 = 1, then 1 * 4 + 2 = 6. Steps are positive, so the list comes out ascending,
    // as the binary search needs.
    for (int d = 0; d + 1 < group.ndims; ++d) {
        std::vector<std::int64_t> next;
        next.reserve(outer.size() * checked[d].count);
        for (std::int64_t base : outer) {
            for (std::int64_t i = 0; i < checked[d].count; ++i) {
                std::int64_t index = checked[d].start - 1 + i * checked[d].step;
                next.push_back(base * group.dims[d] + index);
            }
        }
        outer.swap(next);
    }
    chosen.outer = index_list(std::move(outer));
    return chosen;
}

std::size_t index_list::lower_bound(std::size_t from, std::int64_t value) const {
    if (listed_) {
        return static_cast<std::size_t>(
            std::lower_bound(values_.begin() + from, values_.end(), value) - values_.begin());
    }
    if (value <= first_) {
        return from;
    }
    // Rounds up to the next listed value: with first 4 and step 3, value 8 gives (8 - 4 + 2) / 3 =
    // 2, the position of 10. Past the end the result is count_.
    std::int64_t position = (value - first_ + step_ - 1) / step_;
    return std::clamp<std::size_t>(static_cast<std::size_t>(position), from, count_);
}

tile_layout::tile_layout(const group_def& group, const element_def& element)
    : outer(group.outer_cells()), last_size(group.dims[group.ndims - 1]),
      cell_bytes(element.cell_bytes()) {
    // About 60 KiB per tile: one 64 KiB page holds a whole tile.
    std::int64_t tile_cells = std::max<std::int64_t>(1, 61440 / cell_bytes);
    // A cell above 61440 bytes still gets a tile of one cell.
    if (outer == 1) {
        columns = tile_cells;
    } else if (last_size > 0) {
        // Whole rows where they fit, so that whole-row reads copy tiles whole.
        columns = std::min(last_size, tile_cells);
        rows = std::min(outer, std::max<std::int64_t>(1, tile_cells / columns));
    } else {
        // An open-ended last dimension trades rows for at least 64 columns where they fit: with
        // 4-byte cells and 1000 rows, 15360 cells become 240 rows by 64 columns.
        rows = std::min(outer, std::max<std::int64_t>(1, tile_cells / 64));
        columns = std::max<std::int64_t>(1, tile_cells / rows);
    }
}

std::int64_t tile_layout::rows_in(std::int64_t block) const {
    return std::min(rows, outer - block * rows);
}

std::int64_t tile_layout::grown_stride(std::int64_t block, std::int64_t stored,
                                       std::int64_t needed) const {
    if (last_size > 0) {
        return std::min(columns, last_size - block * columns);
    }
    // Doubling means that appending index by index widens a tile only a few times: 8 stored and 9
    // needed give 16, up to the full tile width.
    return std::min(columns, std::max(needed, 2 * stored));
}

} // namespace vexis
