// Writes the starting corpus of the container-reader fuzzer into a
// directory: a few valid container files covering every value type, group
// shape and attributes, and damaged copies of them (truncated, overwritten,
// a foreign SQLite database, plain text).
#include "vexis_authoring.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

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
    define_group(fd, "ITEMS", "ITEM", {0});
    define_group(fd, "FIXED", "ITEM", {4});
    define_group(fd, "OUTP_P", "SERIES", {7, 0});
    define_group(fd, "GRID", "GRIDCEL", {3, 4, 5});

    const std::vector<int> counts = {1, 2, 3, 4, 5};
    const std::vector<float> positions = {0, 0, 1.5f, 2.5f, -3, 4, 1e30f, -1e-30f, 7, 8};
    const std::string types = "PIPE    VALVE   PUMP    NODE    TANK    ";
    check(Putelt(&fd, "ITEMS", "COUNT", ranges_to({5}).data(), kOrder, counts.data()), "Putelt");
    check(Putelt(&fd, "ITEMS", "POSITION", ranges_to({5}).data(), kOrder, positions.data()),
          "Putelt");
    check(Putelt(&fd, "ITEMS", "TYPE", ranges_to({5}).data(), kOrder, types.c_str()), "Putelt");
    check(Putelt(&fd, "FIXED", "COUNT", ranges_to({2}).data(), kOrder, counts.data()), "Putelt");
    std::vector<float> series_values(7 * 8);
    for (std::size_t i = 0; i < series_values.size(); ++i) {
        series_values[i] = static_cast<float>(i) * 0.5f;
    }
    check(Putelt(&fd, "OUTP_P", "VALUE", ranges_to({7, 8}).data(), kOrder, series_values.data()),
          "Putelt");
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
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Damaged copies of a valid file: cut short at several lengths, and single
// regions overwritten at several offsets.
void write_damaged_copies(const std::string& dir, const std::string& stem) {
    const std::string bytes = read_bytes(dir + "/" + stem + ".vex");
    const std::size_t size = bytes.size();
    for (std::size_t cut :
         {std::size_t{0}, std::size_t{16}, std::size_t{100}, size / 3, size / 2, size - 1}) {
        write_bytes(dir + "/" + stem + "-cut-" + std::to_string(cut), bytes.substr(0, cut));
    }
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
    write_all_types(dir + "/all_types.vex");
    write_empty(dir + "/empty.vex");
    write_defined_only(dir + "/defined_only.vex");
    write_foreign_database(dir + "/foreign.db");
    write_bytes(dir + "/plain_text", "This is not a container file.\n");
    write_damaged_copies(dir, "all_types");
    return 0;
}
