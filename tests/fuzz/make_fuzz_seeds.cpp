// Writes the starting corpus of the container-reader fuzzer into a
// directory: a few valid container files covering every value type, group
// shape and attributes, and damaged copies of them (truncated, overwritten,
// a foreign SQLite database, plain text).
#include "vexis_authoring.h"
#include "vexis_tile_codec.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sqlite3.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// Ends the process with status 1 on any nonzero return code, so the writers below can run their
// calls in sequence without handling errors. The printed text is fetched through Vexerr; the code
// itself is not shown.
void check(int rc, const char* what) {
    if (rc != 0) {
        const int zero = 0;
        char text[VEXIS_ERROR_LEN] = {};
        Vexerr(&zero, text);
        std::fprintf(stderr, "make_fuzz_seeds: %s failed: %s\n", what, text);
        std::exit(1);
    }
}

const int kOrder[VEXIS_MAX_DIMS] = {1, 2, 3, 4, 5};

// Ranges of up to three dimensions, each from 1 to its count.
std::vector<int> ranges_to(std::vector<int> counts) {
    // Each dimension takes three entries, of which only the middle one is set: {7, 8} gives 1, 7,
    // 1, 1, 8, 1 and ones for the rest. The list must not hold more than VEXIS_MAX_DIMS counts, or
    // the writes run past the vector.
    std::vector<int> ranges(3 * VEXIS_MAX_DIMS, 1);
    for (std::size_t k = 0; k < counts.size(); ++k) {
        ranges[3 * k + 1] = counts[k];
    }
    return ranges;
}

void define_element(int& fd, const char* name, char type, int width, std::vector<int> dims) {
    check(Vexdefelm(&fd, name, type, width, static_cast<int>(dims.size()), dims.data()),
          "Vexdefelm");
}

// Creates the group's data as well as its definition, so Putelt can follow at once.
// write_defined_only calls Vexdefgrp directly to leave that second step out.
void define_group(int& fd, const char* name, const char* cell, std::vector<int> dims) {
    check(Vexdefgrp(&fd, name, cell, static_cast<int>(dims.size()), dims.data()), "Vexdefgrp");
    check(Vexcredat(&fd, name), "Vexcredat");
}

void write_all_types(const std::string& path) {
    int fd = 0;
    check(Vexcreate(&fd, path.c_str()), "Vexcreate");
    define_element(fd, "COUNT", VEXIS_INTEGER, 0, {});
    define_element(fd, "POSITION", VEXIS_REAL, 0, {2});
    define_element(fd, "TYPE", VEXIS_CHAR, 8, {});
    define_element(fd, "VALUE", VEXIS_REAL, 0, {});
    define_element(fd, "MATRIX", VEXIS_INTEGER, 0, {3, 2});
    const char* item[] = {"COUNT", "POSITION", "TYPE"};
    const char* series[] = {"VALUE"};
    const char* grid[] = {"MATRIX", "TYPE"};
    check(Vexdefcel(&fd, "ITEM", 3, item), "Vexdefcel");
    check(Vexdefcel(&fd, "SERIES", 1, series), "Vexdefcel");
    check(Vexdefcel(&fd, "GRIDCEL", 2, grid), "Vexdefcel");
    // A dimension of 0 sets no fixed extent: five cells are written to ITEMS below, and eight
    // along the second dimension of OUTP_P.
    define_group(fd, "ITEMS", "ITEM", {0});
    define_group(fd, "FIXED", "ITEM", {4});
    define_group(fd, "OUTP_P", "SERIES", {7, 0});
    define_group(fd, "GRID", "GRIDCEL", {3, 4, 5});

    const std::vector<int> counts = {1, 2, 3, 4, 5};
    const std::vector<float> positions = {0, 0, 1.5f, 2.5f, -3, 4, 1e30f, -1e-30f, 7, 8};
    // Five texts padded to the 8 characters of TYPE and joined without separators, 40 characters
    // in all; a shorter pad would shift every text after it.
    const std::string types = "PIPE    VALVE   PUMP    NODE    TANK    ";
    check(Putelt(&fd, "ITEMS", "COUNT", ranges_to({5}).data(), kOrder, counts.data()), "Putelt");
    check(Putelt(&fd, "ITEMS", "POSITION", ranges_to({5}).data(), kOrder, positions.data()),
          "Putelt");
    check(Putelt(&fd, "ITEMS", "TYPE", ranges_to({5}).data(), kOrder, types.c_str()), "Putelt");
    // Fills cells 1 and 2 of the four, so the file also holds a group with cells that were never
    // written.
    check(Putelt(&fd, "FIXED", "COUNT", ranges_to({2}).data(), kOrder, counts.data()), "Putelt");
    std::vector<float> series_values(7 * 8);
    for (std::size_t i = 0; i < series_values.size(); ++i) {
        series_values[i] = static_cast<float>(i) * 0.5f;
    }
    check(Putelt(&fd, "OUTP_P", "VALUE", ranges_to({7, 8}).data(), kOrder, series_values.data()),
          "Putelt");
    // The 3 x 4 x 5 cells of GRID hold 3 x 2 integers each, hence 60 x 6 = 360 values.
    std::vector<int> matrix(3 * 4 * 5 * 6);
    for (std::size_t i = 0; i < matrix.size(); ++i) {
        matrix[i] = static_cast<int>(i);
    }
    check(Putelt(&fd, "GRID", "MATRIX", ranges_to({3, 4, 5}).data(), kOrder, matrix.data()),
          "Putelt");
    const int version = 3;
    const int rows = 7;
    check(Putiat(&fd, "ITEMS", "VERSION", &version), "Putiat");
    check(Putiat(&fd, "ITEMS", "COUNT", &counts[4]), "Putiat");
    check(Putiat(&fd, "OUTP_P", "ROWS", &rows), "Putiat");
    check(Clsvex(&fd), "Clsvex");
}

void write_empty(const std::string& path) {
    int fd = 0;
    check(Vexcreate(&fd, path.c_str()), "Vexcreate");
    check(Clsvex(&fd), "Clsvex");
}

// Definitions and a group whose data was never created.
void write_defined_only(const std::string& path) {
    int fd = 0;
    check(Vexcreate(&fd, path.c_str()), "Vexcreate");
    define_element(fd, "NAME", VEXIS_CHAR, 24, {});
    const char* cell[] = {"NAME"};
    check(Vexdefcel(&fd, "NAMED", 1, cell), "Vexdefcel");
    const int dims[] = {0};
    check(Vexdefgrp(&fd, "NAMES", "NAMED", 1, dims), "Vexdefgrp");
    check(Clsvex(&fd), "Clsvex");
}

void write_foreign_database(const std::string& path) {
    // sqlite3_open would reuse a file left by an earlier run, and CREATE TABLE would then fail
    // because t exists.
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "CREATE TABLE t(a INTEGER, b BLOB); INSERT INTO t VALUES(1, x'00ff');",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "make_fuzz_seeds: foreign database: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    sqlite3_close(db);
}

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file can be read back at once.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A copy of a valid file in the previous format: version 2, each tile kept
// as its plain bytes.
void write_previous_format(const std::string& from, const std::string& path) {
    write_bytes(path, read_bytes(from));
    sqlite3* db = nullptr;
    sqlite3_stmt* tiles = nullptr;
    sqlite3_stmt* update = nullptr;
    auto fail = [&](const char* what) {
        std::fprintf(stderr, "make_fuzz_seeds: previous format: %s: %s\n", what,
                     sqlite3_errmsg(db));
        std::exit(1);
    };
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT rowid, data FROM vexis_tile", -1, &tiles, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v2(db, "UPDATE vexis_tile SET data=?1 WHERE rowid=?2", -1, &update,
                           nullptr) != SQLITE_OK) {
        fail("open");
    }
    // All tiles are decoded into memory before the first update, because SQLite leaves it
    // undefined whether a running SELECT sees rows changed under it.
    std::vector<std::pair<std::int64_t, std::vector<char>>> plain;
    while (sqlite3_step(tiles) == SQLITE_ROW) {
        // SQLite owns this memory and may release it at the next step, so the tile is decoded into
        // its own buffer within the same pass.
        const char* stored = static_cast<const char*>(sqlite3_column_blob(tiles, 1));
        const std::size_t count = static_cast<std::size_t>(sqlite3_column_bytes(tiles, 1));
        std::vector<char> bytes(static_cast<std::size_t>(vexis::encoded_tile_bytes(stored, count)));
        if (!vexis::decode_tile(stored, count, bytes.data(), bytes.size())) {
            fail("decode");
        }
        plain.emplace_back(sqlite3_column_int64(tiles, 0), std::move(bytes));
    }
    sqlite3_finalize(tiles);
    for (const auto& [rowid, bytes] : plain) {
        // SQLITE_STATIC makes SQLite use the bytes in place; they stay valid because plain
        // outlives the statement.
        sqlite3_bind_blob(update, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
        sqlite3_bind_int64(update, 2, rowid);
        if (sqlite3_step(update) != SQLITE_DONE) {
            fail("update");
        }
        // A statement that has been stepped must be reset before new values can be bound to it.
        sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    // Marks the file as version 2 only once every tile holds its plain bytes.
    if (sqlite3_exec(db, "UPDATE vexis_format SET version=2", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        fail("version");
    }
    sqlite3_close(db);
}

// Damaged copies of a valid file: cut short at several lengths, and single
// regions overwritten at several offsets.
void write_damaged_copies(const std::string& dir, const std::string& stem) {
    const std::string bytes = read_bytes(dir + "/" + stem + ".vex");
    const std::size_t size = bytes.size();
    // Lengths from an empty file to one that lacks just its last byte. The length goes into the
    // file name, so a cut at 16 gives all_types-cut-16.
    for (std::size_t cut :
         {std::size_t{0}, std::size_t{16}, std::size_t{100}, size / 3, size / 2, size - 1}) {
        write_bytes(dir + "/" + stem + "-cut-" + std::to_string(cut), bytes.substr(0, cut));
    }
    // Offsets 18 and 28 lie in SQLite's 100-byte file header, and 100 is where the first page's
    // b-tree header starts. The last one needs a file of at least 64 bytes, or the subtraction
    // wraps round.
    for (std::size_t offset :
         {std::size_t{18}, std::size_t{28}, std::size_t{100}, size / 4, size / 2, size - 64}) {
        std::string damaged = bytes;
        for (std::size_t i = offset; i < offset + 32 && i < size; ++i) {
            damaged[i] = static_cast<char>(damaged[i] ^ 0x5a);
        }
        write_bytes(dir + "/" + stem + "-flip-" + std::to_string(offset), damaged);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <directory>\n");
        return 2;
    }
    const std::string dir = argv[1];
    // all_types.vex must exist before the damaged copies and the previous-format file are made,
    // since both are read from it; previous_format.vex in turn comes before its own copies.
    write_all_types(dir + "/all_types.vex");
    write_empty(dir + "/empty.vex");
    write_defined_only(dir + "/defined_only.vex");
    write_foreign_database(dir + "/foreign.db");
    write_bytes(dir + "/plain_text", "This is not a container file.\n");
    write_damaged_copies(dir, "all_types");
    write_previous_format(dir + "/all_types.vex", dir + "/previous_format.vex");
    write_damaged_copies(dir, "previous_format");
    return 0;
}
