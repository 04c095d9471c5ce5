// An open container file: its definitions, attributes, group walk and
// pending transaction, and the checks of every data call.
#include "vexis_container.h"

#include <algorithm>
#include <cstdint>

namespace vexis {

// Definitions live in vectors that mirror the tables of an SQLite file, and data calls are checked
// against them before storage is reached. A changing method goes through begin_write, which opens
// the pending transaction unless there is one. write either gathers cells into a pending run or
// sends them to tiles at once, and read first writes out the run of the element it wants, so that
// it sees them. commit stores runs, changed tiles and raised highest indexes, raises the change
// stamp and ends the transaction. If SQLite drops the transaction after an error,
// after_failed_write makes the flags follow.
void container::commit() {
    // A flush with nothing pending succeeds and leaves the change stamp as it is.
    if (!in_transaction_) {
        return;
    }
    // Committing now would keep some of the writes and silently drop others, so nothing is kept
    // until a roll back.
    if (pending_runs_lost_) {
        throw failure(storage_failure, "the writes to '" + path_ +
                                           "' since the last flush were lost after a storage "
                                           "failure; only a roll back is left");
    }
    try {
        // Tested before anything is stored: once the path names another file, a commit would
        // succeed in a file that nobody opening the path would see.
        refuse_replaced_file();
        // Whatever is still held in memory has to reach the database before COMMIT, which keeps
        // only what is there.
        write_pending_runs();
        store_changed_tiles();
        // An open tile would hold the transaction open.
        tile_blob_.reset();
        // Autocommit on means that SQLite has no transaction open although this object believes it
        // has one. Going on would make the statements below take effect one by one, for example
        // storing highest indexes for cells that were lost.
        if (sqlite3_get_autocommit(db_->handle())) {
            throw failure(storage_failure, "the writes to '" + path_ +
                                               "' since the last flush were lost after a storage "
                                               "failure");
        }
        store_max_indexes();
        // Read inside the transaction, so two writers cannot both start from the same stamp and
        // raise it to the same value.
        const int stamp = change_stamp();
        const std::string raise =
            "PRAGMA user_version=" + std::to_string(stamp == INT32_MAX ? 0 : stamp + 1);
        db_->exec(raise.c_str());
        db_->exec("COMMIT");
    } catch (...) {
        // A failure may or may not have ended the transaction, as a COMMIT that finds the file
        // busy leaves it open; after_failed_write finds out which.
        after_failed_write();
        throw;
    }
    // The bookkeeping is cleared only once COMMIT has succeeded. A format version of 0 here means
    // that no upgrade is waiting to be kept or undone.
    in_transaction_ = false;
    format_before_upgrade_ = 0;
    unstored_max_indexes_.clear();
    wait_as_outside_transaction();
}

// Puts back the longer lock wait that begin_write shortened. It has to follow wherever
// in_transaction_ turns false, or the next call would give up on a busy file too early.
void container::wait_as_outside_transaction() {
    sqlite3_busy_timeout(db_->handle(), database::lock_wait_ms);
}

// Asks SQLite's file layer whether the open file is still the one at its path. If the question
// itself fails, the answer is no.
bool container::replaced() {
    int moved = 0;
    return sqlite3_file_control(db_->handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) ==
               SQLITE_OK &&
           moved != 0;
}

void container::refuse_replaced_file() {
    if (replaced()) {
        throw failure(vexis::replaced,
                      "'" + path_ + "' was replaced by another file since it was opened");
    }
}

// Called while an exception is on its way out, to match this object to what SQLite did about the
// error. If the transaction survived, only the tiles are forgotten and it stays pending.
void container::after_failed_write() {
    forget_tiles();
    // in_transaction_ is this object's view and autocommit is SQLite's. They part when an error
    // such as a full disk makes SQLite roll everything back by itself.
    if (in_transaction_ && sqlite3_get_autocommit(db_->handle())) {
        // The storage engine abandoned the transaction, and with it what
        // this one wrote, a raised format version included.
        in_transaction_ = false;
        // These tiles belonged to the lost transaction; kept, they would be stored with the next
        // one.
        changed_tiles_.clear();
        changed_tiles_bytes_ = 0;
        // The file is back at its earlier format, so the version in memory has to go back too.
        if (format_before_upgrade_ != 0) {
            format_version_ = format_before_upgrade_;
            format_before_upgrade_ = 0;
        }
        wait_as_outside_transaction();
    }
}

void container::begin_update() {
    begin_write("begin an update", true);
    // begin_write tests this before it waits for the lock, and not at all when a transaction is
    // already pending. The second test catches a file replaced during the wait or since that
    // transaction began.
    refuse_replaced_file();
}

int container::change_stamp() {
    // The stamp lives in the storage engine's own header field for the
    // application, outside the tables.
    statement query(db_->handle(), "PRAGMA user_version");
    if (!query.step()) {
        throw failure(bad_file, "'" + path_ + "' has no change stamp");
    }
    return static_cast<int>(query.integer(0));
}

void container::store_max_indexes() {
    if (unstored_max_indexes_.empty()) {
        return;
    }
    // Prepared at the first use and kept, so later commits do not compile it again.
    if (!update_max_index_) {
        update_max_index_ = std::make_unique<statement>(
            db_->handle(), "UPDATE vexis_group SET max_index=?1 WHERE id=?2");
    }
    // Holds positions of groups, each once, so a group raised by a thousand appends costs one
    // UPDATE with its latest value. The set is emptied by commit after COMMIT, not here.
    for (std::size_t position : unstored_max_indexes_) {
        const group_def& raised = groups_[position];
        update_max_index_->bind(1, raised.max_index_in_use).bind(2, raised.id).run();
    }
}

// The define methods share this one prepared pair of savepoint statements, so a definition and its
// rows stand or fall together within the larger transaction.
savepoint_statements& container::call_savepoint_statements() {
    // An open tile would keep the savepoint from being released.
    tile_blob_.reset();
    if (!call_savepoint_) {
        call_savepoint_ = std::make_unique<savepoint_statements>(db_->handle(), "vexis_call");
    }
    return *call_savepoint_;
}

// Gate for the changing methods: refuses a read-only file or one with lost writes, then opens a
// transaction if none is pending. A later call joins the pending one, and immediate then makes no
// difference.
void container::begin_write(const char* what, bool immediate) {
    if (!writable_) {
        throw failure(read_only,
                      std::string("cannot ") + what + ": '" + path_ + "' is opened read only");
    }
    if (pending_runs_lost_) {
        throw failure(storage_failure, "the writes to '" + path_ +
                                           "' since the last flush were lost after a storage "
                                           "failure; only a roll back is left");
    }
    if (!in_transaction_) {
        refuse_replaced_file();
        if (immediate) {
            // The write lock now: another connection's whole transaction may
            // stand before it, so this waits longer than a statement in a
            // transaction does.
            const int rc =
                sqlite3_exec(db_->handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) {
                db_->fail("cannot lock '" + path_ + "' for an update");
            }
        } else {
            // The write lock is taken at the first write.
            db_->exec("BEGIN");
        }
        // Set after BEGIN, so that taking the lock had the long wait and the statements that
        // follow have the short one.
        sqlite3_busy_timeout(db_->handle(), database::statement_wait_ms);
        // Set only once BEGIN has succeeded; a lock that could not be had leaves the object
        // outside a transaction.
        in_transaction_ = true;
        notice_other_writers();
    }
    upgrade_format();
}

// Drops the cached tiles if another connection has committed since the last look. It is called
// inside a transaction, so the answer still holds for the tiles read after it.
void container::notice_other_writers() {
    if (!data_version_) {
        data_version_ = std::make_unique<statement>(db_->handle(), "PRAGMA data_version");
    }
    // SQLite changes this number for commits of other connections and not for this connection's
    // own, so a program's own flushes do not cost it the cache.
    std::int64_t version = data_version_->step() ? data_version_->integer(0) : -1;
    // Without the reset the statement would stay active and keep its read open.
    data_version_->reset();
    if (version != data_version_seen_) {
        forget_tiles();
        data_version_seen_ = version;
    }
}

// The reference points into a vector and may dangle once another element is defined, so callers
// use it within one call. The lookups of cells and groups work the same way.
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
    // The lookup returns a const reference; its distance from the start of the vector gives the
    // position, through which the same group can be changed.
    group_def& found = groups_[&group(name) - groups_.data()];
    if (!found.has_data) {
        throw failure(not_found, "group " + name + " has no data");
    }
    return found;
}

const element_def& container::element_of(const group_def& group, const std::string& name) const {
    const element_def& found = element(name);
    const cell_def& holder = cells_[group.cell];
    // Cells list their elements by position in elements_, so the found element is turned into its
    // position: the third one defined gives 2.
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
    // Comes before the checks, so a definition that is refused can still leave a transaction
    // pending.
    begin_write("define an element");
    if (element_index_.count(name)) {
        throw failure(bad_argument, "element " + name + " is already defined");
    }
    if (type != 'I' && type != 'R' && type != 'C') {
        throw failure(bad_argument, "element " + name + ": unknown type letter");
    }
    // Numbers take 4 bytes whatever width was passed; only strings have a width of their own.
    if (type != 'C') {
        width = 4;
    } else if (width < 1 || width > max_string_width) {
        throw failure(bad_argument, "element " + name + ": string width " + std::to_string(width) +
                                        " out of 1.." + std::to_string(max_string_width));
    }
    if (ndims < 0 || ndims > max_dims || (ndims > 0 && dims == nullptr)) {
        throw failure(bad_argument, "element " + name + ": 0 to 5 value dimensions expected");
    }
    // The limit is divided by the width instead of multiplying the product, which keeps the test
    // from overflowing. A string of width 16 with dimensions 3 and 4 has 12 values to hold against
    // max_cell_bytes / 16.
    if (dims_product(ndims, dims, false, max_cell_bytes / width) < 0) {
        throw failure(bad_argument, "element " + name +
                                        ": value dimensions must be positive and hold at most " +
                                        std::to_string(max_cell_bytes) + " bytes");
    }
    element_def element;
    // An id is the position in the vector plus one: the first element sits at 0 and has id 1.
    element.id = static_cast<std::int64_t>(elements_.size()) + 1;
    element.name = name;
    element.type = type;
    element.width = width;
    element.ndims = ndims;
    std::copy(dims, dims + ndims, element.dims.begin());
    call_savepoint savepoint(call_savepoint_statements());
    statement insert(db_->handle(), "INSERT INTO vexis_element(id, name, type, width, ndims, d1, "
                                    "d2, d3, d4, d5) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
                                    "?10)");
    insert.bind(1, element.id).bind(2, name).bind(3, std::string(1, type)).bind(4, width);
    insert.bind(5, ndims);
    for (int d = 0; d < max_dims; ++d) {
        // Parameter 6 is d1 and parameter 10 is d5. All five are bound, those past ndims with what
        // the new struct holds there.
        insert.bind(6 + d, element.dims[d]);
    }
    insert.run();
    savepoint.release();
    // Memory follows only after the insert has gone through, so a failed one leaves no definition
    // behind here. The index entry takes the size before push_back, which is the position the
    // element is about to get.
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
    // Members are looked up and checked before the first insert; an unknown or repeated name ends
    // the call with no row written.
    for (const std::string& member : elements) {
        int position = static_cast<int>(&element(member) - elements_.data());
        if (std::find(cell.elements.begin(), cell.elements.end(), position) !=
            cell.elements.end()) {
            throw failure(bad_argument, "cell " + name + " lists element " + member + " twice");
        }
        cell.elements.push_back(position);
    }
    call_savepoint savepoint(call_savepoint_statements());
    statement insert(db_->handle(), "INSERT INTO vexis_cell(id, name) VALUES(?1, ?2)");
    insert.bind(1, cell.id).bind(2, name).run();
    statement member(db_->handle(),
                     "INSERT INTO vexis_cell_element(cell, position, element) VALUES(?1, ?2, ?3)");
    // Rows are numbered from 1 in the order given, so the cell's element order can be restored.
    // They refer to elements by stored id, not by position in memory.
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
    // The flag lets the last dimension be 0, for a group of variable size. Dimensions 50000 and
    // 50000 would make 2500000000 cells and are refused.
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
    call_savepoint savepoint(call_savepoint_statements());
    statement insert(db_->handle(),
                     "INSERT INTO vexis_group(id, name, cell, ndims, d1, d2, d3, d4, d5, has_data, "
                     "max_index) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 0, 0)");
    // Parameters 5 to 9, bound in the loop below, are the dimensions. The two literal zeros say
    // that the group has no data and no highest index yet; create_data changes the first.
    insert.bind(1, group.id).bind(2, name).bind(3, holder.id).bind(4, ndims);
    for (int d = 0; d < max_dims; ++d) {
        insert.bind(5 + d, group.dims[d]);
    }
    insert.run();
    savepoint.release();
    group_index_[name] = static_cast<int>(groups_.size());
    groups_.push_back(group);
}

// Only marks the group as having data; no cells are written. Until then data_group and max_index
// refuse it.
void container::create_data(const std::string& name) {
    begin_write("create group data");
    group_def& target = groups_[&group(name) - groups_.data()];
    if (target.has_data) {
        throw failure(bad_argument, "group " + name + " already has data");
    }
    statement update(db_->handle(), "UPDATE vexis_group SET has_data=1 WHERE id=?1");
    update.bind(1, target.id).run();
    // Set after the table was updated, so a failed update leaves the group without data in memory
    // as well.
    target.has_data = true;
}

const group_def& container::first_group() {
    if (groups_.empty()) {
        throw failure(end_of_walk, "'" + path_ + "' holds no groups");
    }
    // The position is that of the group to return next, hence 1 after the first.
    walk_position_ = 1;
    return groups_[0];
}

const group_def& container::next_group() {
    // With 3 groups the walk fails once the position is 3 and stays there. Calling again fails
    // again, unless a group was defined meanwhile, which is then returned.
    if (walk_position_ >= groups_.size()) {
        throw failure(end_of_walk, "no group after the last one in '" + path_ + "'");
    }
    return groups_[walk_position_++];
}

// Attributes are not cached: each call queries the table and so also sees those written in the
// pending transaction.
std::vector<std::pair<std::string, int>> container::attributes(const std::string& group_name) {
    const group_def& owner = group(group_name);
    statement query(db_->handle(),
                    "SELECT name, value FROM vexis_attribute WHERE grp=?1 ORDER BY name");
    query.bind(1, owner.id);
    std::vector<std::pair<std::string, int>> found;
    while (query.step()) {
        std::string name = query.text(0);
        std::int64_t value = query.integer(1);
        // The file is not taken at its word: a name that breaks the rules, or a number that the
        // cast to int would change, is reported as damage.
        if (!valid_stored_name(name) || value < INT32_MIN || value > INT32_MAX) {
            throw failure(bad_file, "a damaged attribute of group " + group_name);
        }
        found.emplace_back(name, static_cast<int>(value));
    }
    return found;
}

int container::attribute(const std::string& group_name, const std::string& name) {
    // Goes through the full list, so one damaged attribute makes a lookup of any name in the group
    // fail.
    for (const auto& [key, value] : attributes(group_name)) {
        if (key == name) {
            return value;
        }
    }
    throw failure(not_found, "group " + group_name + " has no attribute " + name);
}

void container::put_attribute(const std::string& group_name, const std::string& name, int value) {
    // Looked up before begin_write, so an unknown group opens no transaction.
    const group_def& owner = group(group_name);
    begin_write("write an attribute");
    if (!put_attribute_) {
        put_attribute_ = std::make_unique<statement>(
            db_->handle(),
            "INSERT OR REPLACE INTO vexis_attribute(grp, name, value) VALUES(?1, ?2, ?3)");
    }
    put_attribute_->bind(1, owner.id).bind(2, name).bind(3, value).run();
}

std::int64_t container::max_index(const std::string& group_name) const {
    const group_def& found = group(group_name);
    if (!found.has_data) {
        throw failure(not_found, "group " + group_name + " has no data");
    }
    // Dimensions 4 and 10 give 10 whatever has been written. A variable group gives the highest
    // cell written, including writes not yet committed.
    return found.is_variable() ? found.max_index_in_use : found.dims[found.ndims - 1];
}

void container::read(const std::string& group_name, const std::string& element_name,
                     const int* ranges, std::int64_t buflen, void* buf) {
    const group_def& owner = data_group(group_name);
    const element_def& wanted = element_of(owner, element_name);
    selection cells = select_cells(owner, ranges, wanted.cell_bytes());
    // Counted in 64 bits before the buffer is touched. 100 cells of 3 REAL values need 1200 bytes,
    // so a buffer of 1000 fails and stays unchanged.
    std::int64_t bytes = cells.cells() * wanted.cell_bytes();
    if (bytes > buflen) {
        throw failure(buffer_too_small, "a buffer of " + std::to_string(buflen) +
                                            " bytes cannot hold the " + std::to_string(bytes) +
                                            " bytes selected of element " + element_name +
                                            " in group " + group_name);
    }
    // Stands before the null test, so an empty selection succeeds without a buffer.
    if (bytes == 0) {
        return;
    }
    if (buf == nullptr) {
        throw failure(bad_argument, "no buffer given");
    }
    // Gathered cells are not in the tiles yet; without this a program would read back old values
    // after its own write.
    write_pending_run(owner, wanted);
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
    // Keeps the tiles of one call from mixing states: a commit by another process in the middle of
    // the read is not seen.
    begin_read_->run();
    try {
        notice_other_writers();
        read_tiles(owner, wanted, cells, static_cast<char*>(buf));
        // Closed before the COMMIT below, because an open tile would hold the read transaction
        // open.
        tile_blob_.reset();
    } catch (...) {
        tile_blob_.reset();
        // Called directly and its result ignored, so that the first error is the one passed on.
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
    // Comes before the test for an empty selection, so even a write of nothing fails on a
    // read-only file and otherwise leaves a transaction pending.
    begin_write("write data");
    if (cells.cells() == 0) {
        return;
    }
    if (buf == nullptr) {
        throw failure(bad_argument, "no buffer given");
    }
    // Cells that qualify wait in memory to be stored together later; the others go to the tiles
    // now.
    if (gathers_into_run(owner, cells)) {
        add_to_pending_run(owner, wanted, cells.last[0], static_cast<const char*>(buf));
    } else {
        // The element's gathered cells land first, so that this write
        // overwrites them where both reach.
        write_pending_run(owner, wanted);
        write_now(owner, wanted, cells, static_cast<const char*>(buf));
    }
    // The raised highest index is stored with the commit.
    std::int64_t highest = cells.last.back() + 1;
    // Positions are counted from 0 inside, so a last position of 41 means that cell 42 is in use.
    // The value in memory rises at once, letting the next append and max_index see it before the
    // commit. Groups of fixed size keep no such mark.
    if (owner.is_variable() && highest > owner.max_index_in_use) {
        owner.max_index_in_use = highest;
        unstored_max_indexes_.insert(static_cast<std::size_t>(&owner - groups_.data()));
    }
}

// Writes straight to the tiles. On an error the flags are brought in line first and then the same
// exception goes on to the caller, so a later call does not build on a transaction that is gone.
void container::write_now(const group_def& owner, const element_def& wanted, const selection& cells,
                          const char* buf) {
    try {
        write_tiles(owner, wanted, cells, buf);
    } catch (...) {
        after_failed_write();
        throw;
    }
}

} // namespace vexis
