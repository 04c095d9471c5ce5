// Files that are not container files, or damaged ones: a clean failure on
// open or on read, never a crash.
#include <filesystem>
#include <fstream>
#include <random>
#include <sqlite3.h>

#include "tests/support/raw_sql.h"
#include "vexis_test_support.h"

namespace vexis_test {
namespace {

// Each test builds or writes a file, damages it outside the container library, then opens it
// through the library and checks the return code and the last error text. Damage done with SQL
// needs the writer closed first, so good_file() closes its descriptor before it gives the path.
// Damaged definitions must fail at open, while damaged tiles and attributes pass the open and must
// fail at the read that meets them. Files cut short or overwritten at random may fail at either
// point, so that test goes on to read_everything() when the open succeeds.
class damaged_file_test : public scratch_test {
  protected:
    // A container file with a variable group of 3000 floats and a fixed
    // group of strings, both written.
    std::string good_file() {
        // The path is the same on each call in a test, so a caller that loops gets the file built
        // anew and the damage of one case does not carry over to the next.
        std::string path = file("good.hyi");
        int fd = 0;
        create_one_group_file(path, {VEXIS_REAL, 4, {}, {0}}, fd);
        std::vector<float> values(3000, 1.5f);
        std::vector<int> all = ranges({1, 3000, 1});
        EXPECT_EQ(Putelt(&fd, "G", "E", all.data(), dim_order, values.data()), 0);
        const int count = 3000;
        EXPECT_EQ(Putiat(&fd, "G", "Count", &count), 0);
        EXPECT_EQ(Clsvex(&fd), 0) << last_error();
        return path;
    }

    // Plain SQL goes round the library's own checks, so it can store definitions and tiles that
    // the library has to detect when it next opens or reads the file.
    void tamper(const std::string& path, const char* sql) { run_sql(path, sql); }

    // Binary mode and the string's own length keep the bytes exact, zero bytes included, which the
    // later comparison with the file relies on.
    void write_bytes(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
};

// Reads everything a file holds; returns 0 or the first failure's code.
int read_everything(int fd) {
    // Names are 16 characters and a terminator, hence 17 bytes.
    char group[17], cell[17];
    for (int rc = Inqfst(&fd, group, cell); rc == 0; rc = Inqnxt(&fd, group, cell)) {
        int highest = 0, ndims = 5, dims[5], order[5];
        char padded[17];
        if (int failed = Inqgrp(&fd, group, padded, &ndims, dims, order)) {
            return failed;
        }
        if (int failed = Inqmxi(&fd, group, &highest)) {
            return failed;
        }
        // The count goes in as the room in names, 100 entries of 17 bytes, and comes back as the
        // number of elements, which bounds the loop below.
        int count = 100;
        char names[1700];
        if (int failed = Inqcel3(&fd, cell, &count, names)) {
            return failed;
        }
        for (int i = 0; i < count; ++i) {
            // Entry i starts at byte 17 * i, so the third name starts at byte 34. Its 16
            // characters are taken by length, without the terminator.
            std::string element(names + 17 * i, 16);
            char type[9], t1[17], t2[17], t3[65];
            int size = 0, endims = 5, edims[5];
            if (int failed =
                    Inqelm(&fd, element.c_str(), type, &size, t1, t2, t3, &endims, edims)) {
                return failed;
            }
            // One triple of first, last and step covers a group of one dimension, which is what
            // good_file() makes.
            std::vector<int> all = ranges({1, highest, 1});
            // Room for 64 values per index: 3000 floats give 3000 * 4 * 64 + 1 = 768001 bytes. The
            // extra byte keeps the buffer from being empty when the highest index is 0.
            std::vector<char> buffer(static_cast<std::size_t>(highest) * size * 64 + 1);
            int buflen = static_cast<int>(buffer.size());
            if (int failed = Getelt(&fd, group, element.c_str(), all.data(), dim_order, &buflen,
                                    buffer.data())) {
                return failed;
            }
        }
    }
    return 0;
}

TEST_F(damaged_file_test, files_that_are_not_container_files_fail_to_open) {
    struct foreign_case {
        const char* name;
        std::string bytes;
    };
    // SQLite takes an empty file for an empty database, so refusing that one is up to the library.
    // The last case gives the length 16 to keep the zero byte that ends the SQLite signature; with
    // 84 more bytes it has the full 100 of a database header, but no usable content.
    const foreign_case cases[] = {
        {"text", "GEN_CELL Name Pos Ndx\n1 2 3\n"},
        {"empty", ""},
        {"sqlite header only", std::string("SQLite format 3\0", 16) + std::string(84, '\xff')},
    };
    for (const foreign_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = file("foreign.hyi");
        write_bytes(path, c.bytes);
        // Opened for update, the mode in which a failed open could have written to the file.
        opened attempt(path, 'u');
        EXPECT_NE(attempt.rc, 0);
        EXPECT_NE(last_error().find("is not a valid container file"), std::string::npos)
            << last_error();
        // The failed open did not change the file.
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes);
    }
}

TEST_F(damaged_file_test, tampered_definitions_fail_to_open) {
    struct tamper_case {
        const char* name;
        const char* sql;
        const char* text;
    };
    // Each statement breaks one rule of the stored definitions, and the third field is part of the
    // message expected for it, so a refusal for some other reason does not pass. The large element
    // has 1048576 * 1048576 = 2^40 values.
    const tamper_case cases[] = {
        {"another database", "DROP TABLE vexis_tile; CREATE TABLE vexis_tile(x)", "differs"},
        {"a later version", "UPDATE vexis_format SET version=99", "unknown format or version"},
        {"a negative width", "UPDATE vexis_element SET width=-5", "bad definition of element E"},
        {"an element of 2^40 values", "UPDATE vexis_element SET ndims=2, d1=1048576, d2=1048576",
         "too large"},
        {"a cell of a missing element", "UPDATE vexis_cell_element SET element=9",
         "bad element list"},
        {"a group of a missing cell", "UPDATE vexis_group SET cell=4", "bad group definition"},
        {"a group of zero dimensions", "UPDATE vexis_group SET ndims=0", "bad group definition"},
        {"a negative highest index", "UPDATE vexis_group SET max_index=-3", "bad group definition"},
    };
    for (const tamper_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = good_file();
        tamper(path, c.sql);
        opened attempt(path, 'r');
        EXPECT_NE(attempt.rc, 0);
        EXPECT_NE(last_error().find(c.text), std::string::npos) << last_error();
    }
}

TEST_F(damaged_file_test, damaged_stored_data_fails_to_read) {
    // The tile statements have no condition, so they hit every tile, including the one that holds
    // index 1, the only value read below. The attribute value is 2^32, one more than 32 bits can
    // hold.
    const char* damages[] = {
        "UPDATE vexis_tile SET data=x'010203'",
        "UPDATE vexis_tile SET data=zeroblob(1000000)",
        "UPDATE vexis_tile SET data='a text'",
        // Encoded tiles that claim a huge size, whose body is cut short or
        // replaced, or that decode to fewer bytes than they claim.
        "UPDATE vexis_tile SET data=x'FFFFFF7F00112233'",
        "UPDATE vexis_tile SET data=substr(data, 1, length(data) - 3)",
        "UPDATE vexis_tile SET data=substr(data, 1, 4) || randomblob(200)",
        "UPDATE vexis_tile SET data=x'00010000' || substr(data, 5)",
        "UPDATE vexis_attribute SET value=4294967296",
    };
    for (const char* sql : damages) {
        SCOPED_TRACE(sql);
        std::string path = good_file();
        tamper(path, sql);
        opened reader(path, 'r');
        VEXIS_OK(reader.rc);
        float value = 0;
        int buflen = sizeof value;
        std::vector<int> first = ranges({1, 1, 1});
        int read_rc = Getelt(&reader.fd, "G", "E", first.data(), dim_order, &buflen, &value);
        int count = 0;
        int attribute_rc = Getiat(&reader.fd, "G", "Count", &count);
        // A statement damages either the tiles or the attribute, so one of the two reads may still
        // succeed.
        EXPECT_TRUE(read_rc != 0 || attribute_rc != 0);
        EXPECT_NE(last_error().find("damaged"), std::string::npos) << last_error();
    }
}

TEST_F(damaged_file_test,
       a_damaged_tile_among_many_fails_a_large_read_and_leaves_the_file_readable) {
    // About 200 tiles of 153 rows, so that a whole read decodes many tiles
    // at a time; one tile in the middle is damaged.
    constexpr int rows = 30000;
    constexpr int columns = 100;
    std::string path = file("large.hyi");
    {
        int fd = 0;
        create_one_group_file(path, {VEXIS_REAL, 4, {}, {rows, columns}}, fd);
        std::vector<float> values(std::size_t{rows} * columns);
        for (std::size_t i = 0; i < values.size(); ++i) {
            // The values repeat every 997 cells and are exact as floats, so the row read at the
            // end can be compared for equality.
            values[i] = static_cast<float>(i % 997) + 0.5f;
        }
        std::vector<int> all = ranges({1, rows, 1, 1, columns, 1});
        VEXIS_OK(Putelt(&fd, "G", "E", all.data(), dim_order, values.data()));
        VEXIS_OK(Clsvex(&fd));
    }
    // Row blocks count from 0: block 100 holds rows 100 * 153 + 1 = 15301 to 101 * 153 = 15453,
    // the second span read below.
    const std::string middle = " WHERE rowblock=100";
    const std::string damages[] = {
        // Found when the tile is read from the file, or only when decoded.
        "UPDATE vexis_tile SET data=x'FFFFFF7F00112233'",
        "UPDATE vexis_tile SET data=zeroblob(1000000)",
        "UPDATE vexis_tile SET data=substr(data, 1, 4) || randomblob(200)",
        "UPDATE vexis_tile SET data=substr(data, 1, length(data) - 3)",
    };
    std::vector<float> whole(std::size_t{rows} * columns);
    for (const std::string& sql : damages) {
        SCOPED_TRACE(sql);
        std::string copy = file("damaged.hyi");
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
        tamper(copy, (sql + middle).c_str());
        opened reader(copy, 'r');
        VEXIS_OK(reader.rc);
        // The whole grid, and the rows of the damaged tile alone (a read
        // small enough to decode on the calling thread alone).
        for (const auto& [first, last] : {std::pair{1, rows}, std::pair{15301, 15453}}) {
            SCOPED_TRACE(last);
            // Set again for each read because the call takes its address. It gives the size of the
            // whole buffer, 12000000 bytes, also for the narrow span, which needs only 153 * 100 *
            // 4 = 61200.
            int buflen = static_cast<int>(whole.size() * sizeof(float));
            std::vector<int> span = ranges({first, last, 1, 1, columns, 1});
            EXPECT_NE(Getelt(&reader.fd, "G", "E", span.data(), dim_order, &buflen, whole.data()),
                      0);
            EXPECT_NE(last_error().find("damaged"), std::string::npos) << last_error();
        }
        // Row 1 lies in block 0, which is intact. Reading it through the same descriptor shows
        // that the failed reads did not spoil the open file.
        std::vector<float> first_row(columns);
        int buflen = static_cast<int>(first_row.size() * sizeof(float));
        std::vector<int> row = ranges({1, 1, 1, 1, columns, 1});
        VEXIS_OK(Getelt(&reader.fd, "G", "E", row.data(), dim_order, &buflen, first_row.data()));
        EXPECT_EQ(first_row[7], 7.5f);
    }
}

TEST_F(damaged_file_test, a_tile_whose_first_column_is_kept_apart_and_damaged_fails_to_read) {
    // 300 rows of 20 steps: the tile of the first 240 rows keeps its first
    // column apart (a front of 16 bytes: the count, the rows, the column's
    // bytes and their encoded size).
    constexpr int rows = 300;
    constexpr int steps = 20;
    std::string path = file("rows.hyi");
    {
        int fd = 0;
        // The second dimension is given as 0, the variable one, and gets its 20 steps from the
        // write below.
        create_one_group_file(path, {VEXIS_REAL, 4, {}, {rows, 0}}, fd);
        std::vector<float> values(std::size_t{rows} * steps, 2.5f);
        std::vector<int> all = ranges({1, rows, 1, 1, steps, 1});
        VEXIS_OK(Putelt(&fd, "G", "E", all.data(), dim_order, values.data()));
        VEXIS_OK(Clsvex(&fd));
    }
    const std::string first_tile = " WHERE rowblock=0";
    // SQL substr counts bytes from 1, so the four fields of the front are bytes 1-4, 5-8, 9-12 and
    // 13-16, and the column starts at byte 17. Joining bytes 1 to 8, four new bytes and the rest
    // from byte 13 thus replaces the column's size alone. Cutting at 20 leaves four bytes after
    // the front.
    const std::string damages[] = {
        // Kept apart in a file of a version that keeps every tile whole.
        "UPDATE vexis_format SET version=3",
        // Other rows, another column size, a column longer than the tile or
        // shorter than it encodes, the body cut short.
        "UPDATE vexis_tile SET data=substr(data, 1, 4) || x'03000000' || substr(data, 9)" +
            first_tile,
        "UPDATE vexis_tile SET data=substr(data, 1, 8) || x'80070000' || substr(data, 13)" +
            first_tile,
        "UPDATE vexis_tile SET data=substr(data, 1, 12) || x'FFFF0000' || substr(data, 17)" +
            first_tile,
        "UPDATE vexis_tile SET data=substr(data, 1, 12) || x'02000000' || substr(data, 17)" +
            first_tile,
        "UPDATE vexis_tile SET data=substr(data, 1, 20)" + first_tile,
        "UPDATE vexis_tile SET data=substr(data, 1, length(data) - 3)" + first_tile,
    };
    for (const std::string& sql : damages) {
        SCOPED_TRACE(sql);
        std::string copy = file("damaged.hyi");
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
        tamper(copy, sql.c_str());
        opened reader(copy, 'r');
        VEXIS_OK(reader.rc);
        // The first step of every row, which reads the column alone, and
        // every step.
        for (int last_step : {1, steps}) {
            // One step fills only the start of the buffer, which is sized for all 20.
            SCOPED_TRACE(last_step);
            std::vector<float> back(std::size_t{rows} * steps);
            int buflen = static_cast<int>(back.size() * sizeof(float));
            std::vector<int> span = ranges({1, rows, 1, 1, last_step, 1});
            const int rc =
                Getelt(&reader.fd, "G", "E", span.data(), dim_order, &buflen, back.data());
            // A cut that leaves the column whole fails only the read of
            // every step.
            if (rc == 0) {
                // Success is allowed only for the read of the first column, and then its value
                // must be right. No error text is due, so the check below is skipped.
                EXPECT_EQ(last_step, 1);
                EXPECT_EQ(back[0], 2.5f);
                continue;
            }
            EXPECT_NE(last_error().find("damaged"), std::string::npos) << last_error();
        }
    }
}

TEST_F(damaged_file_test, truncated_and_overwritten_files_fail_cleanly) {
    std::string good = good_file();
    std::uintmax_t size = std::filesystem::file_size(good);
    // The fixed seed gives the same damage on each run, so a failing variant can be repeated by
    // its number.
    std::mt19937 random(3);
    for (int variant = 0; variant < 24; ++variant) {
        SCOPED_TRACE("variant " + std::to_string(variant));
        std::string path = file("damaged.hyi");
        std::filesystem::copy_file(good, path, std::filesystem::copy_options::overwrite_existing);
        if (variant < 4) {
            // Cuts to 100 bytes, then to a quarter, a half and three quarters of the file plus 100
            // bytes.
            std::filesystem::resize_file(path, size * variant / 4 + 100);
        } else {
            // Opening for input as well as output keeps the contents; output alone would empty the
            // file. The stream closes at the end of this block, so the bytes are on file before
            // the reader opens it.
            std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
            for (int burst = 0; burst < 8; ++burst) {
                // A burst starts inside the file but may run up to 63 bytes past its end, and
                // bursts may overlap, so at most 8 * 64 = 512 bytes change.
                out.seekp(static_cast<std::streamoff>(random() % size));
                for (int i = 0; i < 64; ++i) {
                    out.put(static_cast<char>(random()));
                }
            }
        }
        opened reader(path, 'r');
        int rc = reader.rc != 0 ? reader.rc : read_everything(reader.fd);
        // Random bytes may land where no read notices them, so an overwritten file may read
        // without failure; when it does fail, there must be an error text. A truncated file has no
        // such allowance.
        if (rc != 0) {
            EXPECT_FALSE(last_error().empty());
        }
        if (variant < 4) {
            EXPECT_NE(rc, 0) << "a truncated file read without a failure";
        }
    }
}

} // namespace
} // namespace vexis_test
