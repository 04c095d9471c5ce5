// Reading and writing an element's data tile by tile (layout in
// vexis_selection.h).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "vexis_container.h"
#include "vexis_tile_codec.h"
#include "vexis_tile_decoder.h"
#include "vexis_tile_encoder.h"

namespace vexis {

namespace {

// What a read's tile lookup gives for a tile changed in the pending
// transaction, which no stored row holds.
constexpr std::int64_t changed_tile_rowid = INT64_MAX;

// The changed tiles of a transaction are stored all together once they hold
// this many bytes, which bounds the memory a large write takes.
constexpr std::size_t largest_changed_tiles_bytes = 16 << 20;

// The position of a byte of the tile that is not the blank, or -1.
std::int64_t unblank_position(const tile_bytes& tile, char blank) {
    const std::size_t found = first_unblank(tile.data(), tile.size(), blank);
    return found == tile.size() ? -1 : static_cast<std::int64_t>(found);
}

// Reads of at least this many bytes decode tiles on helper threads as well.
constexpr std::int64_t shared_decoding_bytes = 4 << 20;
// Changed tiles of at least this many bytes are encoded on helper threads as
// well when they are stored.
constexpr std::size_t shared_encoding_bytes = 1 << 20;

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

// The tile of one row block and one column block, as far as a call uses it.
struct tile_part {
    const tile_layout& layout;
    const block_run& rows;
    const block_run& columns;
    std::int64_t tile_rows;
    std::int64_t stride = 0;    // stored columns of each row; 0 for a tile not stored
    const char* data = nullptr; // the stored tile's bytes, decoded
    bool delivered = false;     // decoded straight into the caller's buffer

    std::int64_t local_row(std::int64_t outer) const { return outer - rows.block * layout.rows; }
    std::int64_t local_column(std::int64_t last) const {
        return last - columns.block * layout.columns;
    }
    // Position of a cell in the stored tile, in cells.
    std::int64_t offset(std::int64_t outer, std::int64_t last) const {
        return local_row(outer) * stride + local_column(last);
    }
};

failure damaged_tile(const group_def& group, const element_def& element, std::int64_t bytes) {
    return failure(bad_file, "the stored data of element " + element.name + " in group " +
                                 group.name + " is damaged (a block of " + std::to_string(bytes) +
                                 " bytes)");
}

// Stored columns per row of a tile of the given size, checked.
std::int64_t stored_stride(const tile_part& part, std::int64_t bytes, const group_def& group,
                           const element_def& element) {
    std::int64_t column_bytes = part.tile_rows * part.layout.cell_bytes;
    if (bytes <= 0 || bytes % column_bytes != 0 || bytes / column_bytes > part.layout.columns) {
        throw damaged_tile(group, element, bytes);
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

// The most bytes a stored tile of the part's row block holds.
std::int64_t max_tile_bytes(const tile_part& part) {
    return part.tile_rows * part.layout.columns * part.layout.cell_bytes;
}

// Sets the part's stride and bytes from a decoded tile.
void use_tile(tile_part& part, const tile_bytes& bytes, const group_def& group,
              const element_def& element) {
    part.stride = stored_stride(part, static_cast<std::int64_t>(bytes.size()), group, element);
    part.data = bytes.data();
}

// Calls visit(part, rowid) for every tile the selection touches, after
// load(part, rowid) has set the part's stride and bytes from the stored
// tile; rowid is -1 for a tile not stored, which is not loaded.
template <class Lookup, class Load, class Visit>
void visit_tiles(const tile_layout& layout, const selection& cells, Lookup lookup, Load load,
                 Visit visit) {
    std::vector<block_run> column_runs = block_runs(cells.last, layout.columns);
    for (const block_run& rows : block_runs(cells.outer, layout.rows)) {
        for (const block_run& columns : column_runs) {
            tile_part part{layout, rows, columns, layout.rows_in(rows.block)};
            std::int64_t rowid = lookup(rows.block, columns.block);
            if (rowid >= 0) {
                load(part, rowid);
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

const tile_bytes& container::remember_fetched_tile(const group_def& group,
                                                   const element_def& element, std::int64_t rowid,
                                                   std::int64_t bytes) {
    // The tile dropped last lends its memory: a read of many tiles in turn
    // neither allocates nor blanks one for each.
    tile_bytes decoded = std::exchange(spare_tile_, {});
    decoded.resize(static_cast<std::size_t>(bytes));
    unpack_tile(group, element, bytes, decoded.data());
    return remember_tile(rowid, std::move(decoded));
}

const tile_bytes* container::cached_tile(std::int64_t rowid) const {
    auto cached = tile_cache_.find(rowid);
    return cached == tile_cache_.end() ? nullptr : &cached->second;
}

std::int64_t container::fetch_tile(const group_def& group, const element_def& element,
                                   std::int64_t rowid, std::int64_t max_bytes) {
    if (!tile_blob_) {
        tile_blob_ = std::make_unique<blob_cursor>(db_->handle(), false);
    }
    const bool encoded = format_version_ >= 3;
    // The stored size is checked before anything of that size is made.
    const std::int64_t stored = tile_blob_->open(rowid);
    if (stored <= 0 || stored > (encoded ? max_encoded_tile_bytes(max_bytes) : max_bytes)) {
        throw damaged_tile(group, element, stored);
    }
    stored_scratch_.resize(static_cast<std::size_t>(stored));
    tile_blob_->read(stored_scratch_.data(), stored, 0);
    if (!encoded) {
        return stored;
    }
    const std::int64_t bytes = encoded_tile_bytes(stored_scratch_.data(), stored_scratch_.size());
    if (bytes <= 0 || bytes > max_bytes) {
        throw damaged_tile(group, element, bytes);
    }
    return bytes;
}

void container::unpack_tile(const group_def& group, const element_def& element, std::int64_t bytes,
                            char* into) {
    if (format_version_ < 3) {
        std::memcpy(into, stored_scratch_.data(), static_cast<std::size_t>(bytes));
        return;
    }
    if (!decode_tile(stored_scratch_.data(), stored_scratch_.size(), into,
                     static_cast<std::size_t>(bytes))) {
        throw damaged_tile(group, element, bytes);
    }
}

const tile_bytes& container::remember_tile(std::int64_t rowid, tile_bytes bytes) {
    // Enough for the tiles of a few hundred elements that a walk over the
    // items reads in turn.
    constexpr std::size_t cache_bytes = 32 << 20;
    auto cached = tile_cache_.find(rowid);
    if (cached != tile_cache_.end()) {
        tile_cache_bytes_ -= cached->second.size();
        spare_tile_ = std::move(cached->second);
        tile_cache_.erase(cached);
    }
    // The tiles kept longest make room; a rowid whose tile was dropped or
    // kept again since leaves nothing or a later tile to drop.
    while (tile_cache_bytes_ + bytes.size() > cache_bytes && !tile_cache_order_.empty()) {
        auto oldest = tile_cache_.find(tile_cache_order_.front());
        tile_cache_order_.pop_front();
        if (oldest != tile_cache_.end()) {
            tile_cache_bytes_ -= oldest->second.size();
            spare_tile_ = std::move(oldest->second);
            tile_cache_.erase(oldest);
        }
    }
    if (tile_cache_order_.size() > 2 * tile_cache_.size() + 1024) {
        // Tiles kept again and again, by writes to them, leave their earlier
        // places behind: start the order afresh from the tiles kept.
        tile_cache_order_.clear();
        for (const auto& kept : tile_cache_) {
            tile_cache_order_.push_back(kept.first);
        }
    }
    tile_cache_order_.push_back(rowid);
    tile_cache_bytes_ += bytes.size();
    return tile_cache_.emplace(rowid, std::move(bytes)).first->second;
}

void container::forget_tiles() {
    tile_cache_.clear();
    spare_tile_ = {};
    tile_cache_order_.clear();
    tile_cache_bytes_ = 0;
    written_tile_rowids_.clear();
    tile_blob_.reset();
}

void container::store_tile(const group_def& group, const element_def& element,
                           std::int64_t row_block, std::int64_t column_block, std::int64_t rowid,
                           tile_bytes bytes, const tile_encoder::encoded& encoded) {
    if (encoded.blank) {
        if (rowid >= 0) {
            if (!delete_tile_) {
                delete_tile_ = std::make_unique<statement>(db_->handle(),
                                                           "DELETE FROM vexis_tile WHERE rowid=?1");
            }
            delete_tile_->bind(1, rowid).run();
            auto cached = tile_cache_.find(rowid);
            if (cached != tile_cache_.end()) {
                tile_cache_bytes_ -= cached->second.size();
                tile_cache_.erase(cached);
            }
        }
        remember_tile_rowid(group.id, element.id, row_block, column_block, -1);
        return;
    }
    if (!insert_tile_) {
        insert_tile_ = std::make_unique<statement>(
            db_->handle(),
            "INSERT INTO vexis_tile(grp, element, rowblock, colblock, data) VALUES(?1, ?2, ?3, "
            "?4, ?5)");
        update_tile_ = std::make_unique<statement>(db_->handle(),
                                                   "UPDATE vexis_tile SET data=?1 WHERE rowid=?2");
    }
    statement& store = rowid >= 0 ? *update_tile_ : *insert_tile_;
    store.bind_blob(rowid >= 0 ? 1 : 5, encoded.data, encoded.size);
    if (rowid >= 0) {
        store.bind(2, rowid);
    } else {
        store.bind(1, group.id).bind(2, element.id).bind(3, row_block).bind(4, column_block);
    }
    store.run();
    if (rowid < 0) {
        rowid = sqlite3_last_insert_rowid(db_->handle());
        remember_tile_rowid(group.id, element.id, row_block, column_block, rowid);
    }
    remember_tile(rowid, std::move(bytes));
}

void container::read_tiles(const group_def& group, const element_def& element,
                           const selection& cells, char* buf) {
    tile_layout layout(group, element);
    const std::int64_t cell_bytes = layout.cell_bytes;
    const std::size_t last_count = cells.last.size();
    const char blank = element.blank_byte();
    // A tile changed in the pending transaction is read from memory.
    auto lookup = [&](std::int64_t row_block, std::int64_t column_block) {
        if (const tile_bytes* changed =
                found_changed_tile(group, element, row_block, column_block)) {
            return changed->empty() ? std::int64_t{-1} : changed_tile_rowid;
        }
        return tile_rowid(group.id, element.id, row_block, column_block);
    };
    const bool shares_decoding = format_version_ >= 3 &&
                                 cells.cells() * cell_bytes >= shared_decoding_bytes &&
                                 tile_decoder::helpers_available() > 0;
    std::unique_ptr<tile_decoder> decoder;
    // A tile of several rows that the read uses whole is decoded straight
    // into the buffer where it fills whole rows of it (by a helper thread in
    // a large read), else into a scratch tile; either way it does not take
    // the place of tiles in the cache. Other tiles go through the cache:
    // those of one row too, which a walk over the items reads range by
    // range, element after element.
    auto load = [&](tile_part& part, std::int64_t rowid) {
        if (rowid == changed_tile_rowid) {
            use_tile(part, *found_changed_tile(group, element, part.rows.block, part.columns.block),
                     group, element);
            return;
        }
        if (const tile_bytes* cached = cached_tile(rowid)) {
            use_tile(part, *cached, group, element);
            return;
        }
        const std::int64_t bytes = fetch_tile(group, element, rowid, max_tile_bytes(part));
        part.stride = stored_stride(part, bytes, group, element);
        const column_run run(part, cells.last);
        if (layout.rows == 1 ||
            part.rows.end - part.rows.begin != static_cast<std::size_t>(part.tile_rows) ||
            !run.consecutive || run.first != 0 ||
            static_cast<std::int64_t>(run.present) != part.stride) {
            use_tile(part, remember_fetched_tile(group, element, rowid, bytes), group, element);
            return;
        }
        if (part.stride == static_cast<std::int64_t>(last_count)) {
            char* into = buf + part.rows.begin * last_count * static_cast<std::size_t>(cell_bytes);
            if (shares_decoding && !decoder) {
                decoder = std::make_unique<tile_decoder>(tile_decoder::helpers_available());
            }
            if (decoder) {
                decoder->decode(std::exchange(stored_scratch_, decoder->spare()), into,
                                static_cast<std::size_t>(bytes));
            } else {
                unpack_tile(group, element, bytes, into);
            }
            part.delivered = true;
            return;
        }
        decoded_scratch_.resize(static_cast<std::size_t>(bytes));
        unpack_tile(group, element, bytes, decoded_scratch_.data());
        part.data = decoded_scratch_.data();
    };
    visit_tiles(layout, cells, lookup, load, [&](const tile_part& part, std::int64_t) {
        if (part.delivered) {
            return;
        }
        const block_run& rows = part.rows;
        const block_run& columns = part.columns;
        const column_run run(part, cells.last);
        const std::size_t row_count = rows.end - rows.begin;
        char* out = buf + (rows.begin * last_count + columns.begin) * cell_bytes;
        const std::int64_t first = part.offset(cells.outer[rows.begin], cells.last[columns.begin]);
        const char* source = run.present > 0 ? part.data + first * cell_bytes : nullptr;
        if (run.present > 0 && run.consecutive && run.first == 0 &&
            static_cast<std::int64_t>(run.count) == part.stride && run.count == last_count &&
            consecutive_rows(part, cells.outer)) {
            // Whole stored rows that are whole rows of the buffer as well.
            std::memcpy(out, source, row_count * run.count * cell_bytes);
            return;
        }
        for (std::size_t o = rows.begin; o < rows.end; ++o) {
            char* row_out = buf + (o * last_count + columns.begin) * cell_bytes;
            if (run.present > 0) {
                const char* row_in =
                    source +
                    (part.offset(cells.outer[o], cells.last[columns.begin]) - first) * cell_bytes;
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
    std::size_t failed_bytes = 0;
    if (decoder && !decoder->finish(failed_bytes)) {
        throw damaged_tile(group, element, static_cast<std::int64_t>(failed_bytes));
    }
}

const tile_bytes* container::found_changed_tile(const group_def& group, const element_def& element,
                                                std::int64_t row_block,
                                                std::int64_t column_block) const {
    auto found = changed_tiles_.find({group.id, element.id, row_block, column_block});
    return found == changed_tiles_.end() ? nullptr : &found->second.bytes;
}

container::changed_tile_bytes& container::changed_tile(const group_def& group,
                                                       const element_def& element,
                                                       const tile_layout& layout,
                                                       std::int64_t row_block,
                                                       std::int64_t column_block) {
    const std::array<std::int64_t, 4> key{group.id, element.id, row_block, column_block};
    auto found = changed_tiles_.find(key);
    if (found != changed_tiles_.end()) {
        return found->second;
    }
    changed_tile_bytes changed;
    changed.group = static_cast<std::size_t>(&group - groups_.data());
    changed.element = static_cast<std::size_t>(&element - elements_.data());
    changed.rowid = written_tile_rowid(group.id, element.id, row_block, column_block);
    const std::int64_t tile_rows = layout.rows_in(row_block);
    // A tile not stored starts with no columns; write_tiles widens it.
    if (changed.rowid >= 0) {
        auto cached = tile_cache_.find(changed.rowid);
        if (cached != tile_cache_.end()) {
            // The changed tile takes the cached one's place.
            tile_cache_bytes_ -= cached->second.size();
            changed.bytes = std::move(cached->second);
            tile_cache_.erase(cached);
        } else {
            const std::int64_t bytes = fetch_tile(group, element, changed.rowid,
                                                  tile_rows * layout.columns * layout.cell_bytes);
            changed.bytes.resize(static_cast<std::size_t>(bytes));
            unpack_tile(group, element, bytes, changed.bytes.data());
        }
        const std::int64_t column_bytes = tile_rows * layout.cell_bytes;
        const std::int64_t size = static_cast<std::int64_t>(changed.bytes.size());
        if (size <= 0 || size % column_bytes != 0 || size / column_bytes > layout.columns) {
            throw damaged_tile(group, element, size);
        }
    }
    changed_tiles_bytes_ += changed.bytes.size();
    return changed_tiles_.emplace(key, std::move(changed)).first->second;
}

void container::store_changed_tiles() {
    try {
        std::vector<tile_encoder::tile> tiles;
        tiles.reserve(changed_tiles_.size());
        for (const auto& entry : changed_tiles_) {
            const changed_tile_bytes& changed = entry.second;
            const std::int64_t unblank_at = changed.unblank_at;
            tiles.push_back({changed.bytes.data(), changed.bytes.size(),
                             elements_[changed.element].blank_byte(),
                             unblank_at == changed_tile_bytes::not_looked_for
                                 ? tile_encoder::unblank::unknown
                             : unblank_at < 0 ? tile_encoder::unblank::none
                                              : tile_encoder::unblank::some});
        }
        // Gone before the changed tiles are: its helpers read them.
        tile_encoder encoder(std::move(tiles), changed_tiles_bytes_ >= shared_encoding_bytes
                                                   ? tile_decoder::helpers_available()
                                                   : 0);
        for (auto& [key, changed] : changed_tiles_) {
            store_tile(groups_[changed.group], elements_[changed.element], key[2], key[3],
                       changed.rowid, std::move(changed.bytes), encoder.next());
        }
    } catch (...) {
        pending_runs_lost_ = true;
        changed_tiles_.clear();
        changed_tiles_bytes_ = 0;
        after_failed_write();
        throw;
    }
    changed_tiles_.clear();
    changed_tiles_bytes_ = 0;
}

void container::fill_tile(changed_tile_bytes& changed, const char* rows, std::int64_t row_step,
                          std::int64_t row_count, std::int64_t row_bytes) {
    tile_bytes& tile = changed.bytes;
    changed_tiles_bytes_ -= tile.size();
    tile.resize(static_cast<std::size_t>(row_count * row_bytes));
    for (std::int64_t r = 0; r < row_count; ++r) {
        std::memcpy(tile.data() + r * row_bytes, rows + r * row_step,
                    static_cast<std::size_t>(row_bytes));
    }
    // Whether the tile is blank is left to a later write or to the store,
    // which looks on a helper thread.
    changed.unblank_at = changed_tile_bytes::not_looked_for;
    changed_tiles_bytes_ += tile.size();
}

void container::write_tiles(const group_def& group, const element_def& element,
                            const selection& cells, const char* buf) {
    tile_layout layout(group, element);
    const std::int64_t cell_bytes = layout.cell_bytes;
    const std::size_t last_count = cells.last.size();
    const char blank = element.blank_byte();
    const std::vector<block_run> row_runs = block_runs(cells.outer, layout.rows);
    const std::vector<block_run> column_runs = block_runs(cells.last, layout.columns);
    // Every tile is made changed before any changes: a stored tile that
    // cannot be read fails the write with nothing written.
    for (const block_run& rows : row_runs) {
        for (const block_run& columns : column_runs) {
            changed_tile(group, element, layout, rows.block, columns.block);
        }
    }
    for (const block_run& rows : row_runs) {
        for (const block_run& columns : column_runs) {
            changed_tile_bytes& changed =
                changed_tile(group, element, layout, rows.block, columns.block);
            tile_bytes& tile = changed.bytes;
            tile_part part{layout, rows, columns, layout.rows_in(rows.block)};
            const std::int64_t column_bytes = part.tile_rows * cell_bytes;
            const std::int64_t held = static_cast<std::int64_t>(tile.size()) / column_bytes;
            // A variable group's tile that holds only blanks counts as not
            // stored, as it would be were it stored now: the write gives it
            // the stride that a first write gives.
            const bool variable = layout.last_size == 0;
            if (variable && changed.unblank_at == changed_tile_bytes::not_looked_for) {
                changed.unblank_at = unblank_position(tile, blank);
            }
            part.stride = variable && changed.unblank_at < 0 ? 0 : held;
            const column_run run(part, cells.last);
            // A tile widens when the write reaches past its stored columns.
            const std::int64_t needed = part.local_column(cells.last[columns.end - 1]) + 1;
            const std::int64_t stride =
                needed > part.stride ? layout.grown_stride(columns.block, part.stride, needed)
                                     : part.stride;
            if (part.stride == 0 && run.consecutive && run.first == 0 &&
                static_cast<std::int64_t>(run.count) == stride &&
                static_cast<std::int64_t>(rows.end - rows.begin) == part.tile_rows) {
                // The write fills a tile that keeps nothing: its rows are
                // taken as they come, without blanking the tile first.
                fill_tile(changed, buf + (rows.begin * last_count + columns.begin) * cell_bytes,
                          last_count * cell_bytes, part.tile_rows, stride * cell_bytes);
                continue;
            }
            if (stride != held) {
                // Each row keeps its stored columns and is blank beyond them.
                tile_bytes wider(static_cast<std::size_t>(stride * column_bytes));
                const std::int64_t row_bytes = part.stride * cell_bytes;
                const std::int64_t wider_row_bytes = stride * cell_bytes;
                for (std::int64_t r = 0; r < part.tile_rows; ++r) {
                    char* row = wider.data() + r * wider_row_bytes;
                    if (row_bytes > 0) {
                        std::memcpy(row, tile.data() + r * row_bytes, row_bytes);
                    }
                    std::memset(row + row_bytes, blank, wider_row_bytes - row_bytes);
                }
                changed_tiles_bytes_ += wider.size();
                changed_tiles_bytes_ -= tile.size();
                tile.swap(wider);
                if (variable && changed.unblank_at >= 0) {
                    // The same byte, at its row's new place.
                    changed.unblank_at = changed.unblank_at / row_bytes * stride * cell_bytes +
                                         changed.unblank_at % row_bytes;
                }
            }
            part.stride = stride;
            // Whether the write covered the known unblank byte with blanks.
            bool look_again = false;
            auto note_write = [&](const char* in, const char* out, std::size_t bytes) {
                const std::size_t found = first_unblank(in, bytes, blank);
                const std::int64_t at = out - tile.data();
                if (found < bytes) {
                    changed.unblank_at = at + static_cast<std::int64_t>(found);
                    look_again = false;
                } else if (changed.unblank_at >= at &&
                           changed.unblank_at < at + static_cast<std::int64_t>(bytes)) {
                    look_again = true;
                }
            };
            for (std::size_t o = rows.begin; o < rows.end; ++o) {
                const char* row_in = buf + (o * last_count + columns.begin) * cell_bytes;
                char* row_out =
                    tile.data() +
                    (part.local_row(cells.outer[o]) * part.stride + run.first) * cell_bytes;
                if (run.consecutive) {
                    const std::size_t bytes = run.count * cell_bytes;
                    if (variable) {
                        note_write(row_in, row_out, bytes);
                    }
                    std::memcpy(row_out, row_in, bytes);
                    continue;
                }
                for (std::size_t i = 0; i < run.count; ++i) {
                    char* cell_out = row_out + run.offset(i) * cell_bytes;
                    const char* cell_in = row_in + i * cell_bytes;
                    if (variable) {
                        note_write(cell_in, cell_out, static_cast<std::size_t>(cell_bytes));
                    }
                    copy_cell(cell_out, cell_in, cell_bytes);
                }
            }
            if (look_again) {
                changed.unblank_at = unblank_position(tile, blank);
            }
        }
    }
    if (changed_tiles_bytes_ > largest_changed_tiles_bytes) {
        store_changed_tiles();
    }
}

} // namespace vexis
