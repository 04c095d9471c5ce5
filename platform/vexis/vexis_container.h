// One open container file: its definitions in memory, its attributes and
// data in the SQLite database, and the pending transaction.
#ifndef VEXIS_CONTAINER_H
#define VEXIS_CONTAINER_H

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "vexis_database.h"
#include "vexis_definitions.h"
#include "vexis_selection.h"
#include "vexis_tile_codec.h"
#include "vexis_tile_encoder.h"

namespace vexis {

// How the tile of row block `row_block` and column block `column_block` is
// stored: a tile of the first column block keeps its first column apart
// where the layout keeps it so (vexis_tile_codec.h).
inline tile_shape stored_shape(const tile_layout& layout, std::int64_t row_block,
                               std::int64_t column_block) {
    const std::int64_t rows = layout.rows_in(row_block);
    if (!layout.keeps_first_column() || column_block != 0 || rows < 2) {
        return {};
    }
    return {static_cast<std::size_t>(rows), static_cast<std::size_t>(layout.cell_bytes)};
}

class tile_read;
class tile_write;

class container {
  public:
    // Opens an existing container file; a file that is not one fails with
    // bad_file.
    container(const std::string& path, bool writable);
    // Creates a new, empty container file, replacing any file at the path.
    static std::unique_ptr<container> create(const std::string& path);
    // The file as last committed, on the connection of `open`, which it
    // takes: everything written since is discarded.
    static std::unique_ptr<container> rolled_back(std::unique_ptr<container> open);

    const std::string& path() const { return path_; }
    bool writable() const { return writable_; }
    // Commits everything written since the last commit. Every commit of a
    // write transaction raises the file's change stamp by one.
    void commit();
    // Begins the write transaction now, unless one is pending: until the
    // next commit or roll back, no other connection can commit to the file.
    void begin_update();
    // The change stamp as last committed, or as the pending transaction
    // found it.
    int change_stamp();
    // Whether the path has come to name another file than the one open
    // (another process replaced or removed it).
    bool replaced();

    // Definitions.
    void define_element(const std::string& name, char type, int width, int ndims, const int* dims);
    void define_cell(const std::string& name, const std::vector<std::string>& elements);
    void define_group(const std::string& name, const std::string& cell, int ndims, const int* dims);
    void create_data(const std::string& group);

    const std::vector<element_def>& elements() const { return elements_; }
    const std::vector<cell_def>& cells() const { return cells_; }
    const std::vector<group_def>& groups() const { return groups_; }
    const element_def& element(const std::string& name) const;
    const cell_def& cell(const std::string& name) const;
    const group_def& group(const std::string& name) const;

    // The group walk.
    const group_def& first_group();
    const group_def& next_group();

    // Attributes, in name order.
    std::vector<std::pair<std::string, int>> attributes(const std::string& group);
    int attribute(const std::string& group, const std::string& name);
    void put_attribute(const std::string& group, const std::string& name, int value);

    std::int64_t max_index(const std::string& group) const;
    // Reads the selected values into buf, which holds buflen bytes.
    void read(const std::string& group, const std::string& element, const int* ranges,
              std::int64_t buflen, void* buf);
    void write(const std::string& group, const std::string& element, const int* ranges,
               const void* buf);

  private:
    // The passes of one read and one write of tiles (vexis_tiles.cpp).
    friend class tile_read;
    friend class tile_write;

    container(const std::string& path, std::unique_ptr<database> db, bool writable);
    // Sets up the connection and loads the definitions.
    void prepare();
    void load_definitions();
    // Its parts: the tables and the format version, then the elements, the
    // cells with their element lists, and the groups, each checked.
    void check_schema();
    void load_elements();
    void load_cells();
    void load_groups();
    // Refuses to write a file that is no longer at its path: the writes
    // would reach no one.
    void refuse_replaced_file();
    // The waits for another connection's lock, outside and inside a write
    // transaction.
    void wait_as_outside_transaction();
    void begin_write(const char* what, bool immediate = false);
    savepoint_statements& call_savepoint_statements();
    const element_def& element_of(const group_def& group, const std::string& name) const;
    group_def& data_group(const std::string& name);
    std::int64_t tile_rowid(std::int64_t group, std::int64_t element, std::int64_t row_block,
                            std::int64_t column_block);
    // As tile_rowid, for writes: remembers the rows found and made, since a
    // tile keeps its row once stored.
    std::int64_t written_tile_rowid(std::int64_t group, std::int64_t element,
                                    std::int64_t row_block, std::int64_t column_block);
    void remember_tile_rowid(std::int64_t group, std::int64_t element, std::int64_t row_block,
                             std::int64_t column_block, std::int64_t rowid);
    // Stores the highest indexes that writes have raised since the last
    // commit; part of the commit.
    void store_max_indexes();
    // Single-cell writes into a one-dimensional group are gathered, element
    // by element, into runs of consecutive cells held in memory; a run is
    // written to its tiles as one write before any read of its element,
    // when it cannot take the next cell, and at the commit.
    bool gathers_into_run(const group_def& group, const selection& cells) const;
    void add_to_pending_run(const group_def& group, const element_def& element, std::int64_t index,
                            const char* cell);
    void write_pending_run(const group_def& group, const element_def& element);
    void write_pending_runs();
    struct changed_tile_bytes {
        std::size_t group = 0;   // position
        std::size_t element = 0; // position
        std::int64_t rowid = -1; // -1 for a tile not stored
        tile_bytes bytes;
    };
    // Makes a changed tile of row_count rows of row_bytes each, the first at
    // `rows` and each next one row_step bytes on.
    void fill_tile(changed_tile_bytes& changed, const char* rows, std::int64_t row_step,
                   std::int64_t row_count, std::int64_t row_bytes);
    // Writes the cells into their changed tiles, all or nothing.
    void write_now(const group_def& group, const element_def& element, const selection& cells,
                   const char* buf);
    // The changed tile of the block, made from the stored tile (or blank, of
    // the block's first stride) when it is not changed yet.
    changed_tile_bytes& changed_tile(const group_def& group, const element_def& element,
                                     const tile_layout& layout, std::int64_t row_block,
                                     std::int64_t column_block);
    // The changed tile of the block, or null.
    const tile_bytes* found_changed_tile(const group_def& group, const element_def& element,
                                         std::int64_t row_block, std::int64_t column_block) const;
    // Stores every changed tile, encoded, in block order; a failure loses
    // them, and the transaction can then only be rolled back.
    void store_changed_tiles();
    // The decoded tile from the cache, or null.
    const tile_bytes* cached_tile(std::int64_t rowid) const;
    // Reads the stored tile of the row block into stored_scratch_ and
    // returns the count of bytes it decodes to, checked to be whole columns
    // of the row block, no more than it has. Every read of a stored tile,
    // for a read or a write, goes through here.
    std::int64_t fetch_tile(const group_def& group, const element_def& element,
                            const tile_layout& layout, std::int64_t row_block, std::int64_t rowid);
    // Reads the first column alone of the stored tile of the row block into
    // first_column_scratch_, when the tile keeps it apart; false when it does
    // not (the whole tile is then to be fetched).
    bool fetch_first_column(const group_def& group, const element_def& element,
                            const tile_layout& layout, std::int64_t row_block, std::int64_t rowid);
    // Decodes the tile that fetch_tile read into `into`, which holds the
    // `bytes` that fetch_tile gave.
    void unpack_tile(const group_def& group, const element_def& element, std::int64_t bytes,
                     char* into);
    // Decodes the tile that fetch_tile read into the cache.
    const tile_bytes& remember_fetched_tile(const group_def& group, const element_def& element,
                                            std::int64_t rowid, std::int64_t bytes);
    const tile_bytes& remember_tile(std::int64_t rowid, tile_bytes bytes);
    // Stores a tile's bytes (rowid -1 for a tile not stored yet) in their
    // encoded form, or not at all when every byte is the element's blank.
    void store_tile(const group_def& group, const element_def& element, std::int64_t row_block,
                    std::int64_t column_block, std::int64_t rowid, tile_bytes bytes,
                    const tile_encoder::encoded& encoded);
    // Forgets what the container knows of stored tiles, after a failed write
    // (whose savepoint rolled back) or a change by another connection.
    void forget_tiles();
    // Called with a transaction begun: forgets the tiles when another
    // connection committed since this one last looked.
    void notice_other_writers();
    // A file of the previous format is brought to the current one at its
    // first write, in the same transaction.
    void upgrade_format();
    // After a failure that the storage engine may have answered by
    // abandoning the transaction.
    void after_failed_write();
    void read_tiles(const group_def& group, const element_def& element, const selection& cells,
                    char* buf);
    void write_tiles(const group_def& group, const element_def& element, const selection& cells,
                     const char* buf);

    std::string path_;
    std::unique_ptr<database> db_;
    bool writable_;
    bool in_transaction_ = false;
    std::vector<element_def> elements_;
    std::vector<cell_def> cells_;
    std::vector<group_def> groups_;
    std::map<std::string, int> element_index_;
    std::map<std::string, int> cell_index_;
    std::map<std::string, int> group_index_;
    std::size_t walk_position_ = 0;
    std::unique_ptr<statement> find_tile_;
    std::unique_ptr<statement> insert_tile_;
    std::unique_ptr<statement> update_tile_;
    std::unique_ptr<statement> begin_read_;
    std::unique_ptr<statement> end_read_;
    // The write side: tile rows by (group, element, row block, column
    // block), the groups (by position) whose raised highest index is not
    // stored yet, the open tile that writes go through, and the statements
    // that every call would otherwise prepare again.
    std::map<std::array<std::int64_t, 4>, std::int64_t> written_tile_rowids_;
    std::set<std::size_t> unstored_max_indexes_;
    // The tile being read: kept open from tile to tile, closed before a
    // savepoint is released and before the commit.
    std::unique_ptr<blob_cursor> tile_blob_;
    std::unique_ptr<statement> delete_tile_;
    std::unique_ptr<statement> data_version_;
    std::int64_t data_version_seen_ = -1;
    // Decoded tiles by rowid, up to a bound of bytes, and their rowids in
    // the order they were kept.
    std::unordered_map<std::int64_t, tile_bytes> tile_cache_;
    std::size_t tile_cache_bytes_ = 0;
    std::deque<std::int64_t> tile_cache_order_;
    // The memory of the tile dropped from the cache last, for the next one.
    tile_bytes spare_tile_;
    std::vector<char> stored_scratch_;
    std::vector<char> first_column_scratch_;
    // A decoded tile that a read uses whole and does not keep.
    tile_bytes decoded_scratch_;
    // The format version the file has in the current transaction, and the
    // one it had before this transaction raised it (0 when it did not).
    int format_version_ = 0;
    int format_before_upgrade_ = 0;
    std::unique_ptr<statement> update_max_index_;
    std::unique_ptr<statement> put_attribute_;
    std::unique_ptr<savepoint_statements> call_savepoint_;
    struct pending_run {
        std::int64_t first = 0; // index of the first cell, from 0
        std::int64_t count = 0;
        std::vector<char> bytes;
    };
    // By (group, element) positions.
    std::map<std::pair<std::size_t, std::size_t>, pending_run> pending_runs_;
    // The tiles that writes changed in the pending transaction, decoded, by
    // (group id, element id, row block, column block): writes and reads use
    // them in memory, and they are encoded and stored once, at the commit
    // (or all together, once they hold more than a bound of bytes).
    std::map<std::array<std::int64_t, 4>, changed_tile_bytes> changed_tiles_;
    std::size_t changed_tiles_bytes_ = 0;
    // A run or changed tile that failed to reach its tiles lost writes that
    // had been reported done: the transaction can then only be rolled back.
    bool pending_runs_lost_ = false;
};

} // namespace vexis

#endif
