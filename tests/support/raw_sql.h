// Runs SQL straight on a container file, past the library, for tests that
// damage or age a file on purpose.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

inline void run_sql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}
