// Reading and writing an element's data tile by tile (layout in
// vexis_selection.h).
#include <algorithm>
#include <array>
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

std::vector<block_run> block_runs(const index_list& indexes, std::int64_t block_size) {
    std::vector<block_run> runs;
    for (std::size_t at = 0; at < indexes.size();) {
        std::int64_t block = indexes[at] / block_size;
        std::size_t end = indexes.lower_bound(at, (block + 1) * block_size);
        runs.push_back({at, end, block});
        at = end;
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
    std::int64_t stride = 0; // stored columns of each row; 0 for a tile not stored

    std::int64_t local_row(std::int64_t outer) const { return outer - rows.block * layout.rows; }
    std::int64_t local_column(std::int64_t last) const {
        return last - columns.block * layout.columns;
    }
    // Position of a cell in the stored tile, in cells.
    std::int64_t offset(std::int64_t outer, std::int64_t last) const {
        return local_row(outer) * stride + local_column(last);
    }
};

// Stored columns per row of a tile of the given size, checked.
std::int64_t stored_stride(const tile_part& part, std::int64_t bytes, const group_def& group,
                           const element_def& element) {
    std::int64_t column_bytes = part.tile_rows * part.layout.cell_bytes;
    if (bytes <= 0 || bytes % column_bytes != 0 || bytes / column_bytes > part.layout.columns) {
        throw failure(bad_file, "the stored data of element " + element.name + " in group " +
                                    group.name + " is damaged (a block of " +
                                    std::to_string(bytes) + " bytes)");
    }
    return bytes / column_bytes;
}

// The selected columns of a run, as offsets from its first one.
struct column_run {
    std::size_t count = 0;   // selected columns in the run
    std::size_t present = 0; // of them, those the stored tile holds
    bool consecutive = false;
    std::int64_t first = 0; // local column of the first
    std::vector<std::int64_t> offsets;

    column_run(const tile_part& part, const index_list& last) {
        const block_run& columns = part.columns;
        count = columns.end - columns.begin;
        first = part.local_column(last[columns.begin]);
        std::int64_t span = part.local_column(last[columns.end - 1]) - first + 1;
        consecutive = span == static_cast<std::int64_t>(count);
        std::size_t stored_end = std::min(
            columns.end,
            last.lower_bound(columns.begin, columns.block * part.layout.columns + part.stride));
        present = stored_end - columns.begin;
        if (!consecutive) {
            for (std::size_t i = 0; i < count; ++i) {
                offsets.push_back(part.local_column(last[columns.begin + i]) - first);
            }
        }
    }
    std::int64_t offset(std::size_t i) const {
        return consecutive ? static_cast<std::int64_t>(i) : offsets[i];
    }
};

// Calls visit(part, rowid) for every tile the selection touches, with the
// part's stride set from the stored tile; rowid is -1 for a tile not stored
// yet.
template <class Lookup, class Visit>
void visit_tiles(const tile_layout& layout, const group_def& group, const element_def& element,
                 const selection& cells, blob_cursor& blob, Lookup lookup, Visit visit) {
    std::vector<block_run> column_runs = block_runs(cells.last, layout.columns);
    for (const block_run& rows : block_runs(cells.outer, layout.rows)) {
        for (const block_run& columns : column_runs) {
            tile_part part{layout, rows, columns, layout.rows_in(rows.block)};
            std::int64_t rowid = lookup(rows.block, columns.block);
            if (rowid >= 0) {
                part.stride = stored_stride(part, blob.open(rowid), group, element);
            }
            visit(part, rowid);
        }
    }
}

bool consecutive_rows(const tile_part& part, const index_list& outer) {
    return outer[part.rows.end - 1] - outer[part.rows.begin] ==
           static_cast<std::int64_t>(part.rows.end - part.rows.begin) - 1;
}

} // namespace

std::int64_t container::tile_rowid(std::int64_t group, std::int64_t element, std::int64_t row_block,
                                   std::int64_t column_block) {
    find_tile_->bind(1, group).bind(2, element).bind(3, row_block).bind(4, column_block);
    std::int64_t rowid = find_tile_->step() ? find_tile_->integer(0) : -1;
    find_tile_->reset();
    return rowid;
}

std::int64_t container::written_tile_rowid(std::int64_t group, std::int64_t element,
                                           std::int64_t row_block, std::int64_t column_block) {
    const std::array<std::int64_t, 4> tile{group, element, row_block, column_block};
    auto found = written_tile_rowids_.find(tile);
    if (found != written_tile_rowids_.end()) {
        return found->second;
    }
    std::int64_t rowid = tile_rowid(group, element, row_block, column_block);
    if (rowid >= 0) {
        written_tile_rowids_.emplace(tile, rowid);
    }
    return rowid;
}

void container::remember_tile_rowid(std::int64_t group, std::int64_t element,
                                    std::int64_t row_block, std::int64_t column_block,
                                    std::int64_t rowid) {
    written_tile_rowids_.insert_or_assign({group, element, row_block, column_block}, rowid);
}

bool container::writes_one_stored_row(const group_def& group, const element_def& element,
                                      const selection& cells) {
    const tile_layout layout(group, element);
    const bool one_tile = cells.outer[0] / layout.rows == cells.outer.back() / layout.rows &&
                          cells.last[0] / layout.columns == cells.last.back() / layout.columns;
    if (!one_tile) {
        return false;
    }
    // The whole row must lie in one page of the file: a row spread over
    // several pages changes page by page.
    if (page_bytes_ == 0) {
        statement query(db_->handle(), "PRAGMA page_size");
        page_bytes_ = query.step() ? query.integer(0) : -1;
    }
    constexpr std::int64_t row_overhead = 160;
    return layout.rows * layout.columns * layout.cell_bytes + row_overhead <= page_bytes_;
}

void container::read_tiles(const group_def& group, const element_def& element,
                           const selection& cells, char* buf) {
    tile_layout layout(group, element);
    const std::int64_t cell_bytes = layout.cell_bytes;
    const std::size_t last_count = cells.last.size();
    const char blank = blank_byte(element);
    blob_cursor blob(db_->handle(), false);
    std::vector<char> scratch;
    auto lookup = [&](std::int64_t row_block, std::int64_t column_block) {
        return tile_rowid(group.id, element.id, row_block, column_block);
    };
    visit_tiles(
        layout, group, element, cells, blob, lookup, [&](const tile_part& part, std::int64_t) {
            const block_run& rows = part.rows;
            const block_run& columns = part.columns;
            const column_run run(part, cells.last);
            const std::size_t row_count = rows.end - rows.begin;
            char* out = buf + (rows.begin * last_count + columns.begin) * cell_bytes;
            const std::int64_t first =
                part.offset(cells.outer[rows.begin], cells.last[columns.begin]);
            if (run.present > 0 && run.consecutive && run.first == 0 &&
                static_cast<std::int64_t>(run.count) == part.stride && run.count == last_count &&
                consecutive_rows(part, cells.outer)) {
                // Whole stored rows that are whole rows of the buffer as well.
                blob.read(out, row_count * run.count * cell_bytes, first * cell_bytes);
                return;
            }
            if (run.present > 0 && row_count == 1 && run.consecutive) {
                blob.read(out, run.present * cell_bytes, first * cell_bytes);
                std::memset(out + run.present * cell_bytes, blank,
                            (run.count - run.present) * cell_bytes);
                return;
            }
            const char* source = nullptr;
            if (run.present > 0) {
                std::int64_t end = part.offset(cells.outer[rows.end - 1],
                                               cells.last[columns.begin + run.present - 1]) +
                                   1;
                scratch.resize((end - first) * cell_bytes);
                blob.read(scratch.data(), (end - first) * cell_bytes, first * cell_bytes);
                source = scratch.data();
            }
            for (std::size_t o = rows.begin; o < rows.end; ++o) {
                char* row_out = buf + (o * last_count + columns.begin) * cell_bytes;
                if (run.present > 0) {
                    const char* row_in =
                        source + (part.offset(cells.outer[o], cells.last[columns.begin]) - first) *
                                     cell_bytes;
                    if (run.consecutive) {
                        std::memcpy(row_out, row_in, run.present * cell_bytes);
                    } else {
                        for (std::size_t i = 0; i < run.present; ++i) {
                            copy_cell(row_out + i * cell_bytes, row_in + run.offset(i) * cell_bytes,
                                      cell_bytes);
                        }
                    }
                }
                std::memset(row_out + run.present * cell_bytes, blank,
                            (run.count - run.present) * cell_bytes);
            }
        });
}

void container::write_tiles(const group_def& group, const element_def& element,
                            const selection& cells, const char* buf) {
    tile_layout layout(group, element);
    const std::int64_t cell_bytes = layout.cell_bytes;
    const std::size_t last_count = cells.last.size();
    if (!write_blob_) {
        write_blob_ = std::make_unique<blob_cursor>(db_->handle(), true);
    }
    blob_cursor& blob = *write_blob_;
    if (!insert_tile_) {
        insert_tile_ = std::make_unique<statement>(
            db_->handle(),
            "INSERT INTO vexis_tile(grp, element, rowblock, colblock, data) VALUES(?1, ?2, ?3, "
            "?4, ?5)");
        update_tile_ = std::make_unique<statement>(db_->handle(),
                                                   "UPDATE vexis_tile SET data=?1 WHERE rowid=?2");
    }
    std::vector<char> scratch;
    std::vector<char> old;
    auto lookup = [&](std::int64_t row_block, std::int64_t column_block) {
        return written_tile_rowid(group.id, element.id, row_block, column_block);
    };
    visit_tiles(
        layout, group, element, cells, blob, lookup,
        [&](const tile_part& part, std::int64_t rowid) {
            const block_run& rows = part.rows;
            const block_run& columns = part.columns;
            const column_run run(part, cells.last);
            // Copies the run's cells from the buffer into `into`, which holds
            // tile rows of `stride` cells from tile cell `start` on.
            auto overlay = [&](char* into, std::int64_t start, std::int64_t stride) {
                for (std::size_t o = rows.begin; o < rows.end; ++o) {
                    const char* row_in = buf + (o * last_count + columns.begin) * cell_bytes;
                    char* row_out =
                        into +
                        (part.local_row(cells.outer[o]) * stride + run.first - start) * cell_bytes;
                    if (run.consecutive) {
                        std::memcpy(row_out, row_in, run.count * cell_bytes);
                        continue;
                    }
                    for (std::size_t i = 0; i < run.count; ++i) {
                        copy_cell(row_out + run.offset(i) * cell_bytes, row_in + i * cell_bytes,
                                  cell_bytes);
                    }
                }
            };
            std::int64_t needed = part.local_column(cells.last[columns.end - 1]) + 1;
            if (needed > part.stride) {
                // The tile is new or grows: lay it out anew with wider rows.
                std::int64_t stride = layout.grown_stride(columns.block, part.stride, needed);
                std::int64_t row_bytes = part.stride * cell_bytes;
                scratch.assign(part.tile_rows * stride * cell_bytes, blank_byte(element));
                old.resize(part.tile_rows * row_bytes);
                blob.read(old.data(), part.tile_rows * row_bytes, 0);
                for (std::int64_t r = 0; r < part.tile_rows && row_bytes > 0; ++r) {
                    std::memcpy(scratch.data() + r * stride * cell_bytes,
                                old.data() + r * row_bytes, row_bytes);
                }
                overlay(scratch.data(), 0, stride);
                statement& store = rowid >= 0 ? *update_tile_ : *insert_tile_;
                store.bind_blob(rowid >= 0 ? 1 : 5, scratch.data(), scratch.size());
                if (rowid >= 0) {
                    store.bind(2, rowid);
                } else {
                    store.bind(1, group.id).bind(2, element.id).bind(3, rows.block);
                    store.bind(4, columns.block);
                }
                store.run();
                if (rowid < 0) {
                    remember_tile_rowid(group.id, element.id, rows.block, columns.block,
                                        sqlite3_last_insert_rowid(db_->handle()));
                }
                return;
            }
            std::int64_t first = part.offset(cells.outer[rows.begin], cells.last[columns.begin]);
            std::int64_t end =
                part.offset(cells.outer[rows.end - 1], cells.last[columns.end - 1]) + 1;
            std::int64_t selected = static_cast<std::int64_t>((rows.end - rows.begin) * run.count);
            scratch.resize((end - first) * cell_bytes);
            if (selected != end - first) {
                blob.read(scratch.data(), (end - first) * cell_bytes, first * cell_bytes);
            }
            overlay(scratch.data(), first, part.stride);
            blob.write(scratch.data(), (end - first) * cell_bytes, first * cell_bytes);
        });
}

} // namespace vexis
