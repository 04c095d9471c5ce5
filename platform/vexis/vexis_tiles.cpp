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

// The changed tiles of a transaction are stored all together once they hold
// this many bytes, which bounds the memory a large write takes.
constexpr std::size_t largest_changed_tiles_bytes = 16 << 20;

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

    std::int64_t local_row(std::int64_t outer) const { return outer - rows.block * layout.rows; }
    std::int64_t local_column(std::int64_t last) const {
        return last - columns.block * layout.columns;
    }
    // Position of a cell in the stored tile, in cells.
    std::int64_t offset(std::int64_t outer, std::int64_t last) const {
        return local_row(outer) * stride + local_column(last);
    }
    // Bytes of one stored column of the tile.
    std::int64_t column_bytes() const { return tile_rows * layout.cell_bytes; }
    // Sets the stride and bytes from decoded tile bytes, which hold whole
    // columns (as every tile in memory does, and fetch_tile checks of every
    // stored one).
    void use(const char* bytes, std::int64_t size) {
        stride = size / column_bytes();
        data = bytes;
    }
    void use(const tile_bytes& bytes) {
        use(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    }
    // Whether the selection takes every row of the tile.
    bool all_rows() const { return static_cast<std::int64_t>(rows.end - rows.begin) == tile_rows; }
};

failure damaged_tile(const group_def& group, const element_def& element, std::int64_t bytes) {
    return failure(bad_file, "the stored data of element " + element.name + " in group " +
                                 group.name + " is damaged (a block of " + std::to_string(bytes) +
                                 " bytes)");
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
    // Whether the run takes the stored columns of its tile, all and only
    // them, from the first one on.
    bool takes_stored_columns(const tile_part& part) const {
        return present > 0 && consecutive && first == 0 &&
               static_cast<std::int64_t>(present) == part.stride;
    }
};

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
                                   const tile_layout& layout, std::int64_t row_block,
                                   std::int64_t rowid) {
    if (!tile_blob_) {
        tile_blob_ = std::make_unique<blob_cursor>(db_->handle(), false);
    }
    const std::int64_t column_bytes = layout.rows_in(row_block) * layout.cell_bytes;
    const std::int64_t max_bytes = column_bytes * layout.columns;
    const bool encoded = format_version_ >= 3;
    // The stored size is checked before anything of that size is made.
    const std::int64_t stored = tile_blob_->open(rowid);
    if (stored <= 0 || stored > (encoded ? max_encoded_tile_bytes(max_bytes) : max_bytes)) {
        throw damaged_tile(group, element, stored);
    }
    stored_scratch_.resize(static_cast<std::size_t>(stored));
    tile_blob_->read(stored_scratch_.data(), stored, 0);
    // Only files of version 4 on keep tiles with their first column apart,
    // and only tiles whose layout keeps it so, a column of the row block's
    // rows.
    if (encoded && keeps_first_column(stored_scratch_.data(), stored_scratch_.size())) {
        first_column_front front;
        if (format_version_ < 4 || !layout.keeps_first_column() ||
            !first_column_of(stored_scratch_.data(), stored_scratch_.size(), front) ||
            static_cast<std::int64_t>(front.rows) != layout.rows_in(row_block) ||
            static_cast<std::int64_t>(front.column_bytes) != column_bytes) {
            throw damaged_tile(group, element, stored);
        }
    }
    const std::int64_t bytes =
        encoded ? encoded_tile_bytes(stored_scratch_.data(), stored_scratch_.size()) : stored;
    // Whole columns of the row block, and no more of them than it has.
    if (bytes <= 0 || bytes > max_bytes || bytes % column_bytes != 0) {
        throw damaged_tile(group, element, bytes);
    }
    return bytes;
}

bool container::fetch_first_column(const group_def& group, const element_def& element,
                                   const tile_layout& layout, std::int64_t row_block,
                                   std::int64_t rowid) {
    if (format_version_ < 4 || !layout.keeps_first_column()) {
        return false;
    }
    if (!tile_blob_) {
        tile_blob_ = std::make_unique<blob_cursor>(db_->handle(), false);
    }
    const std::int64_t column_bytes = layout.rows_in(row_block) * layout.cell_bytes;
    const std::int64_t max_bytes = column_bytes * layout.columns;
    const std::int64_t stored = tile_blob_->open(rowid);
    if (stored <= 0 || stored > max_encoded_tile_bytes(max_bytes)) {
        throw damaged_tile(group, element, stored);
    }
    // The front first, then the column's stored bytes, and no more.
    char header[first_column_header_bytes];
    if (stored < static_cast<std::int64_t>(sizeof(header))) {
        return false;
    }
    tile_blob_->read(header, sizeof(header), 0);
    first_column_front front;
    if (!first_column_of(header, sizeof(header), front)) {
        return false;
    }
    const std::int64_t bytes = encoded_tile_bytes(header, sizeof(header));
    if (bytes > max_bytes || static_cast<std::int64_t>(front.rows) != layout.rows_in(row_block) ||
        static_cast<std::int64_t>(front.column_bytes) != column_bytes ||
        static_cast<std::int64_t>(front.stored_bytes) > stored) {
        throw damaged_tile(group, element, bytes);
    }
    stored_scratch_.resize(front.stored_bytes);
    tile_blob_->read(stored_scratch_.data(), static_cast<std::int64_t>(front.stored_bytes), 0);
    first_column_scratch_.resize(front.column_bytes);
    if (!decode_first_column(stored_scratch_.data(), front, first_column_scratch_.data())) {
        throw damaged_tile(group, element, bytes);
    }
    return true;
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

// What one read or write of an element's selected cells works on.
class tile_pass {
  protected:
    tile_pass(container& file, const group_def& group, const element_def& element,
              const selection& cells)
        : file_(file), group_(group), element_(element), layout_(group, element), cells_(cells),
          last_count_(cells.last.size()) {}

    std::int64_t cell_bytes() const { return layout_.cell_bytes; }

    container& file_;
    const group_def& group_;
    const element_def& element_;
    const tile_layout layout_;
    const selection& cells_;
    const std::size_t last_count_; // selected columns: cells of one row of the buffer
};

// One read of an element's selected cells. Each tile the selection touches
// is taken where the pending transaction keeps it: changed in memory, in the
// cache of decoded tiles, or stored, when it is fetched and decoded. Its
// cells are then copied to the caller's buffer, and cells beyond its stored
// columns, or of a tile not stored, read as the blank.
class tile_read : tile_pass {
  public:
    tile_read(container& file, const group_def& group, const element_def& element,
              const selection& cells, char* buf)
        : tile_pass(file, group, element, cells), buf_(buf),
          shares_decoding_(file.format_version_ >= 3 &&
                           cells.cells() * layout_.cell_bytes >= shared_decoding_bytes &&
                           tile_decoder::helpers_available() > 0) {}

    void run() {
        const std::vector<block_run> column_runs = block_runs(cells_.last, layout_.columns);
        for (const block_run& rows : block_runs(cells_.outer, layout_.rows)) {
            for (const block_run& columns : column_runs) {
                tile_part part{layout_, rows, columns, layout_.rows_in(rows.block)};
                if (!take(part)) {
                    copy_out(part);
                }
            }
        }
        std::size_t failed_bytes = 0;
        if (decoder_ && !decoder_->finish(failed_bytes)) {
            throw damaged_tile(group_, element_, static_cast<std::int64_t>(failed_bytes));
        }
    }

  private:
    // Sets the part's stride and bytes from its tile, which a tile not
    // stored leaves without; true when the tile went straight into the
    // buffer instead.
    bool take(tile_part& part) {
        const std::int64_t row_block = part.rows.block;
        const std::int64_t column_block = part.columns.block;
        if (const tile_bytes* changed =
                file_.found_changed_tile(group_, element_, row_block, column_block)) {
            // A changed tile with no columns yet is not stored either.
            if (!changed->empty()) {
                part.use(*changed);
            }
            return false;
        }
        const std::int64_t rowid =
            file_.tile_rowid(group_.id, element_.id, row_block, column_block);
        if (rowid < 0) {
            return false;
        }
        if (const tile_bytes* cached = file_.cached_tile(rowid)) {
            part.use(*cached);
            return false;
        }
        // A read of the first cell of the rows alone (the first time step
        // of every row, say) decodes the first column alone where the tile
        // keeps it apart, and leaves the cache as it is.
        if (first_column_only(part) &&
            file_.fetch_first_column(group_, element_, layout_, row_block, rowid)) {
            part.stride = 1;
            part.data = file_.first_column_scratch_.data();
            return false;
        }
        const std::int64_t bytes = file_.fetch_tile(group_, element_, layout_, row_block, rowid);
        part.stride = bytes / part.column_bytes();
        // A tile of several rows that the read takes whole, every row and
        // its stored columns, is decoded straight into the buffer where its
        // rows are whole rows of the buffer, else into a scratch tile; either
        // way it does not take the place of tiles in the cache. Other tiles
        // go through the cache: a walk over the items reads range by range,
        // element after element.
        if (layout_.rows == 1 || !part.all_rows() ||
            !column_run(part, cells_.last).takes_stored_columns(part)) {
            part.use(file_.remember_fetched_tile(group_, element_, rowid, bytes));
            return false;
        }
        if (part.stride == static_cast<std::int64_t>(last_count_)) {
            decode_into_buffer(part, bytes);
            return true;
        }
        tile_bytes& scratch = file_.decoded_scratch_;
        scratch.resize(static_cast<std::size_t>(bytes));
        file_.unpack_tile(group_, element_, bytes, scratch.data());
        part.use(scratch);
        return false;
    }

    bool first_column_only(const tile_part& part) const {
        return part.columns.block == 0 && part.columns.end - part.columns.begin == 1 &&
               cells_.last[part.columns.begin] == 0;
    }

    // Decodes the fetched tile into the buffer at its rows: on a helper
    // thread in a large read, which then waits for it at its end.
    void decode_into_buffer(const tile_part& part, std::int64_t bytes) {
        char* into = buf_ + part.rows.begin * last_count_ * static_cast<std::size_t>(cell_bytes());
        if (shares_decoding_ && !decoder_) {
            decoder_ = std::make_unique<tile_decoder>(tile_decoder::helpers_available());
        }
        if (decoder_) {
            decoder_->decode(std::exchange(file_.stored_scratch_, decoder_->spare()), into,
                             static_cast<std::size_t>(bytes));
        } else {
            file_.unpack_tile(group_, element_, bytes, into);
        }
    }

    // Copies the part's cells from its tile to the buffer.
    void copy_out(const tile_part& part) const {
        const std::int64_t cell_bytes = this->cell_bytes();
        const block_run& rows = part.rows;
        const block_run& columns = part.columns;
        const column_run run(part, cells_.last);
        const std::size_t row_count = rows.end - rows.begin;
        char* out = buf_ + (rows.begin * last_count_ + columns.begin) * cell_bytes;
        const std::int64_t first =
            part.offset(cells_.outer[rows.begin], cells_.last[columns.begin]);
        const char* source = run.present > 0 ? part.data + first * cell_bytes : nullptr;
        if (run.takes_stored_columns(part) && run.count == last_count_ &&
            run.present == run.count && consecutive_rows(part, cells_.outer)) {
            // Whole stored rows that are whole rows of the buffer as well.
            std::memcpy(out, source, row_count * run.count * cell_bytes);
            return;
        }
        const char blank = element_.blank_byte();
        for (std::size_t o = rows.begin; o < rows.end; ++o) {
            char* row_out = buf_ + (o * last_count_ + columns.begin) * cell_bytes;
            if (run.present > 0) {
                const char* row_in =
                    source +
                    (part.offset(cells_.outer[o], cells_.last[columns.begin]) - first) * cell_bytes;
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
    }

    char* buf_;
    // Whether the read is large enough to decode on helper threads as well.
    const bool shares_decoding_;
    // Made at the first tile a large read decodes straight into the buffer.
    std::unique_ptr<tile_decoder> decoder_;
};

void container::read_tiles(const group_def& group, const element_def& element,
                           const selection& cells, char* buf) {
    tile_read(*this, group, element, cells, buf).run();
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
    // A tile not stored starts with no columns; write_tiles widens it.
    if (changed.rowid >= 0) {
        auto cached = tile_cache_.find(changed.rowid);
        if (cached != tile_cache_.end()) {
            // The changed tile takes the cached one's place.
            tile_cache_bytes_ -= cached->second.size();
            changed.bytes = std::move(cached->second);
            tile_cache_.erase(cached);
        } else {
            const std::int64_t bytes = fetch_tile(group, element, layout, row_block, changed.rowid);
            changed.bytes.resize(static_cast<std::size_t>(bytes));
            unpack_tile(group, element, bytes, changed.bytes.data());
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
            const element_def& element = elements_[changed.element];
            const tile_layout layout(groups_[changed.group], element);
            tiles.push_back({changed.bytes.data(), changed.bytes.size(), element.blank_byte(),
                             stored_shape(layout, entry.first[2], entry.first[3])});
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
    changed_tiles_bytes_ += tile.size();
}

// One write of an element's selected cells into their changed tiles.
class tile_write : tile_pass {
  public:
    tile_write(container& file, const group_def& group, const element_def& element,
               const selection& cells, const char* buf)
        : tile_pass(file, group, element, cells), buf_(buf), blank_(element.blank_byte()) {}

    void run() {
        const std::vector<block_run> row_runs = block_runs(cells_.outer, layout_.rows);
        const std::vector<block_run> column_runs = block_runs(cells_.last, layout_.columns);
        // Every tile is made changed before any changes: a stored tile that
        // cannot be read fails the write with nothing written.
        for (const block_run& rows : row_runs) {
            for (const block_run& columns : column_runs) {
                file_.changed_tile(group_, element_, layout_, rows.block, columns.block);
            }
        }
        for (const block_run& rows : row_runs) {
            for (const block_run& columns : column_runs) {
                tile_part part{layout_, rows, columns, layout_.rows_in(rows.block)};
                write_into(file_.changed_tile(group_, element_, layout_, rows.block, columns.block),
                           part);
            }
        }
    }

  private:
    void write_into(container::changed_tile_bytes& changed, tile_part& part) {
        tile_bytes& tile = changed.bytes;
        const std::int64_t held = static_cast<std::int64_t>(tile.size()) / part.column_bytes();
        // A variable group's tile that holds only blanks counts as not
        // stored, as it would be were it stored now (the store drops it): the
        // write gives it the stride that a first write gives. Whether it
        // does is seen in its bytes, which a tile that holds a value shows
        // at its first one.
        const bool as_not_stored =
            layout_.last_size == 0 && all_blank(tile.data(), tile.size(), blank_);
        part.stride = as_not_stored ? 0 : held;
        const column_run run(part, cells_.last);
        // A tile widens when the write reaches past its stored columns.
        const std::int64_t needed = part.local_column(cells_.last[part.columns.end - 1]) + 1;
        const std::int64_t stride =
            needed > part.stride ? layout_.grown_stride(part.columns.block, part.stride, needed)
                                 : part.stride;
        if (part.stride == 0 && run.consecutive && run.first == 0 &&
            static_cast<std::int64_t>(run.count) == stride && part.all_rows()) {
            // The write fills a tile that keeps nothing: its rows are taken
            // as they come, without blanking the tile first.
            file_.fill_tile(
                changed, buf_ + (part.rows.begin * last_count_ + part.columns.begin) * cell_bytes(),
                last_count_ * cell_bytes(), part.tile_rows, stride * cell_bytes());
            return;
        }
        if (stride != held) {
            widen(changed, part, stride);
        }
        part.stride = stride;
        copy_in(tile.data(), part, run);
    }

    // Gives the tile `stride` columns: each row keeps its first part.stride
    // columns and is blank beyond them.
    void widen(container::changed_tile_bytes& changed, const tile_part& part, std::int64_t stride) {
        tile_bytes& tile = changed.bytes;
        tile_bytes wider(static_cast<std::size_t>(stride * part.column_bytes()));
        const std::int64_t row_bytes = part.stride * cell_bytes();
        const std::int64_t wider_row_bytes = stride * cell_bytes();
        for (std::int64_t r = 0; r < part.tile_rows; ++r) {
            char* row = wider.data() + r * wider_row_bytes;
            if (row_bytes > 0) {
                std::memcpy(row, tile.data() + r * row_bytes, row_bytes);
            }
            std::memset(row + row_bytes, blank_, wider_row_bytes - row_bytes);
        }
        file_.changed_tiles_bytes_ += wider.size();
        file_.changed_tiles_bytes_ -= tile.size();
        tile.swap(wider);
    }

    // Copies the part's cells from the buffer into the tile, of the part's
    // stride.
    void copy_in(char* tile, const tile_part& part, const column_run& run) const {
        const std::int64_t cell_bytes = this->cell_bytes();
        for (std::size_t o = part.rows.begin; o < part.rows.end; ++o) {
            const char* row_in = buf_ + (o * last_count_ + part.columns.begin) * cell_bytes;
            char* row_out =
                tile + (part.local_row(cells_.outer[o]) * part.stride + run.first) * cell_bytes;
            if (run.consecutive) {
                std::memcpy(row_out, row_in, run.count * cell_bytes);
                continue;
            }
            for (std::size_t i = 0; i < run.count; ++i) {
                copy_cell(row_out + run.offset(i) * cell_bytes, row_in + i * cell_bytes,
                          cell_bytes);
            }
        }
    }

    const char* buf_;
    const char blank_;
};

void container::write_tiles(const group_def& group, const element_def& element,
                            const selection& cells, const char* buf) {
    tile_write(*this, group, element, cells, buf).run();
    if (changed_tiles_bytes_ > largest_changed_tiles_bytes) {
        store_changed_tiles();
    }
}

} // namespace vexis
