// The container file on disk: its schema, the creation of a new file, and
// the checks of a file being opened, which load its definitions.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sys/stat.h>

#include "vexis_container.h"
#include "vexis_tile_codec.h"

namespace vexis {

namespace {

constexpr const char* format_name = "vexis container";
// 2: tiles stored row after row, each row holding as many columns as the
// tile has widened to.
// 3: the same tiles, encoded (vexis_tile_codec.h); a tile that is all blank
// is not stored.
// 4: the same, but a tile of several rows of the first column block of a
// variable group keeps its first column apart, in front of the others
// (vexis_tile_codec.h).
// Files of versions 2 and 3 are read as they are and brought to 4 by their
// first write: the tiles of version 2 are encoded then, those of version 3
// are kept as they are, since a tile tells how it is encoded.
constexpr int format_version = 4;
constexpr int oldest_format_version = 2;

// The schema of a container file; a file whose tables differ from these in
// any way is not one of ours.
struct table_schema {
    const char* name;
    const char* sql;
};
constexpr table_schema schema[] = {
    {"vexis_format", "CREATE TABLE vexis_format(name TEXT NOT NULL, version INTEGER NOT NULL)"},
    {"vexis_element",
     "CREATE TABLE vexis_element(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, type TEXT NOT "
     "NULL, width INTEGER NOT NULL, ndims INTEGER NOT NULL, d1 INTEGER NOT NULL, d2 INTEGER NOT "
     "NULL, d3 INTEGER NOT NULL, d4 INTEGER NOT NULL, d5 INTEGER NOT NULL)"},
    {"vexis_cell", "CREATE TABLE vexis_cell(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE)"},
    {"vexis_cell_element",
     "CREATE TABLE vexis_cell_element(cell INTEGER NOT NULL, position INTEGER NOT NULL, element "
     "INTEGER NOT NULL, PRIMARY KEY(cell, position))"},
    {"vexis_group",
     "CREATE TABLE vexis_group(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, cell INTEGER NOT "
     "NULL, ndims INTEGER NOT NULL, d1 INTEGER NOT NULL, d2 INTEGER NOT NULL, d3 INTEGER NOT NULL, "
     "d4 INTEGER NOT NULL, d5 INTEGER NOT NULL, has_data INTEGER NOT NULL, max_index INTEGER NOT "
     "NULL)"},
    {"vexis_attribute", "CREATE TABLE vexis_attribute(grp INTEGER NOT NULL, name TEXT NOT NULL, "
                        "value INTEGER NOT NULL, PRIMARY KEY(grp, name))"},
    {"vexis_tile", "CREATE TABLE vexis_tile(grp INTEGER NOT NULL, element INTEGER NOT NULL, "
                   "rowblock INTEGER NOT NULL, colblock INTEGER NOT NULL, data BLOB NOT NULL, "
                   "UNIQUE(grp, element, rowblock, colblock))"},
};

// The failure of a stored definition that is damaged.
failure damaged(const std::string& what) {
    return failure(bad_file, what);
}

} // namespace

container::container(const std::string& path, std::unique_ptr<database> db, bool writable)
    : path_(path), db_(std::move(db)), writable_(writable) {}

container::container(const std::string& path, bool writable) : path_(path), writable_(writable) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw failure(not_found, "container file '" + path + "' does not exist");
    }
    // A path through a symbolic link opens the link's target, so that the
    // storage engine keeps its journal beside the file it belongs to.
    std::string target = path;
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char* resolved = realpath(path.c_str(), nullptr);
        if (resolved == nullptr) {
            throw failure(not_found, "the link '" + path + "' leads to no container file");
        }
        target = resolved;
        std::free(resolved);
    }
    db_ = std::make_unique<database>(target,
                                     writable ? database::access::update : database::access::read);
    prepare();
}

std::unique_ptr<container> container::rolled_back(std::unique_ptr<container> open) {
    // The same connection, so that the handle stays with its file even when
    // the path has come to name another one.
    std::unique_ptr<database> db = std::move(open->db_);
    const std::string path = open->path_;
    const bool writable = open->writable_;
    open.reset();
    if (!sqlite3_get_autocommit(db->handle())) {
        db->exec("ROLLBACK");
    }
    std::unique_ptr<container> fresh(new container(path, std::move(db), writable));
    fresh->prepare();
    return fresh;
}

void container::prepare() {
    try {
        db_->exec("PRAGMA cell_size_check=ON");
        // No memory-mapped reads: through a map, a damaged file can make the
        // database engine read outside its pages and crash. A page cache that
        // holds the tile index of a large file; for a file opened to be read
        // only, little more: the container keeps decoded tiles itself, and a
        // larger cache would only hold again what a read of every row has
        // read once.
        db_->exec("PRAGMA mmap_size=0");
        db_->exec(writable_ ? "PRAGMA cache_size=-16384" : "PRAGMA cache_size=-4096");
        // The definitions as one commit left them.
        db_->exec("BEGIN");
        load_definitions();
        db_->exec("COMMIT");
    } catch (const failure& f) {
        sqlite3_exec(db_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        if (f.code() == busy) {
            throw failure(busy, "'" + path_ + "' is busy: another process kept it locked for " +
                                    std::to_string(database::lock_wait_ms / 1000) +
                                    " seconds; try again when it is done");
        }
        throw failure(bad_file, "'" + path_ + "' is not a valid container file: " + f.what());
    }
    // The storage engine finds some damage of the file's header, which
    // leaves the file readable only, when it first reads the file.
    if (writable_ && sqlite3_db_readonly(db_->handle(), "main") == 1) {
        throw failure(read_only,
                      "cannot open '" + path_ + "' for update: the file can only be read");
    }
    find_tile_ = std::make_unique<statement>(
        db_->handle(),
        "SELECT rowid FROM vexis_tile WHERE grp=?1 AND element=?2 AND rowblock=?3 AND "
        "colblock=?4");
}

std::unique_ptr<container> container::create(const std::string& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        std::string name = path + suffix;
        if (std::remove(name.c_str()) != 0 && errno != ENOENT) {
            throw failure(storage_failure, "cannot replace '" + name + "'");
        }
    }
    auto db = std::make_unique<database>(path, database::access::create);
    db->exec("PRAGMA page_size=65536");
    db->exec("BEGIN");
    for (const table_schema& table : schema) {
        db->exec(table.sql);
    }
    statement format(db->handle(), "INSERT INTO vexis_format(name, version) VALUES(?1, ?2)");
    format.bind(1, std::string(format_name)).bind(2, format_version).run();
    db->exec("COMMIT");
    db.reset();
    return std::unique_ptr<container>(new container(path, true));
}

void container::load_definitions() {
    check_schema();
    load_elements();
    load_cells();
    load_groups();
}

void container::check_schema() {
    for (const table_schema& table : schema) {
        statement query(db_->handle(),
                        "SELECT sql FROM sqlite_schema WHERE type='table' AND name=?1");
        query.bind(1, std::string(table.name));
        if (!query.step() || query.text(0) != table.sql) {
            throw failure(bad_file, std::string("table ") + table.name + " is missing or differs");
        }
    }
    {
        statement query(db_->handle(), "SELECT name, version FROM vexis_format");
        if (!query.step() || query.text(0) != format_name ||
            query.integer(1) < oldest_format_version || query.integer(1) > format_version) {
            throw failure(bad_file, "unknown format or version");
        }
        format_version_ = static_cast<int>(query.integer(1));
        if (query.step()) {
            throw failure(bad_file, "unknown format or version");
        }
    }
}

void container::load_elements() {
    statement elements(db_->handle(),
                       "SELECT id, name, type, width, ndims, d1, d2, d3, d4, d5 FROM vexis_element "
                       "ORDER BY id");
    while (elements.step()) {
        element_def element;
        element.id = elements.integer(0);
        element.name = elements.text(1);
        std::string type = elements.text(2);
        std::int64_t width = elements.integer(3);
        std::int64_t ndims = elements.integer(4);
        if (element.id != static_cast<std::int64_t>(elements_.size()) + 1 ||
            !valid_stored_name(element.name) || element_index_.count(element.name)) {
            throw damaged("bad element definition " + std::to_string(elements_.size() + 1));
        }
        bool good_type = type == "I" || type == "R" || type == "C";
        bool good_width = type == "C" ? width >= 1 && width <= max_string_width : width == 4;
        if (!good_type || !good_width || ndims < 0 || ndims > max_dims) {
            throw damaged("bad definition of element " + element.name);
        }
        element.type = type[0];
        element.width = static_cast<int>(width);
        element.ndims = static_cast<int>(ndims);
        for (int d = 0; d < max_dims; ++d) {
            std::int64_t size = elements.integer(5 + d);
            if (size < (d < ndims ? 1 : 0) || size > (d < ndims ? largest_index : 0)) {
                throw damaged("bad dimensions of element " + element.name);
            }
            element.dims[d] = static_cast<int>(size);
        }
        if (dims_product(element.ndims, element.dims.data(), false, max_cell_bytes / width) < 0) {
            throw damaged("element " + element.name + " is too large");
        }
        element_index_[element.name] = static_cast<int>(elements_.size());
        elements_.push_back(element);
    }
}

void container::load_cells() {
    statement cells(db_->handle(), "SELECT id, name FROM vexis_cell ORDER BY id");
    while (cells.step()) {
        cell_def cell;
        cell.id = cells.integer(0);
        cell.name = cells.text(1);
        if (cell.id != static_cast<std::int64_t>(cells_.size()) + 1 ||
            !valid_stored_name(cell.name) || cell_index_.count(cell.name)) {
            throw damaged("bad cell definition " + std::to_string(cells_.size() + 1));
        }
        cell_index_[cell.name] = static_cast<int>(cells_.size());
        cells_.push_back(cell);
    }
    statement members(db_->handle(), "SELECT cell, position, element FROM vexis_cell_element "
                                     "ORDER BY cell, position");
    while (members.step()) {
        std::int64_t cell = members.integer(0);
        std::int64_t position = members.integer(1);
        std::int64_t element = members.integer(2);
        if (cell < 1 || cell > static_cast<std::int64_t>(cells_.size()) || element < 1 ||
            element > static_cast<std::int64_t>(elements_.size()) ||
            position != static_cast<std::int64_t>(cells_[cell - 1].elements.size()) + 1) {
            throw damaged("bad element list of a cell");
        }
        cells_[cell - 1].elements.push_back(static_cast<int>(element - 1));
    }
    for (const cell_def& cell : cells_) {
        std::set<int> distinct(cell.elements.begin(), cell.elements.end());
        if (cell.elements.empty() || distinct.size() != cell.elements.size()) {
            throw damaged("bad element list of cell " + cell.name);
        }
    }
}

void container::load_groups() {
    statement groups(db_->handle(), "SELECT id, name, cell, ndims, d1, d2, d3, d4, d5, has_data, "
                                    "max_index FROM vexis_group ORDER BY id");
    while (groups.step()) {
        group_def group;
        group.id = groups.integer(0);
        group.name = groups.text(1);
        std::int64_t cell = groups.integer(2);
        std::int64_t ndims = groups.integer(3);
        std::int64_t has_data = groups.integer(9);
        group.max_index_in_use = groups.integer(10);
        if (group.id != static_cast<std::int64_t>(groups_.size()) + 1 ||
            !valid_stored_name(group.name) || group_index_.count(group.name) || cell < 1 ||
            cell > static_cast<std::int64_t>(cells_.size()) || ndims < 1 || ndims > max_dims ||
            (has_data != 0 && has_data != 1) || group.max_index_in_use < 0 ||
            group.max_index_in_use > largest_index) {
            throw damaged("bad group definition " + std::to_string(groups_.size() + 1));
        }
        group.cell = static_cast<int>(cell - 1);
        group.ndims = static_cast<int>(ndims);
        group.has_data = has_data == 1;
        for (int d = 0; d < max_dims; ++d) {
            std::int64_t size = groups.integer(4 + d);
            if (size < 0 || size > (d < ndims ? largest_index : 0)) {
                throw damaged("bad dimensions of group " + group.name);
            }
            group.dims[d] = static_cast<int>(size);
        }
        if (dims_product(group.ndims, group.dims.data(), true, largest_index) < 0) {
            throw damaged("bad dimensions of group " + group.name);
        }
        group_index_[group.name] = static_cast<int>(groups_.size());
        groups_.push_back(group);
    }
}

void container::upgrade_format() {
    if (format_version_ >= format_version) {
        return;
    }
    struct stored_tile {
        std::int64_t rowid;
        std::int64_t group;
        std::int64_t element;
        std::int64_t row_block;
        std::int64_t column_block;
    };
    std::vector<stored_tile> tiles;
    if (format_version_ < 3) {
        statement query(db_->handle(),
                        "SELECT rowid, grp, element, rowblock, colblock FROM vexis_tile ORDER BY "
                        "rowid");
        while (query.step()) {
            tiles.push_back({query.integer(0), query.integer(1), query.integer(2), query.integer(3),
                             query.integer(4)});
        }
    }
    auto in_range = [](std::int64_t id, std::size_t count) {
        return id >= 1 && id <= static_cast<std::int64_t>(count);
    };
    call_savepoint savepoint(call_savepoint_statements());
    try {
        blob_cursor blob(db_->handle(), false);
        statement update(db_->handle(), "UPDATE vexis_tile SET data=?1 WHERE rowid=?2");
        statement remove(db_->handle(), "DELETE FROM vexis_tile WHERE rowid=?1");
        std::vector<char> bytes;
        tile_bytes encoded;
        for (const stored_tile& tile : tiles) {
            if (!in_range(tile.group, groups_.size()) ||
                !in_range(tile.element, elements_.size())) {
                throw failure(bad_file, "a stored tile of a group or element that is not defined");
            }
            const group_def& group = groups_[tile.group - 1];
            const element_def& element = elements_[tile.element - 1];
            const tile_layout layout(group, element);
            const std::int64_t stored = blob.open(tile.rowid);
            if (stored <= 0 || stored > layout.rows * layout.columns * layout.cell_bytes) {
                throw failure(bad_file, "the stored data of element " + element.name +
                                            " in group " + group.name + " is damaged");
            }
            bytes.resize(static_cast<std::size_t>(stored));
            blob.read(bytes.data(), stored, 0);
            if (all_blank(bytes.data(), bytes.size(), element.blank_byte())) {
                remove.bind(1, tile.rowid).run();
                continue;
            }
            const std::size_t encoded_bytes =
                encode_tile(bytes.data(), bytes.size(),
                            stored_shape(layout, tile.row_block, tile.column_block), encoded);
            update.bind_blob(1, encoded.data(), encoded_bytes).bind(2, tile.rowid).run();
        }
        statement version(db_->handle(), "UPDATE vexis_format SET version=?1");
        version.bind(1, format_version).run();
    } catch (...) {
        forget_tiles();
        throw;
    }
    savepoint.release();
    forget_tiles();
    format_before_upgrade_ = format_version_;
    format_version_ = format_version;
}

} // namespace vexis
