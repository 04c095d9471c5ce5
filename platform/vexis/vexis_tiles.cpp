// Reading and writing an element's data tile by tile (layout in
// vexis_selection.h).
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "vexis_container.h"

namespace vexis {

namespace {

// A run of consecutive selected indexes (of the outer or the last list)
// that fall into one tile block.
struct block_run {
    std::size_t begin;
    std::size_t end;
    std::int64_t block;
};

std::vector<block_run> block_runs(const std::vector<std::int64_t>& indexes,
                                  std::int64_t block_size) {
    std::vector<block_run> runs;
    for (std::size_t i = 0; i < indexes.size();) {
        std::int64_t block = indexes[i] / block_size;
        std::int64_t next_block_start = (block + 1) * block_size;
        std::size_t end = i;
        while (end < indexes.size() && indexes[end] < next_block_start) {
            ++end;
        }
        runs.push_back({i, end, block});
        i = end;
    }
    return runs;
}

inline void copy_cell(char* to, const char* from, std::int64_t bytes) {
    if (bytes == 4) {
        std::memcpy(to, from, 4);
    } else {
        std::memcpy(to, from, bytes);
    }
}

char blank_byte(const element_def& element) {
    return element.type == 'C' ? ' ' : '\0';
}

// The tile of one row block and one column block, as far as a call uses it.
struct tile_part {
    const tile_layout& layout;
    const block_run& rows;
    const block_run& columns;
    std::int64_t tile_rows;

    std::int64_t local_row(std::int64_t outer) const { return outer - rows.block * layout.rows; }
    std::int64_t local_column(std::int64_t last) const {
        return last - columns.block * layout.columns;
    }
    // Position of a cell in a tile whose rows hold `stride` columns, in
    // cells.
    std::int64_t offset(std::int64_t outer, std::int64_t last, std::int64_t stride) const {
        return local_row(outer) * stride + local_column(last);
    }
    // Bytes a stored column adds to the tile.
    std::int64_t column_bytes() const { return tile_rows * layout.cell_bytes; }
};

// Number of stored columns of a tile of the given size, checked.
std::int64_t stored_columns(const tile_part& part, std::int64_t bytes, const group_def& group,
                            const element_def& element) {
    std::int64_t column_bytes = part.column_bytes();
    if (bytes <= 0 || bytes % column_bytes != 0 || bytes / column_bytes > part.layout.columns) {
        throw failure(bad_file, "the stored data of element " + element.name + " in group " +
                                    group.name + " is damaged (a block of " +
                                    std::to_string(bytes) + " bytes)");
    }
    return bytes / column_bytes;
}

// Calls visit(part, rowid, stored columns) for every tile the selection
// touches; rowid is -1 for a tile not stored yet.
template <class Lookup, class Visit>
void visit_tiles(const tile_layout& layout, const group_def& group, const element_def& element,
                 const selection& cells, blob_cursor& blob, Lookup lookup, Visit visit) {
    std::vector<block_run> column_runs = block_runs(cells.last, layout.columns);
    for (const block_run& rows : block_runs(cells.outer, layout.rows)) {
        for (const block_run& columns : column_runs) {
            tile_part part{layout, rows, columns, layout.rows_in(rows.block)};
            std::int64_t present = 0;
            std::int64_t rowid = lookup(rows.block, columns.block);
            if (rowid >= 0) {
                present = stored_columns(part, blob.open(rowid), group, element);
            }
            visit(part, rowid, present);
        }
    }
}

} // namespace

std::int64_t container::tile_rowid(std::int64_t group, std::int64_t element, std::int64_t row_block,
                                   std::int64_t column_block) {
    find_tile_->bind(1, group).bind(2, element).bind(3, row_block).bind(4, column_block);
    std::int64_t rowid = -1;
    bool is_blob = true;
    if (find_tile_->step()) {
        rowid = find_tile_->integer(0);
        is_blob = find_tile_->integer(1) != 0;
    }
    find_tile_->reset();
    if (!is_blob) {
        throw failure(bad_file, "stored data is damaged (a block that is not binary data)");
    }
    return rowid;
}

void container::read_tiles(const group_def& group, const element_def& element,
                           const selection& cells, char* buf) {
    tile_layout layout(group, element);
    const std::int64_t cell_bytes = layout.cell_bytes;
    const std::int64_t last_count = static_cast<std::int64_t>(cells.last.size());
    const char blank = blank_byte(element);
    blob_cursor blob(db_->handle(), false);
    std::vector<char> scratch;
    auto lookup = [&](std::int64_t row_block, std::int64_t column_block) {
        return tile_rowid(group.id, element.id, row_block, column_block);
    };
    visit_tiles(
        layout, group, element, cells, blob, lookup,
        [&](const tile_part& part, std::int64_t, std::int64_t present) {
            const block_run& rows = part.rows;
            const block_run& columns = part.columns;
            std::int64_t first_column = part.local_column(cells.last[columns.begin]);
            std::int64_t last_column =
                std::min(part.local_column(cells.last[columns.end - 1]), present - 1);
            std::size_t run_length = columns.end - columns.begin;
            bool consecutive = cells.last[columns.end - 1] - cells.last[columns.begin] ==
                               static_cast<std::int64_t>(run_length) - 1;
            if (part.tile_rows == 1 && consecutive) {
                // One row of consecutive cells: straight from the tile into
                // the buffer.
                char* out = buf + (rows.begin * last_count + columns.begin) * cell_bytes;
                std::int64_t stored = std::max<std::int64_t>(0, last_column - first_column + 1);
                blob.read(out, stored * cell_bytes, first_column * cell_bytes);
                std::memset(out + stored * cell_bytes, blank, (run_length - stored) * cell_bytes);
                return;
            }
            // The stored part of the selected rows, from the first selected
            // cell to the last stored one; each row then holds `present`
            // columns, in the order of the caller's buffer.
            std::int64_t first =
                part.offset(cells.outer[rows.begin], cells.last[columns.begin], present);
            std::int64_t stored_in_run = 0;
            if (last_column >= first_column) {
                std::int64_t end =
                    part.local_row(cells.outer[rows.end - 1]) * present + last_column + 1;
                scratch.resize((end - first) * cell_bytes);
                blob.read(scratch.data(), (end - first) * cell_bytes, first * cell_bytes);
                stored_in_run = consecutive ? last_column - first_column + 1 : 0;
            }
            for (std::size_t o = rows.begin; o < rows.end; ++o) {
                char* out = buf + (o * last_count + columns.begin) * cell_bytes;
                std::int64_t row_at = part.local_row(cells.outer[o]) * present - first;
                if (consecutive) {
                    if (stored_in_run > 0) {
                        std::memcpy(out, scratch.data() + (row_at + first_column) * cell_bytes,
                                    stored_in_run * cell_bytes);
                    }
                    std::memset(out + stored_in_run * cell_bytes, blank,
                                (run_length - stored_in_run) * cell_bytes);
                    continue;
                }
                for (std::size_t t = columns.begin; t < columns.end; ++t, out += cell_bytes) {
                    std::int64_t column = part.local_column(cells.last[t]);
                    if (column < present) {
                        copy_cell(out, scratch.data() + (row_at + column) * cell_bytes, cell_bytes);
                    } else {
                        std::memset(out, blank, cell_bytes);
                    }
                }
            }
        });
}

void container::write_tiles(const group_def& group, const element_def& element,
                            const selection& cells, const char* buf) {
    tile_layout layout(group, element);
    const std::int64_t cell_bytes = layout.cell_bytes;
    const std::int64_t last_count = static_cast<std::int64_t>(cells.last.size());
    blob_cursor blob(db_->handle(), true);
    statement insert(db_->handle(), "INSERT INTO vexis_tile(grp, element, rowblock, colblock, "
                                    "data) VALUES(?1, ?2, ?3, ?4, ?5)");
    statement update(db_->handle(), "UPDATE vexis_tile SET data=?1 WHERE rowid=?2");
    std::vector<char> scratch;
    std::vector<char> stored;
    auto lookup = [&](std::int64_t row_block, std::int64_t column_block) {
        return tile_rowid(group.id, element.id, row_block, column_block);
    };
    visit_tiles(
        layout, group, element, cells, blob, lookup,
        [&](const tile_part& part, std::int64_t rowid, std::int64_t present) {
            const block_run& rows = part.rows;
            const block_run& columns = part.columns;
            std::int64_t needed = part.local_column(cells.last[columns.end - 1]) + 1;
            // Copies the run's cells from the buffer into scratch, which
            // holds the tile with rows of `stride` columns from tile cell
            // `first` on.
            auto overlay = [&](std::int64_t first, std::int64_t stride) {
                for (std::size_t o = rows.begin; o < rows.end; ++o) {
                    const char* in = buf + (o * last_count + columns.begin) * cell_bytes;
                    for (std::size_t t = columns.begin; t < columns.end; ++t, in += cell_bytes) {
                        std::int64_t at =
                            part.offset(cells.outer[o], cells.last[t], stride) - first;
                        copy_cell(scratch.data() + at * cell_bytes, in, cell_bytes);
                    }
                }
            };
            if (needed > present) {
                // The tile is new or grows: its rows widen to `needed`
                // columns, and it is written whole.
                scratch.assign(needed * part.column_bytes(), blank_byte(element));
                if (present > 0) {
                    stored.resize(present * part.column_bytes());
                    blob.read(stored.data(), present * part.column_bytes(), 0);
                    const std::int64_t row_bytes = present * cell_bytes;
                    for (std::int64_t r = 0; r < part.tile_rows; ++r) {
                        std::memcpy(scratch.data() + r * needed * cell_bytes,
                                    stored.data() + r * row_bytes, row_bytes);
                    }
                }
                overlay(0, needed);
                statement& store = rowid >= 0 ? update : insert;
                store.bind_blob(rowid >= 0 ? 1 : 5, scratch.data(), scratch.size());
                if (rowid >= 0) {
                    store.bind(2, rowid);
                } else {
                    store.bind(1, group.id).bind(2, element.id).bind(3, rows.block);
                    store.bind(4, columns.block);
                }
                store.run();
                return;
            }
            std::int64_t first =
                part.offset(cells.outer[rows.begin], cells.last[columns.begin], present);
            std::int64_t end =
                part.offset(cells.outer[rows.end - 1], cells.last[columns.end - 1], present) + 1;
            std::int64_t selected =
                static_cast<std::int64_t>((rows.end - rows.begin) * (columns.end - columns.begin));
            scratch.resize((end - first) * cell_bytes);
            if (selected != end - first) {
                blob.read(scratch.data(), (end - first) * cell_bytes, first * cell_bytes);
            }
            overlay(first, present);
            blob.write(scratch.data(), (end - first) * cell_bytes, first * cell_bytes);
        });
}

} // namespace vexis
