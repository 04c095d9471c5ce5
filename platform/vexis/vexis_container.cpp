#include "vexis_container.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sys/stat.h>

namespace vexis {

namespace {

constexpr const char* format_name = "vexis container";
// 2: tiles stored row after row, each row holding as many columns as the
// tile has widened to.
constexpr int format_version = 2;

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

// Makes one call's writes all-or-nothing inside the pending transaction.
class call_savepoint {
  public:
    explicit call_savepoint(database& db) : db_(db) { db_.exec("SAVEPOINT vexis_call"); }
    ~call_savepoint() {
        if (!released_) {
            sqlite3_exec(db_.handle(), "ROLLBACK TO vexis_call; RELEASE vexis_call", nullptr,
                         nullptr, nullptr);
        }
    }
    call_savepoint(const call_savepoint&) = delete;
    call_savepoint& operator=(const call_savepoint&) = delete;
    void release() {
        db_.exec("RELEASE vexis_call");
        released_ = true;
    }

  private:
    database& db_;
    bool released_ = false;
};

bool valid_stored_name(const std::string& name) {
    return !name.empty() && name.size() <= max_name_length && name.back() != ' ' &&
           name.find('\0') == std::string::npos;
}

// Checks dimension sizes (a last size of 0 allowed where variable is true)
// and returns the product of the nonzero ones, or -1 when it exceeds limit.
std::int64_t dims_product(int ndims, const int* dims, bool variable_last, std::int64_t limit) {
    std::int64_t product = 1;
    for (int d = 0; d < ndims; ++d) {
        bool may_be_zero = variable_last && d == ndims - 1;
        if (dims[d] < (may_be_zero ? 0 : 1)) {
            return -1;
        }
        if (dims[d] > 0) {
            product *= dims[d];
        }
        if (product > limit) {
            return -1;
        }
    }
    return product;
}

} // namespace

container::container(const std::string& path, std::unique_ptr<database> db, bool writable)
    : path_(path), db_(std::move(db)), writable_(writable) {}

container::container(const std::string& path, bool writable) : path_(path), writable_(writable) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw failure(not_found, "container file '" + path + "' does not exist");
    }
    db_ = std::make_unique<database>(path, false);
    try {
        db_->exec("PRAGMA cell_size_check=ON");
        // Reads straight from the operating system's cache, and a page
        // cache that holds the tile index of a large file.
        db_->exec("PRAGMA mmap_size=1073741824");
        db_->exec("PRAGMA cache_size=-16384");
        load_definitions();
    } catch (const failure& f) {
        throw failure(bad_file, "'" + path + "' is not a valid container file: " + f.what());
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
    auto db = std::make_unique<database>(path, true);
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
        if (!query.step() || query.text(0) != format_name || query.integer(1) != format_version ||
            query.step()) {
            throw failure(bad_file, "unknown format or version");
        }
    }
    auto damaged = [](const std::string& what) { return failure(bad_file, what); };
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

void container::commit() {
    if (!in_transaction_) {
        return;
    }
    if (sqlite3_get_autocommit(db_->handle())) {
        // The storage engine abandoned the transaction after a failure.
        in_transaction_ = false;
        throw failure(storage_failure, "the writes to '" + path_ +
                                           "' since the last flush were lost after a storage "
                                           "failure");
    }
    db_->exec("COMMIT");
    in_transaction_ = false;
}

void container::begin_write(const char* what) {
    if (!writable_) {
        throw failure(read_only,
                      std::string("cannot ") + what + ": '" + path_ + "' is opened read only");
    }
    if (!in_transaction_) {
        db_->exec("BEGIN");
        in_transaction_ = true;
    }
}

const element_def& container::element(const std::string& name) const {
    auto found = element_index_.find(name);
    if (found == element_index_.end()) {
        throw failure(not_found, "unknown element " + name);
    }
    return elements_[found->second];
}

const cell_def& container::cell(const std::string& name) const {
    auto found = cell_index_.find(name);
    if (found == cell_index_.end()) {
        throw failure(not_found, "unknown cell " + name);
    }
    return cells_[found->second];
}

const group_def& container::group(const std::string& name) const {
    auto found = group_index_.find(name);
    if (found == group_index_.end()) {
        throw failure(not_found, "unknown group " + name);
    }
    return groups_[found->second];
}

group_def& container::data_group(const std::string& name) {
    group_def& found = groups_[&group(name) - groups_.data()];
    if (!found.has_data) {
        throw failure(not_found, "group " + name + " has no data");
    }
    return found;
}

const element_def& container::element_of(const group_def& group, const std::string& name) const {
    const element_def& found = element(name);
    const cell_def& holder = cells_[group.cell];
    int position = static_cast<int>(&found - elements_.data());
    if (std::find(holder.elements.begin(), holder.elements.end(), position) ==
        holder.elements.end()) {
        throw failure(not_found, "element " + name + " is not in cell " + holder.name +
                                     " of group " + group.name);
    }
    return found;
}

void container::define_element(const std::string& name, char type, int width, int ndims,
                               const int* dims) {
    begin_write("define an element");
    if (element_index_.count(name)) {
        throw failure(bad_argument, "element " + name + " is already defined");
    }
    if (type != 'I' && type != 'R' && type != 'C') {
        throw failure(bad_argument, "element " + name + ": unknown type letter");
    }
    if (type != 'C') {
        width = 4;
    } else if (width < 1 || width > max_string_width) {
        throw failure(bad_argument, "element " + name + ": string width " + std::to_string(width) +
                                        " out of 1.." + std::to_string(max_string_width));
    }
    if (ndims < 0 || ndims > max_dims || (ndims > 0 && dims == nullptr)) {
        throw failure(bad_argument, "element " + name + ": 0 to 5 value dimensions expected");
    }
    if (dims_product(ndims, dims, false, max_cell_bytes / width) < 0) {
        throw failure(bad_argument, "element " + name +
                                        ": value dimensions must be positive and hold at most " +
                                        std::to_string(max_cell_bytes) + " bytes");
    }
    element_def element;
    element.id = static_cast<std::int64_t>(elements_.size()) + 1;
    element.name = name;
    element.type = type;
    element.width = width;
    element.ndims = ndims;
    std::copy(dims, dims + ndims, element.dims.begin());
    call_savepoint savepoint(*db_);
    statement insert(db_->handle(), "INSERT INTO vexis_element(id, name, type, width, ndims, d1, "
                                    "d2, d3, d4, d5) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
                                    "?10)");
    insert.bind(1, element.id).bind(2, name).bind(3, std::string(1, type)).bind(4, width);
    insert.bind(5, ndims);
    for (int d = 0; d < max_dims; ++d) {
        insert.bind(6 + d, element.dims[d]);
    }
    insert.run();
    savepoint.release();
    element_index_[name] = static_cast<int>(elements_.size());
    elements_.push_back(element);
}

void container::define_cell(const std::string& name, const std::vector<std::string>& elements) {
    begin_write("define a cell");
    if (cell_index_.count(name)) {
        throw failure(bad_argument, "cell " + name + " is already defined");
    }
    if (elements.empty()) {
        throw failure(bad_argument, "cell " + name + " has no elements");
    }
    cell_def cell;
    cell.id = static_cast<std::int64_t>(cells_.size()) + 1;
    cell.name = name;
    for (const std::string& member : elements) {
        int position = static_cast<int>(&element(member) - elements_.data());
        if (std::find(cell.elements.begin(), cell.elements.end(), position) !=
            cell.elements.end()) {
            throw failure(bad_argument, "cell " + name + " lists element " + member + " twice");
        }
        cell.elements.push_back(position);
    }
    call_savepoint savepoint(*db_);
    statement insert(db_->handle(), "INSERT INTO vexis_cell(id, name) VALUES(?1, ?2)");
    insert.bind(1, cell.id).bind(2, name).run();
    statement member(db_->handle(),
                     "INSERT INTO vexis_cell_element(cell, position, element) VALUES(?1, ?2, ?3)");
    for (std::size_t i = 0; i < cell.elements.size(); ++i) {
        member.bind(1, cell.id)
            .bind(2, static_cast<std::int64_t>(i) + 1)
            .bind(3, elements_[cell.elements[i]].id)
            .run();
    }
    savepoint.release();
    cell_index_[name] = static_cast<int>(cells_.size());
    cells_.push_back(cell);
}

void container::define_group(const std::string& name, const std::string& cell_name, int ndims,
                             const int* dims) {
    begin_write("define a group");
    if (group_index_.count(name)) {
        throw failure(bad_argument, "group " + name + " is already defined");
    }
    const cell_def& holder = cell(cell_name);
    if (ndims < 1 || ndims > max_dims || dims == nullptr) {
        throw failure(bad_argument, "group " + name + ": 1 to 5 dimensions expected");
    }
    if (dims_product(ndims, dims, true, largest_index) < 0) {
        throw failure(bad_argument, "group " + name +
                                        ": dimensions must be positive (the last may be 0) and "
                                        "hold at most 2147483647 cells");
    }
    group_def group;
    group.id = static_cast<std::int64_t>(groups_.size()) + 1;
    group.name = name;
    group.cell = static_cast<int>(&holder - cells_.data());
    group.ndims = ndims;
    std::copy(dims, dims + ndims, group.dims.begin());
    call_savepoint savepoint(*db_);
    statement insert(db_->handle(),
                     "INSERT INTO vexis_group(id, name, cell, ndims, d1, d2, d3, d4, d5, has_data, "
                     "max_index) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 0, 0)");
    insert.bind(1, group.id).bind(2, name).bind(3, holder.id).bind(4, ndims);
    for (int d = 0; d < max_dims; ++d) {
        insert.bind(5 + d, group.dims[d]);
    }
    insert.run();
    savepoint.release();
    group_index_[name] = static_cast<int>(groups_.size());
    groups_.push_back(group);
}

void container::create_data(const std::string& name) {
    begin_write("create group data");
    group_def& target = groups_[&group(name) - groups_.data()];
    if (target.has_data) {
        throw failure(bad_argument, "group " + name + " already has data");
    }
    statement update(db_->handle(), "UPDATE vexis_group SET has_data=1 WHERE id=?1");
    update.bind(1, target.id).run();
    target.has_data = true;
}

const group_def& container::first_group() {
    if (groups_.empty()) {
        throw failure(end_of_walk, "'" + path_ + "' holds no groups");
    }
    walk_position_ = 1;
    return groups_[0];
}

const group_def& container::next_group() {
    if (walk_position_ >= groups_.size()) {
        throw failure(end_of_walk, "no group after the last one in '" + path_ + "'");
    }
    return groups_[walk_position_++];
}

std::vector<std::pair<std::string, int>> container::attributes(const std::string& group_name) {
    const group_def& owner = group(group_name);
    statement query(db_->handle(),
                    "SELECT name, value FROM vexis_attribute WHERE grp=?1 ORDER BY name");
    query.bind(1, owner.id);
    std::vector<std::pair<std::string, int>> found;
    while (query.step()) {
        std::string name = query.text(0);
        std::int64_t value = query.integer(1);
        if (!valid_stored_name(name) || value < INT32_MIN || value > INT32_MAX) {
            throw failure(bad_file, "a damaged attribute of group " + group_name);
        }
        found.emplace_back(name, static_cast<int>(value));
    }
    return found;
}

int container::attribute(const std::string& group_name, const std::string& name) {
    for (const auto& [key, value] : attributes(group_name)) {
        if (key == name) {
            return value;
        }
    }
    throw failure(not_found, "group " + group_name + " has no attribute " + name);
}

void container::put_attribute(const std::string& group_name, const std::string& name, int value) {
    const group_def& owner = group(group_name);
    begin_write("write an attribute");
    statement insert(db_->handle(),
                     "INSERT OR REPLACE INTO vexis_attribute(grp, name, value) VALUES(?1, ?2, ?3)");
    insert.bind(1, owner.id).bind(2, name).bind(3, value).run();
}

std::int64_t container::max_index(const std::string& group_name) const {
    const group_def& found = group(group_name);
    if (!found.has_data) {
        throw failure(not_found, "group " + group_name + " has no data");
    }
    return found.is_variable() ? found.max_index_in_use : found.dims[found.ndims - 1];
}

void container::read(const std::string& group_name, const std::string& element_name,
                     const int* ranges, std::int64_t buflen, void* buf) {
    const group_def& owner = data_group(group_name);
    const element_def& wanted = element_of(owner, element_name);
    selection cells = select_cells(owner, ranges, wanted.cell_bytes());
    std::int64_t bytes = cells.cells() * wanted.cell_bytes();
    if (bytes > buflen) {
        throw failure(buffer_too_small, "a buffer of " + std::to_string(buflen) +
                                            " bytes cannot hold the " + std::to_string(bytes) +
                                            " bytes selected of element " + element_name +
                                            " in group " + group_name);
    }
    if (bytes == 0) {
        return;
    }
    if (buf == nullptr) {
        throw failure(bad_argument, "no buffer given");
    }
    // One read transaction for all tiles, unless a write transaction is
    // pending anyway.
    if (in_transaction_) {
        read_tiles(owner, wanted, cells, static_cast<char*>(buf));
        return;
    }
    if (!begin_read_) {
        begin_read_ = std::make_unique<statement>(db_->handle(), "BEGIN");
        end_read_ = std::make_unique<statement>(db_->handle(), "COMMIT");
    }
    begin_read_->run();
    try {
        read_tiles(owner, wanted, cells, static_cast<char*>(buf));
    } catch (...) {
        sqlite3_exec(db_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    end_read_->run();
}

void container::write(const std::string& group_name, const std::string& element_name,
                      const int* ranges, const void* buf) {
    group_def& owner = data_group(group_name);
    const element_def& wanted = element_of(owner, element_name);
    selection cells = select_cells(owner, ranges, wanted.cell_bytes());
    begin_write("write data");
    if (cells.cells() == 0) {
        return;
    }
    if (buf == nullptr) {
        throw failure(bad_argument, "no buffer given");
    }
    call_savepoint savepoint(*db_);
    write_tiles(owner, wanted, cells, static_cast<const char*>(buf));
    std::int64_t highest = cells.last.back() + 1;
    bool grows = owner.is_variable() && highest > owner.max_index_in_use;
    if (grows) {
        statement update(db_->handle(), "UPDATE vexis_group SET max_index=?1 WHERE id=?2");
        update.bind(1, highest).bind(2, owner.id).run();
    }
    savepoint.release();
    if (grows) {
        owner.max_index_in_use = highest;
    }
}

} // namespace vexis
