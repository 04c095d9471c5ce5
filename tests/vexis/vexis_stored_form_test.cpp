// How tiles are kept in the file: blank tiles not at all, the others
// encoded and much smaller than their bytes, the first column of an
// output's rows apart; and files of earlier formats, whose tiles were kept
// as plain bytes or whole, open, read and are brought to the current form by
// their first write.
#include <cstring>
#include <filesystem>
#include <lz4.h>
#include <map>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/raw_sql.h"
#include "vexis_test_support.h"

namespace vexis_test {
namespace {

// Runs a query and gives its first column of its first row as a number.
std::int64_t query_number(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* query = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &query, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    std::int64_t value = -1;
    if (sqlite3_step(query) == SQLITE_ROW) {
        value = sqlite3_column_int64(query, 0);
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return value;
}

// Holds the write lock of a container file from another process for as long
// as it lives. A connection of this process would not do: the library keeps
// its own SQLite, and file locks taken by one process never stop that same
// process.
class write_lock_in_other_process {
  public:
    explicit write_lock_in_other_process(const std::string& path) {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) {
            return;
        }
        child = fork();
        if (child == 0) {
            close(ready[0]);
            close(release[1]);
            sqlite3* db = nullptr;
            const char held =
                sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
            char done = 0;
            if (write(ready[1], &held, 1) == 1) {
                // Until the parent closes its end; the lock goes with the process.
                [[maybe_unused]] const auto got = read(release[0], &done, 1);
            }
            _exit(held ? 0 : 1);
        }
        close(ready[1]);
        close(release[0]);
        release_end = release[1];
        char held = 0;
        locked = child > 0 && read(ready[0], &held, 1) == 1 && held == 1;
        close(ready[0]);
    }
    write_lock_in_other_process(const write_lock_in_other_process&) = delete;
    write_lock_in_other_process& operator=(const write_lock_in_other_process&) = delete;
    ~write_lock_in_other_process() { let_go(); }

    void let_go() {
        if (release_end >= 0) {
            close(release_end);
            release_end = -1;
        }
        if (child > 0) {
            waitpid(child, nullptr, 0);
            child = -1;
        }
    }

    bool locked = false;

  private:
    pid_t child = -1;
    int release_end = -1;
};

std::string hex(const std::vector<char>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (char b : bytes) {
        text += digits[(static_cast<unsigned char>(b) >> 4) & 0xf];
        text += digits[static_cast<unsigned char>(b) & 0xf];
    }
    return text;
}

class stored_form_test : public scratch_test {
  protected:
    // Writes `cells` cells of element E in a variable group of the shape,
    // cell i (from 0) holding fill(i), and closes the file.
    std::vector<char> write_cells(const std::string& path, const element_shape& shape, int cells,
                                  char (*fill)(std::size_t)) {
        int fd = 0;
        create_one_group_file(path, shape, fd);
        std::vector<char> bytes(shape.cell_bytes() * cells);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = fill(i / shape.cell_bytes());
        }
        std::vector<int> all = ranges({1, cells, 1});
        EXPECT_EQ(Putelt(&fd, "G", "E", all.data(), dim_order, bytes.data()), 0) << last_error();
        EXPECT_EQ(Clsvex(&fd), 0) << last_error();
        return bytes;
    }

    std::vector<char> read_cells(const std::string& path, const element_shape& shape, int cells) {
        opened reader(path, 'r');
        EXPECT_EQ(reader.rc, 0) << last_error();
        std::vector<char> bytes(shape.cell_bytes() * cells, '?');
        std::vector<int> all = ranges({1, cells, 1});
        int buflen = static_cast<int>(bytes.size());
        EXPECT_EQ(Getelt(&reader.fd, "G", "E", all.data(), dim_order, &buflen, bytes.data()), 0)
            << last_error();
        return bytes;
    }
};

TEST_F(stored_form_test, blank_tiles_are_not_stored_and_others_are_stored_small) {
    struct form_case {
        const char* name;
        element_shape shape;
        int cells;
        char (*fill)(std::size_t cell);
        std::int64_t tiles;     // stored tile rows
        std::int64_t max_bytes; // at most this many stored bytes in all
    };
    const form_case cases[] = {
        {"blank names", {VEXIS_CHAR, 128, {}, {0}}, 2000, [](std::size_t) { return ' '; }, 0, 0},
        {"zero values", {VEXIS_REAL, 4, {36}, {0}}, 2000, [](std::size_t) { return '\0'; }, 0, 0},
        {"short names, mostly blank",
         {VEXIS_CHAR, 128, {}, {0}},
         2000,
         [](std::size_t cell) { return static_cast<char>(cell % 7 == 0 ? 'A' + cell % 26 : ' '); },
         5,
         20000},
        {"a few values among zeros",
         {VEXIS_INTEGER, 4, {36}, {0}},
         2000,
         [](std::size_t cell) { return static_cast<char>(cell % 3); },
         5,
         20000},
    };
    for (const form_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = file("form.hyi");
        std::vector<char> written = write_cells(path, c.shape, c.cells, c.fill);
        EXPECT_EQ(query_number(path, "SELECT count(*) FROM vexis_tile"), c.tiles);
        EXPECT_LE(query_number(path, "SELECT total(length(data)) FROM vexis_tile"), c.max_bytes);
        EXPECT_EQ(read_cells(path, c.shape, c.cells), written);
    }
}

TEST_F(stored_form_test, a_tile_written_back_to_blank_is_dropped_and_reads_blank) {
    const element_shape shape{VEXIS_CHAR, 16, {}, {0}};
    std::string path = file("blanked.hyi");
    write_cells(path, shape, 100, [](std::size_t) { return 'x'; });
    ASSERT_EQ(query_number(path, "SELECT count(*) FROM vexis_tile"), 1);
    {
        opened writer(path, 'u');
        VEXIS_OK(writer.rc);
        std::vector<char> blanks(16 * 100, ' ');
        std::vector<int> all = ranges({1, 100, 1});
        VEXIS_OK(Putelt(&writer.fd, "G", "E", all.data(), dim_order, blanks.data()));
        // Within the transaction the blank tile reads blank already.
        std::vector<char> back(16, '?');
        std::vector<int> one = ranges({50, 50, 1});
        int buflen = 16;
        VEXIS_OK(Getelt(&writer.fd, "G", "E", one.data(), dim_order, &buflen, back.data()));
        EXPECT_EQ(back, std::vector<char>(16, ' '));
        VEXIS_OK(Clsvex(&writer.fd));
    }
    EXPECT_EQ(query_number(path, "SELECT count(*) FROM vexis_tile"), 0);
    EXPECT_EQ(read_cells(path, shape, 100), std::vector<char>(16 * 100, ' '));
    EXPECT_EQ(query_number(path, "SELECT max_index FROM vexis_group"), 100);
}

TEST_F(stored_form_test, a_tile_filled_whole_holds_the_last_write_within_a_transaction) {
    // Writes of whole tiles, one after the other in one transaction: a tile
    // that a write fills whole is made from that write alone, also where
    // an earlier write left it blank or holding other values.
    struct fill_case {
        const char* name;
        element_shape shape;
        std::vector<int> whole;  // the ranges that select every cell
        std::vector<char> fills; // each write's byte for every cell
        std::int64_t tiles;      // stored tile rows at the end
    };
    const fill_case cases[] = {
        {"a variable group, blanked and filled again",
         {VEXIS_CHAR, 16, {}, {0}},
         {1, 100, 1},
         {'x', ' ', 'y'},
         1},
        {"a variable group, filled and blanked",
         {VEXIS_CHAR, 16, {}, {0}},
         {1, 100, 1},
         {'x', ' '},
         0},
        {"a fixed group of tiles of many rows",
         {VEXIS_INTEGER, 4, {}, {50, 8}},
         {1, 50, 1, 1, 8, 1},
         {'\1', '\2'},
         1},
        {"a fixed group, filled and zeroed",
         {VEXIS_REAL, 4, {}, {50, 8}},
         {1, 50, 1, 1, 8, 1},
         {'\3', '\0'},
         0},
    };
    for (const fill_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file("filled.hyi");
        std::filesystem::remove(path);
        int fd = 0;
        create_one_group_file(path, c.shape, fd);
        std::vector<int> all = ranges(c.whole);
        std::size_t cells = 1;
        for (std::size_t at = 0; at < c.whole.size(); at += 3) {
            cells *= static_cast<std::size_t>(c.whole[at + 1] - c.whole[at] + 1);
        }
        std::vector<char> bytes(cells * c.shape.cell_bytes());
        for (char fill : c.fills) {
            // Cells apart by their bytes, unless the write is blank.
            for (std::size_t at = 0; at < bytes.size(); ++at) {
                bytes[at] = fill == c.shape.blank() ? fill : static_cast<char>(fill + at % 5);
            }
            VEXIS_OK(Putelt(&fd, "G", "E", all.data(), dim_order, bytes.data()));
            std::vector<char> back(bytes.size(), '?');
            int buflen = static_cast<int>(back.size());
            VEXIS_OK(Getelt(&fd, "G", "E", all.data(), dim_order, &buflen, back.data()));
            EXPECT_EQ(back, bytes) << "after the write of " << int(fill);
        }
        VEXIS_OK(Clsvex(&fd));
        EXPECT_EQ(query_number(path, "SELECT count(*) FROM vexis_tile"), c.tiles);
        opened reader(path, 'r');
        VEXIS_OK(reader.rc);
        std::vector<char> stored(bytes.size(), '?');
        int buflen = static_cast<int>(stored.size());
        VEXIS_OK(Getelt(&reader.fd, "G", "E", all.data(), dim_order, &buflen, stored.data()));
        EXPECT_EQ(stored, bytes);
    }
}

// The stored tiles' bytes by (row block, column block).
std::map<std::pair<std::int64_t, std::int64_t>, std::vector<char>>
tiles_by_block(const std::string& path) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* query = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT rowblock, colblock, data FROM vexis_tile", -1, &query,
                                 nullptr),
              SQLITE_OK);
    std::map<std::pair<std::int64_t, std::int64_t>, std::vector<char>> tiles;
    while (sqlite3_step(query) == SQLITE_ROW) {
        const char* data = static_cast<const char*>(sqlite3_column_blob(query, 2));
        tiles[{sqlite3_column_int64(query, 0), sqlite3_column_int64(query, 1)}] =
            std::vector<char>(data, data + sqlite3_column_bytes(query, 2));
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return tiles;
}

// The first four bytes of a stored tile, least significant first: its
// decoded byte count, with the top bit set for a tile that keeps its first
// column apart.
constexpr std::uint32_t first_column_mark = 0x80000000u;
std::uint32_t count_word(const std::vector<char>& data, std::size_t at = 0) {
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        word |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + i])) << (8 * i);
    }
    return word;
}

TEST_F(stored_form_test, a_variable_tile_widens_from_nothing_exactly_when_it_holds_only_blanks) {
    // A variable group's tile that holds only blanks counts as not stored,
    // so the next write gives it the width of a first write; a tile that
    // still holds one byte that is not the blank keeps its width and
    // doubles it. Each sequence of writes runs in one transaction and with
    // a flush after every write: the stored tiles must be the same, of the
    // decoded size given, and read back as the writes left the cells.
    struct write_step {
        int first_row, last_row; // ignored for a one-dimensional group
        int first_column, last_column;
        char fill; // the blank, or the first byte of values apart by their bytes
    };
    struct blank_case {
        const char* name;
        element_shape shape; // a variable group of one or two dimensions
        int rows;            // rows read back (1 for a one-dimensional group)
        int columns;         // columns read back
        std::vector<write_step> steps;
        std::int64_t decoded_bytes; // of all stored tiles
    };
    const element_shape rows_of_integers{VEXIS_INTEGER, 4, {}, {10, 0}};
    const element_shape short_texts{VEXIS_CHAR, 3, {}, {0}};
    // Tiles of one-dimensional groups of three-byte texts hold 20480 columns.
    const int tile_columns = 20480;
    const blank_case cases[] = {
        {"a tile blanked by a rewrite starts afresh at its next write",
         rows_of_integers,
         10,
         40,
         {{1, 10, 1, 40, '\1'}, {1, 10, 1, 40, '\0'}, {1, 10, 1, 3, '\2'}},
         10 * 3 * 4},
        {"a tile blank but for its last cell keeps its width",
         rows_of_integers,
         10,
         9,
         {{1, 10, 1, 8, '\1'}, {1, 9, 1, 8, '\0'}, {10, 10, 1, 7, '\0'}, {1, 1, 9, 9, '\2'}},
         10 * 16 * 4},
        {"a tile whose last cell is blanked as well starts afresh",
         rows_of_integers,
         10,
         9,
         {{1, 10, 1, 8, '\1'},
          {1, 9, 1, 8, '\0'},
          {10, 10, 1, 7, '\0'},
          {10, 10, 8, 8, '\0'},
          {1, 1, 9, 9, '\2'}},
         10 * 9 * 4},
        {"a partly blank last tile keeps its width",
         short_texts,
         1,
         tile_columns + 12,
         {{1, 1, 1, tile_columns + 10, 'a'},
          {1, 1, tile_columns + 1, tile_columns + 5, ' '},
          {1, 1, tile_columns + 12, tile_columns + 12, 'b'}},
         (tile_columns + 20) * 3},
        {"a last tile blank but for the bytes at its end keeps its width",
         short_texts,
         1,
         tile_columns + 15,
         {{1, 1, tile_columns + 1, tile_columns + 10, 'a'},
          {1, 1, tile_columns + 1, tile_columns + 9, ' '},
          {1, 1, tile_columns + 15, tile_columns + 15, 'b'}},
         20 * 3},
        {"a last tile blanked cell by cell starts afresh",
         short_texts,
         1,
         tile_columns + 15,
         {{1, 1, tile_columns + 1, tile_columns + 10, 'a'},
          {1, 1, tile_columns + 1, tile_columns + 9, ' '},
          {1, 1, tile_columns + 10, tile_columns + 10, ' '},
          {1, 1, tile_columns + 15, tile_columns + 15, 'b'}},
         15 * 3},
    };
    for (const blank_case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool two_dims = c.shape.group_dims.size() == 2;
        const std::size_t cell_bytes = c.shape.cell_bytes();
        auto step_ranges = [&](int first_row, int last_row, int first_column, int last_column) {
            return two_dims ? ranges({first_row, last_row, 1, first_column, last_column, 1})
                            : ranges({first_column, last_column, 1});
        };
        // The cells read back, as the writes leave them.
        std::vector<char> expected(c.rows * c.columns * cell_bytes, c.shape.blank());
        for (const write_step& step : c.steps) {
            std::size_t at = 0;
            for (int r = two_dims ? step.first_row : 1; r <= (two_dims ? step.last_row : 1); ++r) {
                for (int col = step.first_column; col <= step.last_column; ++col) {
                    for (std::size_t b = 0; b < cell_bytes; ++b, ++at) {
                        expected[((r - 1) * c.columns + col - 1) * cell_bytes + b] =
                            step.fill == c.shape.blank() ? step.fill
                                                         : static_cast<char>(step.fill + at % 5);
                    }
                }
            }
        }
        std::map<std::pair<std::int64_t, std::int64_t>, std::vector<char>> stored[2];
        for (int flushed = 0; flushed < 2; ++flushed) {
            SCOPED_TRACE(flushed ? "flushed after every write" : "in one transaction");
            const std::string path = file(flushed ? "flushed.hyi" : "one.hyi");
            int fd = 0;
            create_one_group_file(path, c.shape, fd);
            VEXIS_OK(Flsdat(&fd));
            for (const write_step& step : c.steps) {
                const std::size_t cells =
                    static_cast<std::size_t>(two_dims ? step.last_row - step.first_row + 1 : 1) *
                    static_cast<std::size_t>(step.last_column - step.first_column + 1);
                std::vector<char> bytes(cells * cell_bytes);
                for (std::size_t at = 0; at < bytes.size(); ++at) {
                    bytes[at] = step.fill == c.shape.blank()
                                    ? step.fill
                                    : static_cast<char>(step.fill + at % 5);
                }
                std::vector<int> selected =
                    step_ranges(step.first_row, step.last_row, step.first_column, step.last_column);
                VEXIS_OK(Putelt(&fd, "G", "E", selected.data(), dim_order, bytes.data()));
                if (flushed) {
                    VEXIS_OK(Flsdat(&fd));
                }
            }
            std::vector<int> area = step_ranges(1, c.rows, 1, c.columns);
            std::vector<char> back(expected.size(), '?');
            int buflen = static_cast<int>(back.size());
            VEXIS_OK(Getelt(&fd, "G", "E", area.data(), dim_order, &buflen, back.data()));
            EXPECT_EQ(back, expected) << "before the close";
            VEXIS_OK(Clsvex(&fd));
            stored[flushed] = tiles_by_block(path);
            std::int64_t decoded = 0;
            for (const auto& [block, data] : stored[flushed]) {
                ASSERT_GE(data.size(), 4u);
                decoded += count_word(data) & ~first_column_mark;
            }
            EXPECT_EQ(decoded, c.decoded_bytes);
            opened reader(path, 'r');
            VEXIS_OK(reader.rc);
            std::fill(back.begin(), back.end(), '?');
            VEXIS_OK(Getelt(&reader.fd, "G", "E", area.data(), dim_order, &buflen, back.data()));
            EXPECT_EQ(back, expected) << "after reopening";
        }
        EXPECT_EQ(stored[0], stored[1]);
    }
}

// The stored tiles, in the order they were stored.
struct stored_tile {
    std::int64_t rowid;
    std::int64_t column_block;
    std::vector<char> data;
};
std::vector<stored_tile> stored_tiles(const std::string& path) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* query = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT rowid, colblock, data FROM vexis_tile ORDER BY rowid",
                                 -1, &query, nullptr),
              SQLITE_OK);
    std::vector<stored_tile> tiles;
    while (sqlite3_step(query) == SQLITE_ROW) {
        const char* data = static_cast<const char*>(sqlite3_column_blob(query, 2));
        tiles.push_back({sqlite3_column_int64(query, 0), sqlite3_column_int64(query, 1),
                         std::vector<char>(data, data + sqlite3_column_bytes(query, 2))});
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return tiles;
}

// A tile's bytes as they are kept: their count, least significant byte
// first, then the bytes as one LZ4 block.
std::vector<char> encoded(const char* bytes, int count) {
    std::vector<char> stored(4 + LZ4_compressBound(count));
    for (int i = 0; i < 4; ++i) {
        stored[i] = static_cast<char>((count >> (8 * i)) & 0xff);
    }
    stored.resize(4 + LZ4_compress_default(bytes, stored.data() + 4, count,
                                           static_cast<int>(stored.size()) - 4));
    return stored;
}

TEST_F(stored_form_test, flushes_of_many_tiles_store_each_encoded_in_block_order) {
    // 700 tiles of an integer element in a one-dimensional group, written
    // 100 tiles a call, so that the changed tiles reach the file in three
    // flushes: tiles of zeros, of a repeated pattern and of scattered
    // values, the last one short. A second transaction turns pattern tiles
    // to zeros and zero tiles to scattered values.
    constexpr int tile_cells = 15360;
    constexpr int tiles = 700;
    constexpr int cells = tiles * tile_cells - 100;
    auto values = [](int pass) {
        std::vector<std::int32_t> grid(cells);
        std::uint32_t random = 12345u + static_cast<std::uint32_t>(pass);
        for (int i = 0; i < cells; ++i) {
            const int kind = (i / tile_cells + pass) % 3;
            random = random * 1664525u + 1013904223u;
            grid[i] = kind == 0 ? 0 : kind == 1 ? i % 17 : static_cast<std::int32_t>(random >> 8);
        }
        return grid;
    };
    const std::string path = file("flushes.hyi");
    int fd = 0;
    create_one_group_file(path, {VEXIS_INTEGER, 4, {}, {cells}}, fd);
    VEXIS_OK(Clsvex(&fd));
    std::int64_t first_rowid_of_pass = 1;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "stored first" : "stored again");
        const std::vector<std::int32_t> grid = values(pass);
        {
            opened writer(path, 'u');
            VEXIS_OK(writer.rc);
            for (int first = 0; first < cells; first += 100 * tile_cells) {
                const int last = std::min(cells, first + 100 * tile_cells);
                std::vector<int> part = ranges({first + 1, last, 1});
                VEXIS_OK(Putelt(&writer.fd, "G", "E", part.data(), dim_order, &grid[first]));
            }
            VEXIS_OK(Clsvex(&writer.fd));
        }
        const std::vector<stored_tile> stored = stored_tiles(path);
        std::vector<bool> seen(tiles, false);
        std::int64_t last_new_block = -1;
        for (const stored_tile& tile : stored) {
            ASSERT_TRUE(tile.column_block >= 0 && tile.column_block < tiles);
            const int first = static_cast<int>(tile.column_block) * tile_cells;
            const int count = std::min(cells - first, tile_cells);
            const char* bytes = reinterpret_cast<const char*>(&grid[first]);
            EXPECT_EQ(tile.data, encoded(bytes, count * 4)) << "tile " << tile.column_block;
            seen[tile.column_block] = true;
            if (tile.rowid >= first_rowid_of_pass) {
                // Tiles new in this transaction were stored in block order.
                EXPECT_GT(tile.column_block, last_new_block);
                last_new_block = tile.column_block;
            }
        }
        for (int k = 0; k < tiles; ++k) {
            EXPECT_EQ(seen[k], (k + pass) % 3 != 0) << "tile " << k;
        }
        first_rowid_of_pass = stored.back().rowid + 1;
    }
}

TEST_F(stored_form_test, a_flush_that_cannot_store_loses_the_transaction_and_rolls_back) {
    // Another writer holds the write lock while the changed tiles of a
    // large write are stored: the write fails, every later write fails
    // until the roll back, and the file keeps what was committed.
    constexpr int cells = 6 << 20;
    const std::string path = file("locked.hyi");
    int fd = 0;
    create_one_group_file(path, {VEXIS_INTEGER, 4, {}, {cells}}, fd);
    std::vector<std::int32_t> grid(cells);
    for (int i = 0; i < cells; ++i) {
        grid[i] = i % 1000;
    }
    std::vector<int> all = ranges({1, cells, 1});
    VEXIS_OK(Putelt(&fd, "G", "E", all.data(), dim_order, grid.data()));
    VEXIS_OK(Flsdat(&fd));
    write_lock_in_other_process other(path);
    ASSERT_TRUE(other.locked);
    std::vector<std::int32_t> changed(grid.size(), 7);
    EXPECT_NE(Putelt(&fd, "G", "E", all.data(), dim_order, changed.data()), 0);
    EXPECT_NE(Putelt(&fd, "G", "E", all.data(), dim_order, changed.data()), 0);
    EXPECT_NE(last_error().find("only a roll back is left"), std::string::npos) << last_error();
    other.let_go();
    VEXIS_OK(Rbkvex(&fd));
    std::vector<std::int32_t> back(grid.size(), -1);
    int buflen = static_cast<int>(back.size() * 4);
    VEXIS_OK(Getelt(&fd, "G", "E", all.data(), dim_order, &buflen, back.data()));
    EXPECT_EQ(back, grid);
    VEXIS_OK(Clsvex(&fd));
}

// The tiles of several rows of a variable group (an output's rows of time
// steps) keep their first column apart, in front, so that a read of every
// row's first step decodes that column alone. Every read gives the cells as
// written, whichever tiles keep the column apart: written whole or step by
// step (the tiles widening), before the close and after reopening.
TEST_F(stored_form_test, tiles_of_rows_of_a_variable_group_keep_their_first_column_apart) {
    // Tiles of 240 rows of 64 integers: row blocks of 240, 240 and 20 rows.
    constexpr int tile_rows = 240;
    struct column_case {
        const char* name;
        int rows;
        int steps;
        bool step_by_step; // one write per step, flushed every 10 steps
    };
    const column_case cases[] = {
        {"written whole", 500, 100, false},
        {"written step by step", 500, 100, true},
        {"one step", 500, 1, false},
        {"one row", 1, 100, true},
        {"a last row block of one row", 241, 70, false},
    };
    auto value = [](int row, int step) { return static_cast<std::int32_t>(row * 1000 + step); };
    for (const column_case& c : cases) {
        SCOPED_TRACE(c.name);
        const element_shape shape{VEXIS_INTEGER, 4, {}, {c.rows, 0}};
        const std::string path = file("rows.hyi");
        std::filesystem::remove(path);
        int fd = 0;
        create_one_group_file(path, shape, fd);
        std::vector<std::int32_t> grid(static_cast<std::size_t>(c.rows) * c.steps);
        for (int r = 0; r < c.rows; ++r) {
            for (int t = 0; t < c.steps; ++t) {
                grid[static_cast<std::size_t>(r) * c.steps + t] = value(r + 1, t + 1);
            }
        }
        if (c.step_by_step) {
            for (int t = 1; t <= c.steps; ++t) {
                std::vector<std::int32_t> column(static_cast<std::size_t>(c.rows));
                for (int r = 0; r < c.rows; ++r) {
                    column[r] = value(r + 1, t);
                }
                std::vector<int> step = ranges({1, c.rows, 1, t, t, 1});
                VEXIS_OK(Putelt(&fd, "G", "E", step.data(), dim_order, column.data()));
                if (t % 10 == 0) {
                    VEXIS_OK(Flsdat(&fd));
                }
            }
        } else {
            std::vector<int> all = ranges({1, c.rows, 1, 1, c.steps, 1});
            VEXIS_OK(Putelt(&fd, "G", "E", all.data(), dim_order, grid.data()));
        }

        // Reads of rows first..last, steps from..to, against the grid.
        auto check_reads = [&](int read_fd, const char* when) {
            SCOPED_TRACE(when);
            struct span {
                int first_row, last_row, first_step, last_step;
            };
            const span spans[] = {
                {1, c.rows, 1, 1},                                         // every row's first step
                {std::min(200, c.rows), c.rows, 1, 1},                     // across row blocks
                {1, c.rows, 1, std::min(2, c.steps)},                      // two steps
                {1, c.rows, c.steps, c.steps},                             // the last step
                {1, c.rows, std::min(65, c.steps), std::min(65, c.steps)}, // a later block's first
                {1, c.rows, std::min(65, c.steps), c.steps}, // from a later column block on
                {1, c.rows, 1, c.steps},                     // everything
            };
            for (const span& s : spans) {
                SCOPED_TRACE(testing::Message()
                             << "rows " << s.first_row << ".." << s.last_row << ", steps "
                             << s.first_step << ".." << s.last_step);
                const int steps = s.last_step - s.first_step + 1;
                std::vector<std::int32_t> back(
                    static_cast<std::size_t>(s.last_row - s.first_row + 1) * steps, -1);
                std::vector<std::int32_t> expected;
                for (int r = s.first_row; r <= s.last_row; ++r) {
                    for (int t = s.first_step; t <= s.last_step; ++t) {
                        expected.push_back(value(r, t));
                    }
                }
                int buflen = static_cast<int>(back.size() * 4);
                std::vector<int> selected =
                    ranges({s.first_row, s.last_row, 1, s.first_step, s.last_step, 1});
                VEXIS_OK(
                    Getelt(&read_fd, "G", "E", selected.data(), dim_order, &buflen, back.data()));
                EXPECT_EQ(back, expected);
            }
        };
        check_reads(fd, "before the close");
        VEXIS_OK(Clsvex(&fd));
        {
            opened reader(path, 'r');
            VEXIS_OK(reader.rc);
            check_reads(reader.fd, "after reopening");
        }

        // Each stored tile of the first steps, of two rows or more and two
        // columns or more, keeps its first column apart: its front gives its
        // rows and the column's bytes, and the column decodes to the first
        // step of its rows.
        for (const auto& [block, data] : tiles_by_block(path)) {
            const auto [row_block, column_block] = block;
            SCOPED_TRACE(testing::Message() << "tile " << row_block << ", " << column_block);
            const int rows = std::min(tile_rows, c.rows - static_cast<int>(row_block) * tile_rows);
            const std::uint32_t count = count_word(data) & ~first_column_mark;
            const bool apart =
                column_block == 0 && rows > 1 && count > static_cast<std::uint32_t>(rows) * 4;
            EXPECT_EQ((count_word(data) & first_column_mark) != 0, apart);
            if (!apart) {
                continue;
            }
            ASSERT_GE(data.size(), 16u);
            EXPECT_EQ(count_word(data, 4), static_cast<std::uint32_t>(rows));
            EXPECT_EQ(count_word(data, 8), static_cast<std::uint32_t>(rows) * 4);
            std::vector<std::int32_t> column(static_cast<std::size_t>(rows));
            const int packed = static_cast<int>(count_word(data, 12));
            ASSERT_LE(16u + packed, data.size());
            EXPECT_EQ(LZ4_decompress_safe(data.data() + 16, reinterpret_cast<char*>(column.data()),
                                          packed, rows * 4),
                      rows * 4);
            for (int r = 0; r < rows; ++r) {
                EXPECT_EQ(column[r], value(static_cast<int>(row_block) * tile_rows + r + 1, 1));
            }
        }
    }
}

// A file of version 3 keeps every tile whole: it reads as it is and, brought
// to the current version by its first write, keeps its tiles as they are
// beside the new ones.
TEST_F(stored_form_test, a_file_whose_tiles_are_whole_reads_and_keeps_them_after_a_write) {
    constexpr int rows = 300;
    constexpr int steps = 10;
    const element_shape shape{VEXIS_REAL, 4, {}, {rows, 0}};
    const std::string path = file("whole.hyi");
    int fd = 0;
    create_one_group_file(path, shape, fd);
    std::vector<float> grid(std::size_t{rows} * steps);
    for (std::size_t i = 0; i < grid.size(); ++i) {
        grid[i] = static_cast<float>(i) + 0.25f;
    }
    std::vector<int> all = ranges({1, rows, 1, 1, steps, 1});
    VEXIS_OK(Putelt(&fd, "G", "E", all.data(), dim_order, grid.data()));
    VEXIS_OK(Clsvex(&fd));
    // The tiles of both row blocks as version 3 kept them: whole.
    const std::vector<char> whole =
        encoded(reinterpret_cast<const char*>(grid.data()), 240 * steps * 4);
    const std::vector<char> whole_second =
        encoded(reinterpret_cast<const char*>(grid.data() + 240 * steps), (rows - 240) * steps * 4);
    run_sql(path, "UPDATE vexis_format SET version=3; UPDATE vexis_tile SET data=x'" + hex(whole) +
                      "' WHERE rowblock=0; UPDATE vexis_tile SET data=x'" + hex(whole_second) +
                      "' WHERE rowblock=1");

    auto first_steps = [&](int read_fd) {
        std::vector<float> back(rows, -1.0f);
        int buflen = static_cast<int>(back.size() * 4);
        std::vector<int> first = ranges({1, rows, 1, 1, 1, 1});
        EXPECT_EQ(Getelt(&read_fd, "G", "E", first.data(), dim_order, &buflen, back.data()), 0)
            << last_error();
        return back;
    };
    std::vector<float> expected_first(rows);
    for (int r = 0; r < rows; ++r) {
        expected_first[r] = grid[static_cast<std::size_t>(r) * steps];
    }
    {
        opened reader(path, 'r');
        VEXIS_OK(reader.rc);
        EXPECT_EQ(first_steps(reader.fd), expected_first);
    }
    {
        opened writer(path, 'u');
        VEXIS_OK(writer.rc);
        // The second row block is written again; the first stays whole.
        std::vector<int> second = ranges({241, rows, 1, 1, steps, 1});
        VEXIS_OK(Putelt(&writer.fd, "G", "E", second.data(), dim_order, grid.data() + 240 * steps));
        VEXIS_OK(Clsvex(&writer.fd));
    }
    EXPECT_EQ(query_number(path, "SELECT version FROM vexis_format"), 4);
    const auto tiles = tiles_by_block(path);
    EXPECT_EQ(tiles.at({0, 0}), whole);
    EXPECT_NE(count_word(tiles.at({1, 0})) & first_column_mark, 0u);
    opened reader(path, 'r');
    VEXIS_OK(reader.rc);
    EXPECT_EQ(first_steps(reader.fd), expected_first);
    std::vector<float> back(grid.size(), -1.0f);
    int buflen = static_cast<int>(back.size() * 4);
    VEXIS_OK(Getelt(&reader.fd, "G", "E", all.data(), dim_order, &buflen, back.data()));
    EXPECT_EQ(back, grid);
}

// A file of the previous format: the current library's file with its format
// version set back and each tile replaced by its plain bytes.
TEST_F(stored_form_test, a_file_of_the_previous_format_reads_and_is_upgraded_by_its_first_write) {
    const element_shape shape{VEXIS_INTEGER, 4, {}, {0}};
    std::string path = file("old.hyi");
    write_cells(path, shape, 3, [](std::size_t cell) { return static_cast<char>(cell + 1); });
    // A plain tile of stride 3: cells 1, 2, 3 of bytes 1, 2 and 3; and a
    // plain tile of the next column block that is all zeros, which the
    // upgrade drops.
    std::vector<char> plain(12);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        plain[i] = static_cast<char>(i / 4 + 1);
    }
    run_sql(path, "UPDATE vexis_format SET version=2; UPDATE vexis_tile SET data=x'" + hex(plain) +
                      "'; INSERT INTO vexis_tile(grp, element, rowblock, colblock, data) "
                      "VALUES(1, 1, 0, 1, zeroblob(40))");
    EXPECT_EQ(read_cells(path, shape, 3), plain);

    {
        opened writer(path, 'u');
        VEXIS_OK(writer.rc);
        const std::int32_t five = 0x05050505;
        std::vector<int> fifth = ranges({5, 5, 1});
        VEXIS_OK(Putelt(&writer.fd, "G", "E", fifth.data(), dim_order, &five));
        VEXIS_OK(Clsvex(&writer.fd));
    }
    EXPECT_EQ(query_number(path, "SELECT version FROM vexis_format"), 4);
    EXPECT_EQ(query_number(path, "SELECT count(*) FROM vexis_tile"), 1);
    std::vector<char> expected = plain;
    expected.resize(20, '\0');
    std::memset(expected.data() + 16, 5, 4);
    EXPECT_EQ(read_cells(path, shape, 5), expected);

    // Rolled back, the upgrade leaves the old file as it was, its format too.
    run_sql(path,
            "UPDATE vexis_format SET version=2; UPDATE vexis_tile SET data=x'" + hex(plain) + "'");
    {
        opened writer(path, 'u');
        VEXIS_OK(writer.rc);
        const std::int32_t seven = 7;
        std::vector<int> first = ranges({1, 1, 1});
        VEXIS_OK(Putelt(&writer.fd, "G", "E", first.data(), dim_order, &seven));
        VEXIS_OK(Rbkvex(&writer.fd));
    }
    EXPECT_EQ(query_number(path, "SELECT version FROM vexis_format"), 2);
    EXPECT_EQ(read_cells(path, shape, 3), plain);
}

} // namespace
} // namespace vexis_test
