/*
 * Wraps the SQLite C interface in objects that own their handles and turn its error codes into
 * thrown failures. A database opens the connection; statements and blob cursors then work on that
 * connection's raw handle. A statement is bound, stepped until no row is left, and reset before
 * its next use. Most errors pass through one function that reads the connection's last error, so
 * it has to run before another call on that connection replaces it.
 */
#include "vexis_database.h"

#include <climits>

#include "vexis_storage_room.h"

namespace vexis {

namespace {

[[noreturn]] void fail_with(sqlite3* db, const std::string& what) {
    int code = sqlite3_errcode(db);
    // The moved-file case shows only in the extended code; its primary code is plain
    // SQLITE_READONLY, which would end up as storage_failure below.
    if (sqlite3_extended_errcode(db) == SQLITE_READONLY_DBMOVED) {
        throw failure(replaced, what + ": the file was replaced by another since it was opened");
    }
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
        throw failure(busy, what + ": the file is busy, another process holds it locked");
    }
    failure_code ours = (code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_FORMAT)
                            ? bad_file
                            : storage_failure;
    throw failure(ours, what + ": " + sqlite3_errmsg(db));
}

} // namespace

// Only the first SQL statement in the text is compiled. When preparing fails, SQLite leaves the
// handle null, so throwing here leaks nothing although the destructor will not run.
statement::statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &handle_, nullptr) != SQLITE_OK) {
        fail_with(db, "cannot prepare a query");
    }
}

statement::~statement() {
    sqlite3_finalize(handle_);
}

statement& statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(handle_, index, value) != SQLITE_OK) {
        fail_with(db_, "cannot bind a value");
    }
    return *this;
}

statement& statement::bind(int index, const std::string& text) {
    if (sqlite3_bind_text(handle_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
        fail_with(db_, "cannot bind a text");
    }
    return *this;
}

// SQLITE_STATIC makes no copy, unlike the text binding above: the bytes must stay in place and
// unchanged until the statement has run and the parameter is bound anew or cleared.
statement& statement::bind_blob(int index, const void* data, std::size_t bytes) {
    if (sqlite3_bind_blob64(handle_, index, data, bytes, SQLITE_STATIC) != SQLITE_OK) {
        fail_with(db_, "cannot bind data");
    }
    return *this;
}

bool statement::step() {
    int rc = sqlite3_step(handle_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // Resetting reports the failed step's error again, so fail_with still finds it. The bindings
    // stay, as only reset() clears them.
    sqlite3_reset(handle_);
    fail_with(db_, "storage query failed");
}

void statement::run() {
    while (step()) {
    }
    reset();
}

void statement::reset() {
    // The result is ignored because it merely repeats an error of the last step. After clearing,
    // every parameter is NULL and must be bound again.
    sqlite3_reset(handle_);
    sqlite3_clear_bindings(handle_);
}

std::string statement::text(int column) const {
    const unsigned char* chars = sqlite3_column_text(handle_, column);
    // Asked after the text, so that the length is that of the UTF-8 form. A NULL column gives an
    // empty string.
    int bytes = sqlite3_column_bytes(handle_, column);
    return chars ? std::string(reinterpret_cast<const char*>(chars), bytes) : std::string();
}

blob_cursor::~blob_cursor() {
    sqlite3_blob_close(handle_);
}

std::int64_t blob_cursor::open(std::int64_t rowid) {
    // Moving an open handle to another row is cheaper than opening a new one. Without a handle,
    // SQLITE_ERROR merely leads into the open below.
    int rc = handle_ ? sqlite3_blob_reopen(handle_, rowid) : SQLITE_ERROR;
    if (rc != SQLITE_OK) {
        // No handle yet, or one that an update of its row has retired.
        sqlite3_blob_close(handle_);
        handle_ = nullptr;
        rc = sqlite3_blob_open(db_, "main", "vexis_tile", "data", rowid, writable_ ? 1 : 0,
                               &handle_);
    }
    if (rc != SQLITE_OK) {
        sqlite3_blob_close(handle_);
        handle_ = nullptr;
        throw failure(rc == SQLITE_CORRUPT ? bad_file : storage_failure,
                      std::string("cannot open stored data: ") + sqlite3_errmsg(db_));
    }
    return sqlite3_blob_bytes(handle_);
}

void blob_cursor::read(void* into, std::int64_t bytes, std::int64_t offset) {
    if (bytes <= 0) {
        return;
    }
    // SQLite takes both numbers as int, so larger ones are refused before the casts could cut
    // them. A range past the blob's end fails too.
    if (bytes > INT_MAX || offset > INT_MAX ||
        sqlite3_blob_read(handle_, into, static_cast<int>(bytes), static_cast<int>(offset)) !=
            SQLITE_OK) {
        fail_with(db_, "cannot read stored data");
    }
}

database::database(const std::string& path, access mode) {
    const bool create = mode == access::create;
    int flags = create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READWRITE;
    int rc =
        sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOFOLLOW, storage_layer_name());
    // SQLite may answer a read-write request on a write-protected file with a read-only connection
    // and still report success.
    if (rc == SQLITE_OK && mode == access::update && sqlite3_db_readonly(db_, "main") == 1) {
        rc = SQLITE_READONLY;
    }
    if (rc != SQLITE_OK && mode == access::update) {
        std::string text = rc == SQLITE_READONLY ? "the file can only be read"
                           : db_                 ? sqlite3_errmsg(db_)
                                                 : "out of memory";
        // A failed open can still leave a handle to close, and the destructor does not run after a
        // throw here. The message is copied first, since closing frees it.
        sqlite3_close(db_);
        db_ = nullptr;
        throw failure(read_only, "cannot open '" + path + "' for update: " + text);
    }
    if (rc != SQLITE_OK && !create) {
        sqlite3_close(db_);
        db_ = nullptr;
        rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, storage_layer_name());
    }
    if (rc != SQLITE_OK) {
        std::string text = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw failure(storage_failure, "cannot open '" + path + "': " + text);
    }
    // A file from elsewhere must not run code of its own or reach outside
    // the database.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // With extended codes on, sqlite3_errcode would return, say, 517 (SQLITE_BUSY_SNAPSHOT)
    // instead of 5 (SQLITE_BUSY), and the comparisons in fail_with would miss it.
    sqlite3_extended_result_codes(db_, 0);
    // Another process may hold the file for a while (its commit).
    sqlite3_busy_timeout(db_, lock_wait_ms);
}

database::~database() {
    // With statements or blobs still open, this form puts off the closing until the last of them
    // is gone, where sqlite3_close would refuse.
    sqlite3_close_v2(db_);
}

void database::exec(const char* sql) {
    // The text may hold several commands; the first failure stops the rest, and those already run
    // are not undone here.
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail_with(db_, std::string("storage command failed (") + sql + ")");
    }
}

void database::fail(const std::string& what) const {
    fail_with(db_, what);
}

} // namespace vexis
