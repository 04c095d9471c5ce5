// A thin owner of one SQLite connection and its prepared statements; every
// SQLite failure becomes a vexis::failure carrying SQLite's own text.
#ifndef VEXIS_DATABASE_H
#define VEXIS_DATABASE_H

#include <cstdint>
#include <sqlite3.h>
#include <string>

#include "vexis_failure.h"

namespace vexis {

class statement {
  public:
    statement(sqlite3* db, const char* sql);
    ~statement();
    statement(const statement&) = delete;
    statement& operator=(const statement&) = delete;

    statement& bind(int index, std::int64_t value);
    statement& bind(int index, const std::string& text);
    statement& bind_blob(int index, const void* data, std::size_t bytes);
    // Steps once: true while a row is available.
    bool step();
    // Steps to completion, for statements that return no rows.
    void run();
    void reset();

    std::int64_t integer(int column) const { return sqlite3_column_int64(handle_, column); }
    std::string text(int column) const;
    bool is_null(int column) const { return sqlite3_column_type(handle_, column) == SQLITE_NULL; }

  private:
    sqlite3* db_;
    sqlite3_stmt* handle_ = nullptr;
};

// The statements of one savepoint, prepared once: opening it, releasing it,
// and rolling back to it.
struct savepoint_statements {
    savepoint_statements(sqlite3* db, const std::string& name)
        : open(db, ("SAVEPOINT " + name).c_str()), release(db, ("RELEASE " + name).c_str()),
          roll_back(db, ("ROLLBACK TO " + name).c_str()) {}

    statement open;
    statement release;
    statement roll_back;
};

// Makes one call's writes all-or-nothing inside the pending transaction.
class call_savepoint {
  public:
    explicit call_savepoint(savepoint_statements& statements) : statements_(statements) {
        statements_.open.run();
    }
    ~call_savepoint() {
        if (released_) {
            return;
        }
        // The savepoint is gone when the storage engine abandoned the whole
        // transaction; then there is nothing left to undo.
        try {
            statements_.roll_back.run();
            statements_.release.run();
        } catch (const failure&) {
        }
    }
    call_savepoint(const call_savepoint&) = delete;
    call_savepoint& operator=(const call_savepoint&) = delete;
    void release() {
        statements_.release.run();
        released_ = true;
    }

  private:
    savepoint_statements& statements_;
    bool released_ = false;
};

// An open BLOB of the tile table, moved from row to row.
class blob_cursor {
  public:
    blob_cursor(sqlite3* db, bool writable) : db_(db), writable_(writable) {}
    ~blob_cursor();
    blob_cursor(const blob_cursor&) = delete;
    blob_cursor& operator=(const blob_cursor&) = delete;

    // Points at the data of the tile row; returns its size in bytes.
    std::int64_t open(std::int64_t rowid);
    void read(void* into, std::int64_t bytes, std::int64_t offset);

  private:
    sqlite3* db_;
    bool writable_;
    sqlite3_blob* handle_ = nullptr;
};

class database {
  public:
    enum class access { read, update, create };
    // How long a statement waits for another connection's lock: outside a
    // write transaction, as long as for the write lock (another's commit
    // of a large file takes a while); inside one, a moment.
    static constexpr int lock_wait_ms = 20000;
    static constexpr int statement_wait_ms = 1000;
    // Opens an existing file, or creates a new one. A file opened for
    // reading is opened read-write where the file system allows it, so that
    // an interrupted transaction can be rolled back; a file opened for
    // update that can only be read is refused.
    database(const std::string& path, access mode);
    ~database();
    database(const database&) = delete;
    database& operator=(const database&) = delete;

    sqlite3* handle() const { return db_; }
    void exec(const char* sql);
    [[noreturn]] void fail(const std::string& what) const;

  private:
    sqlite3* db_ = nullptr;
};

} // namespace vexis

#endif
