// Element data through the library: round trips of every type and every
// dimension count, and strided writes and reads over many storage tiles
// checked against a plain in-memory grid.
#include <cstring>
#include <random>

#include "vexis_test_support.h"

namespace vexis_test {
namespace {

// One parameter of the suites below. The name becomes the suffix of the generated test name, so it
// must be unique within a suite and hold nothing but letters, digits and underscores. The model
// reads extent only where a group dimension is 0, so cases with fixed sizes can leave it 0.
struct data_case {
    std::string name;
    element_shape shape;
    int extent; // cells used along a variable last dimension
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so a failure
// shows the case name in place of a dump of the struct.
void PrintTo(const data_case& c, std::ostream* out) {
    *out << c.name;
}

// The group's cells as a plain grid: sizes per dimension (a variable last
// dimension taken as extent), row order, all values of a cell together.
class grid_model {
  public:
    // Replaces each 0 in the group's dimensions by the extent: {3, 0} with extent 4 gives sizes
    // {3, 4} and 12 cells.
    explicit grid_model(const data_case& c) : shape_(c.shape) {
        for (int size : c.shape.group_dims) {
            sizes_.push_back(size == 0 ? c.extent : size);
        }
        std::size_t cells = 1;
        for (int size : sizes_) {
            cells *= size;
        }
        // Cells that no write has touched keep the shape's blank byte, so a read over gaps or
        // unwritten cells is compared too, not just the written values.
        bytes_.assign(cells * shape_.cell_bytes(), shape_.blank());
    }

    const std::vector<int>& sizes() const { return sizes_; }
    // Selects every cell. Each dimension takes three numbers: first index, last index (inclusive,
    // counted from 1) and step.
    std::vector<int> whole() const {
        std::vector<int> triples;
        for (int size : sizes_) {
            triples.insert(triples.end(), {1, size, 1});
        }
        return ranges(triples);
    }

    // Calls visit(grid offset, buffer offset) in bytes for every selected
    // cell, in buffer order.
    template <class Visit> void for_each(const std::vector<int>& triples, Visit visit) const {
        // Lists the selected indexes of each dimension, turned from 1-based to 0-based: the triple
        // 2, 9, 3 visits 2, 5, 8 and stores 1, 4, 7. The step must be positive, or the loop would
        // not end.
        std::vector<std::vector<int>> picked(sizes_.size());
        for (std::size_t d = 0; d < sizes_.size(); ++d) {
            for (int i = triples[3 * d]; i <= triples[3 * d + 1]; i += triples[3 * d + 2]) {
                picked[d].push_back(i - 1);
            }
        }
        // Counts the visited cells, so buffer offsets are dense even where the selection leaves
        // gaps in the grid.
        std::size_t position = 0;
        std::vector<std::size_t> at(sizes_.size(), 0);
        // The lambda gets itself as a parameter because its own name cannot be used while its type
        // is still being deduced. The linear index grows by one dimension per level, with the last
        // dimension varying fastest: in sizes {3, 4} the 0-based cell (2, 1) becomes 2 * 4 + 1 =
        // 9.
        auto recurse = [&](auto&& self, std::size_t d, std::size_t linear) -> void {
            if (d == sizes_.size()) {
                visit(linear * shape_.cell_bytes(), position++ * shape_.cell_bytes());
                return;
            }
            for (int index : picked[d]) {
                self(self, d + 1, linear * sizes_[d] + index);
            }
        };
        recurse(recurse, 0, 0);
    }

    // Counts by the same walk that write and read use, so a buffer of this size fits both exactly.
    std::size_t selected_bytes(const std::vector<int>& triples) const {
        std::size_t bytes = 0;
        for_each(triples, [&](std::size_t, std::size_t) { bytes += shape_.cell_bytes(); });
        return bytes;
    }

    // The buffer must hold at least selected_bytes(triples) bytes; its size is not checked here.
    void write(const std::vector<int>& triples, const std::vector<char>& buffer) {
        for_each(triples, [&](std::size_t grid, std::size_t buf) {
            std::memcpy(&bytes_[grid], &buffer[buf], shape_.cell_bytes());
        });
    }

    std::vector<char> read(const std::vector<int>& triples) const {
        std::vector<char> buffer(selected_bytes(triples));
        for_each(triples, [&](std::size_t grid, std::size_t buf) {
            std::memcpy(&buffer[buf], &bytes_[grid], shape_.cell_bytes());
        });
        return buffer;
    }

  private:
    element_shape shape_;
    std::vector<int> sizes_;
    std::vector<char> bytes_;
};

// Strings get lower-case letters, numbers get raw random bytes. A real may thus be a NaN, which
// would differ from itself as a float; the tests compare these values as bytes, so that does no
// harm.
std::vector<char> random_values(std::size_t bytes, char type, std::mt19937& random) {
    std::vector<char> values(bytes);
    for (char& byte : values) {
        byte = type == VEXIS_CHAR ? static_cast<char>('a' + random() % 26)
                                  : static_cast<char>(random());
    }
    return values;
}

// Reads the selection into a buffer with eight guard bytes behind it. The library is told the
// length without the guards, so a write past buflen shows up as a changed '#'. The checks do not
// stop the caller: after a failed read the returned bytes still go into its comparison. The byte
// count must fit an int.
std::vector<char> read_back(int fd, const std::vector<int>& triples, std::size_t bytes) {
    std::vector<char> buffer(bytes + 8, '#');
    int buflen = static_cast<int>(bytes);
    int rc = Getelt(&fd, "G", "E", triples.data(), dim_order, &buflen, buffer.data());
    EXPECT_EQ(rc, 0) << last_error();
    EXPECT_EQ(std::string(buffer.end() - 8, buffer.end()), "########") << "wrote past buflen";
    buffer.resize(bytes);
    return buffer;
}

// Builds 24 cases: for each of three types, five with single values in groups of 1 to 5 dimensions
// and three with arrays of values in a 2-d group. The names rely on each list holding no two
// shapes with the same number of dimensions.
std::vector<data_case> round_trip_cases() {
    const std::vector<std::vector<int>> group_shapes = {
        {0}, {3, 0}, {2, 3, 4}, {2, 2, 2, 0}, {2, 1, 2, 2, 3}};
    const std::vector<std::vector<int>> element_shapes = {{}, {2}, {2, 3}, {1, 2, 1, 2, 1}};
    std::vector<data_case> cases;
    for (char type : {VEXIS_INTEGER, VEXIS_REAL, VEXIS_CHAR}) {
        int width = type == VEXIS_CHAR ? 7 : 4;
        for (const auto& group : group_shapes) {
            cases.push_back(
                {std::string(1, type) + "_scalar_in_" + std::to_string(group.size()) + "d_group",
                 {type, width, {}, group},
                 3});
        }
        // Starts at 1 because entry 0, the single value, is already covered by the loop over the
        // groups.
        for (std::size_t e = 1; e < element_shapes.size(); ++e) {
            cases.push_back({std::string(1, type) + "_" + std::to_string(element_shapes[e].size()) +
                                 "d_values_in_2d_group",
                             {type, width, element_shapes[e], {3, 0}},
                             4});
        }
    }
    return cases;
}

// Shapes whose data spans several storage tiles in both directions.
std::vector<data_case> tiled_cases() {
    // Cell sizes run from 4 bytes through 48 (3 by 4 integers) to strings of 30000, where one row
    // of nine cells takes 270000 bytes. The cases with a trailing 0 are also used by
    // growing_cases.
    return {
        {"floats_2000_rows_by_time", {VEXIS_REAL, 4, {}, {2000, 0}}, 40},
        {"floats_1d_long", {VEXIS_REAL, 4, {}, {0}}, 40000},
        {"wide_strings", {VEXIS_CHAR, 30000, {}, {5, 0}}, 9},
        {"int_matrices_3d", {VEXIS_INTEGER, 4, {3, 4}, {3, 7, 0}}, 70},
        {"fixed_5d", {VEXIS_INTEGER, 4, {}, {3, 4, 5, 6, 7}}, 0},
        {"fixed_rows_of_30", {VEXIS_REAL, 4, {}, {2000, 30}}, 0},
        {"fixed_1d_long", {VEXIS_INTEGER, 4, {}, {40000}}, 0},
    };
}

// Writes random values to every cell of the case's group in a new file,
// which it closes; the model takes the same values.
void write_whole_file(const std::string& path, const data_case& c, unsigned seed,
                      grid_model& model) {
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937 random(seed);
    std::vector<int> whole = model.whole();
    std::vector<char> values = random_values(model.selected_bytes(whole), c.shape.type, random);
    model.write(whole, values);
    int fd = 0;
    create_one_group_file(path, c.shape, fd);
    VEXIS_OK(Putelt(&fd, "G", "E", whole.data(), dim_order, values.data()));
    VEXIS_OK(Clsvex(&fd));
}

// Takes the parameter from WithParamInterface, not TestWithParam, because scratch_test already
// brings in the GoogleTest base class and a second one would be ambiguous.
class round_trip_test : public scratch_test, public ::testing::WithParamInterface<data_case> {};

TEST_P(round_trip_test, every_cell_reads_back_after_reopening) {
    const data_case& c = GetParam();
    grid_model model(c);
    // A fatal assertion leaves just the function it stands in, so without this wrapper the test
    // would go on to read a file that was not written properly.
    ASSERT_NO_FATAL_FAILURE(write_whole_file(file("f.hyi"), c, 7, model));

    opened reader(file("f.hyi"), 'r');
    VEXIS_OK(reader.rc);
    std::vector<int> whole = model.whole();
    EXPECT_EQ(read_back(reader.fd, whole, model.selected_bytes(whole)), model.read(whole));
    // Written in full, a group reports the size of its last dimension as highest index, whether
    // that dimension is fixed or variable.
    int highest = 0;
    VEXIS_OK(Inqmxi(&reader.fd, "G", &highest));
    EXPECT_EQ(highest, model.sizes().back());
}

INSTANTIATE_TEST_SUITE_P(shapes, round_trip_test, ::testing::ValuesIn(round_trip_cases()),
                         [](const auto& info) { return info.param.name; });

class strided_access_test : public scratch_test, public ::testing::WithParamInterface<data_case> {};

// Runs 25 writes on one open file and compares a random selection after each, so that the first
// wrong write is the one reported. A last full comparison follows after reopening.
TEST_P(strided_access_test, overlapping_strided_writes_match_a_plain_grid) {
    const data_case& c = GetParam();
    grid_model model(c);
    std::mt19937 random(11);
    auto random_triples = [&] {
        std::vector<int> triples;
        for (int size : model.sizes()) {
            // Start lies in 1 to size and end in start to size; the divisor size - start + 1 is at
            // least 1. For size 40 and start 31, end falls in 31 to 40. A step of 17 then selects
            // index 31 alone.
            int start = 1 + static_cast<int>(random() % size);
            int step = std::vector<int>{1, 1, 2, 3, 17}[random() % 5];
            int end = start + static_cast<int>(random() % (size - start + 1));
            triples.insert(triples.end(), {start, end, step});
        }
        return ranges(triples);
    };
    int fd = 0;
    create_one_group_file(file("f.hyi"), c.shape, fd);
    std::vector<int> whole = model.whole();
    // The first write reaches the far corner, so that the whole grid is in
    // use; the others overwrite parts of it.
    std::vector<int> corner = whole;
    // Moves each start up to its end, which leaves one selected cell, the last in every dimension.
    // In a variable group this write raises the highest index to the full extent; the cells before
    // it are still blank.
    for (std::size_t d = 0; d < model.sizes().size(); ++d) {
        corner[3 * d] = model.sizes()[d];
    }
    for (int step = 0; step < 25; ++step) {
        std::vector<int> triples = step == 0 ? corner : random_triples();
        std::vector<char> values =
            random_values(model.selected_bytes(triples), c.shape.type, random);
        VEXIS_OK(Putelt(&fd, "G", "E", triples.data(), dim_order, values.data()));
        model.write(triples, values);
        // Flushes after steps 7, 15 and 23, so later probes meet a mix of flushed and newer
        // writes. The last write, step 24, has no flush of its own and must reach the file through
        // the close.
        if (step % 8 == 7) {
            VEXIS_OK(Flsdat(&fd));
        }
        std::vector<int> probe = random_triples();
        ASSERT_EQ(read_back(fd, probe, model.selected_bytes(probe)), model.read(probe))
            << "after write " << step;
    }
    VEXIS_OK(Clsvex(&fd));
    opened reader(file("f.hyi"), 'r');
    VEXIS_OK(reader.rc);
    EXPECT_EQ(read_back(reader.fd, whole, model.selected_bytes(whole)), model.read(whole));
}

// Keeps the tiled cases with a variable last dimension, as the highest index of the others cannot
// grow.
std::vector<data_case> growing_cases() {
    std::vector<data_case> cases;
    for (const data_case& c : tiled_cases()) {
        if (c.shape.group_dims.back() == 0) {
            cases.push_back(c);
        }
    }
    return cases;
}

class growth_test : public scratch_test, public ::testing::WithParamInterface<data_case> {};

TEST_P(growth_test, appending_step_by_step_matches_a_plain_grid) {
    const data_case& c = GetParam();
    grid_model model(c);
    std::mt19937 random(5);
    int fd = 0;
    create_one_group_file(file("f.hyi"), c.shape, fd);
    // Caps the number of writes. The 40000-cell case stops at 3000, and the full read at the end
    // then expects blank cells from 3001 on.
    int steps = std::min(c.extent, 3000);
    for (int step = 1; step <= steps; ++step) {
        std::vector<int> triples = model.whole();
        // Narrows the last dimension to the one index step and leaves the others whole. With two
        // dimensions these are triples[3] and triples[4], and each write adds one value to each of
        // the 2000 rows.
        triples[3 * (model.sizes().size() - 1)] = step;
        triples[3 * (model.sizes().size() - 1) + 1] = step;
        std::vector<char> values =
            random_values(model.selected_bytes(triples), c.shape.type, random);
        VEXIS_OK(Putelt(&fd, "G", "E", triples.data(), dim_order, values.data()));
        model.write(triples, values);
    }
    int highest = 0;
    VEXIS_OK(Inqmxi(&fd, "G", &highest));
    // Compares with steps, not with the extent, because a capped case ends short of it.
    EXPECT_EQ(highest, steps);
    std::vector<int> whole = model.whole();
    EXPECT_EQ(read_back(fd, whole, model.selected_bytes(whole)), model.read(whole));
    VEXIS_OK(Clsvex(&fd));
}

// One-dimensional groups, where single-cell writes are gathered in memory
// before they reach the stored data.
std::vector<data_case> gathered_cases() {
    // These cases must stay one-dimensional: the test takes its size from the first dimension and
    // builds a single triple per selection.
    return {
        {"floats_1d_variable", {VEXIS_REAL, 4, {}, {0}}, 40000},
        {"ints_1d_fixed", {VEXIS_INTEGER, 4, {}, {40000}}, 0},
        {"strings_1d_variable", {VEXIS_CHAR, 1000, {}, {0}}, 1500},
        {"float_pairs_1d_variable", {VEXIS_REAL, 4, {2}, {0}}, 20000},
    };
}

class gathered_writes_test : public scratch_test,
                             public ::testing::WithParamInterface<data_case> {};

// Mixes 4000 random operations on one handle. The model holds what the handle must show now,
// flushed what a roll back must return to, and each has its own highest index. Both pairs have to
// change together, or later comparisons would fail for no fault of the library.
TEST_P(gathered_writes_test, single_cells_in_any_order_with_ranges_reads_and_roll_backs) {
    const data_case& c = GetParam();
    grid_model model(c);
    const int size = model.sizes().front();
    const bool variable = c.shape.group_dims.front() == 0;
    std::mt19937 random(3);
    int fd = 0;
    create_one_group_file(file("f.hyi"), c.shape, fd);
    // Taken after the file is created, so a roll back before the first flush must give an empty
    // group that can still be written.
    grid_model flushed = model;
    // A fixed group reports its size from the start; a variable one starts at 0 and grows with the
    // writes.
    int highest = variable ? 0 : size;
    int flushed_highest = highest;
    int next = 1;
    // Selects at most 300 neighbouring indexes, cut off at the size, with step 1, 2 or 3. A probe
    // may reach past the highest index written so far, where the model expects blank cells.
    auto random_range = [&] {
        int start = 1 + static_cast<int>(random() % size);
        int end = std::min(size, start + static_cast<int>(random() % 300));
        return ranges({start, end, 1 + static_cast<int>(random() % 3)});
    };
    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // Of 200 equally likely rolls, 172 write one cell, 10 write a range, 14 read, 2 flush and
        // 2 roll back.
        const unsigned roll = random() % 200;
        if (roll < 172) {
            // Mostly the cell after the last one, now and then a jump back
            // or ahead, or the same cell again.
            if (roll >= 156) {
                next = roll >= 168 ? next : 1 + static_cast<int>(random() % size);
            }
            // After a write to the last cell next is size + 1, which a fixed group would refuse,
            // so it wraps to 1.
            if (next > size) {
                next = 1;
            }
            std::vector<int> one = ranges({next, next, 1});
            std::vector<char> values = random_values(c.shape.cell_bytes(), c.shape.type, random);
            ASSERT_EQ(Putelt(&fd, "G", "E", one.data(), dim_order, values.data()), 0)
                << last_error();
            model.write(one, values);
            highest = variable ? std::max(highest, next) : size;
            ++next;
        } else if (roll < 182) {
            std::vector<int> triples = random_range();
            std::vector<char> values =
                random_values(model.selected_bytes(triples), c.shape.type, random);
            ASSERT_EQ(Putelt(&fd, "G", "E", triples.data(), dim_order, values.data()), 0)
                << last_error();
            model.write(triples, values);
            // The last index selected can lie below the end given: 10 to 20 by 3 picks 10, 13, 16,
            // 19, and 20 - (20 - 10) % 3 = 19. Using the end itself would expect too high an
            // index.
            highest = variable
                          ? std::max(highest, triples[1] - (triples[1] - triples[0]) % triples[2])
                          : size;
        } else if (roll < 196) {
            std::vector<int> probe = random_range();
            ASSERT_EQ(read_back(fd, probe, model.selected_bytes(probe)), model.read(probe));
            // Starts at -1, which no expected value equals, so a call that leaves it unset cannot
            // pass.
            int reported = -1;
            VEXIS_OK(Inqmxi(&fd, "G", &reported));
            ASSERT_EQ(reported, highest);
        } else if (roll < 198) {
            VEXIS_OK(Flsdat(&fd));
            flushed = model;
            flushed_highest = highest;
        } else {
            // Writes since the last flush must vanish, including any still gathered in memory, and
            // the highest index may go down again.
            VEXIS_OK(Rbkvex(&fd));
            model = flushed;
            highest = flushed_highest;
        }
    }
    // Closes without a flush: the writes made since the last flush or roll back must still be in
    // the reopened file.
    VEXIS_OK(Clsvex(&fd));
    opened reader(file("f.hyi"), 'r');
    VEXIS_OK(reader.rc);
    std::vector<int> whole = model.whole();
    EXPECT_EQ(read_back(reader.fd, whole, model.selected_bytes(whole)), model.read(whole));
    int reported = -1;
    VEXIS_OK(Inqmxi(&reader.fd, "G", &reported));
    EXPECT_EQ(reported, highest);
}

// Groups of many megabytes, whose whole tiles a large read decodes straight
// into the buffer, several at a time.
std::vector<data_case> large_cases() {
    // The groups take 8, 12 and 24 million bytes of values, with the longest dimension placed
    // differently in each.
    return {
        {"floats_40_by_500_by_100", {VEXIS_REAL, 4, {}, {40, 500, 100}}, 0},
        {"floats_30000_by_100", {VEXIS_REAL, 4, {}, {30000, 100}}, 0},
        {"floats_300_by_20000", {VEXIS_REAL, 4, {}, {300, 20000}}, 0},
    };
}

class large_read_test : public scratch_test, public ::testing::WithParamInterface<data_case> {};

TEST_P(large_read_test, whole_cut_and_strided_reads_match_what_was_written) {
    const data_case& c = GetParam();
    grid_model model(c);
    ASSERT_NO_FATAL_FAILURE(write_whole_file(file("f.hyi"), c, 13, model));
    std::vector<int> whole = model.whole();

    // The first range cut at both ends (tiles used in part around whole
    // ones), or taken every third index (no tile used whole).
    const int size = model.sizes()[0];
    std::vector<int> cut = whole;
    // For 40 rows this gives 6 to 36, for 300 rows 43 to 267.
    cut[0] = 1 + size / 7;
    cut[1] = size - size / 9;
    std::vector<int> strided = whole;
    strided[2] = 3;
    opened reader(file("f.hyi"), 'r');
    VEXIS_OK(reader.rc);
    // The whole group comes twice, so the second full read runs on a handle that has already
    // served partial ones.
    for (const auto& triples : {whole, cut, strided, whole}) {
        SCOPED_TRACE(testing::PrintToString(triples));
        EXPECT_EQ(read_back(reader.fd, triples, model.selected_bytes(triples)),
                  model.read(triples));
    }
}

class cache_test : public scratch_test {};

TEST_F(cache_test, tiles_beyond_the_cache_of_decoded_tiles_read_and_overwrite_right) {
    // 800 tiles of about 60 KiB, half as much again as the cache holds,
    // written row by row, then rows and cells of the first rows (long gone
    // from the cache) overwritten and read, before and after a flush.
    constexpr int rows = 400;
    constexpr int columns = 30000;
    std::vector<float> grid(std::size_t{rows} * columns);
    for (std::size_t i = 0; i < grid.size(); ++i) {
        // The values repeat only after 100003 cells, more than three rows, and no two rows are
        // alike, so a tile put in the wrong place shows. All of them are exact as floats and
        // positive.
        grid[i] = static_cast<float>(i * 7919 % 100003) + 0.25f;
    }
    int fd = 0;
    create_one_group_file(file("f.hyi"), {VEXIS_REAL, 4, {}, {rows, columns}}, fd);
    for (int row = 1; row <= rows; ++row) {
        std::vector<int> one_row = ranges({row, row, 1, 1, columns, 1});
        VEXIS_OK(Putelt(&fd, "G", "E", one_row.data(), dim_order, &grid[(row - 1) * columns]));
    }
    // Captures fd by reference, so after the reopening below the same lambda reads through the new
    // handle. Its assertion returns from the lambda alone; the test goes on.
    auto check_rows = [&](int first, int last) {
        std::vector<int> span = ranges({first, last, 1, 1, columns, 1});
        const std::size_t begin = std::size_t(first - 1) * columns;
        const std::size_t end = std::size_t(last) * columns;
        // The end is formed by pointer arithmetic because for the last row grid[end] would index
        // one element past the vector.
        std::vector<char> expected(reinterpret_cast<const char*>(&grid[begin]),
                                   reinterpret_cast<const char*>(&grid[0] + end));
        ASSERT_EQ(read_back(fd, span, expected.size()), expected);
    };
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "before the flush" : "after the flush");
        for (int row : {1, 2, 150}) {
            // The column moves by one between the passes (row 150 gives 26551, then 26552), so the
            // second pass must keep the first one's cell beside its own. The negative values occur
            // nowhere in the original grid.
            const int column = 1 + (row * 977 + pass) % columns;
            const float value = -1.0f - static_cast<float>(row + pass);
            std::vector<int> cell = ranges({row, row, 1, column, column, 1});
            VEXIS_OK(Putelt(&fd, "G", "E", cell.data(), dim_order, &value));
            grid[std::size_t(row - 1) * columns + column - 1] = value;
        }
        check_rows(1, 3);
        check_rows(149, 151);
        check_rows(1, rows);
        // The first flush makes the second pass overwrite and read tiles that are already stored.
        VEXIS_OK(Flsdat(&fd));
    }
    VEXIS_OK(Clsvex(&fd));
    opened reader(file("f.hyi"), 'r');
    VEXIS_OK(reader.rc);
    fd = reader.fd;
    check_rows(1, rows);
    check_rows(2, 2);
}

TEST_F(cache_test, a_transaction_past_the_memory_bound_of_changed_tiles_reads_and_rolls_back) {
    // 1200 tiles of about 60 KiB changed in one transaction, more than are
    // kept in memory until the commit: some reach the file before it, and
    // reads, overwrites and a roll back still see the transaction whole.
    constexpr int rows = 600;
    constexpr int columns = 30000;
    // A seed shifts the sequence by one cell and neighbouring values differ, so grids 1 and 2
    // differ in every cell. One stale tile is enough to fail a comparison.
    auto grid_of = [](int seed) {
        std::vector<float> grid(std::size_t{rows} * columns);
        for (std::size_t i = 0; i < grid.size(); ++i) {
            grid[i] = static_cast<float>((i + seed) * 7919 % 100003) + 0.5f;
        }
        return grid;
    };
    const std::vector<float> first = grid_of(1);
    std::vector<float> second = grid_of(2);
    int fd = 0;
    create_one_group_file(file("f.hyi"), {VEXIS_REAL, 4, {}, {rows, columns}}, fd);
    std::vector<int> whole = ranges({1, rows, 1, 1, columns, 1});
    VEXIS_OK(Putelt(&fd, "G", "E", whole.data(), dim_order, first.data()));
    // Sets the point that the later roll back returns to; without it the first grid would be
    // undone as well.
    VEXIS_OK(Flsdat(&fd));
    // Returns a bool, so a mismatch is reported as such and the 72 million bytes on each side are
    // not printed.
    auto reads = [&](const std::vector<float>& grid) {
        const char* bytes = reinterpret_cast<const char*>(grid.data());
        return read_back(fd, whole, grid.size() * sizeof(float)) ==
               std::vector<char>(bytes, bytes + grid.size() * sizeof(float));
    };
    // Overwrites all rows, then one cell each in rows 1, 300 and 600, and records those cells in
    // second. The second call therefore writes rows that already contain them and ends with the
    // same grid.
    auto write_second = [&] {
        for (int row = 1; row <= rows; ++row) {
            std::vector<int> one_row = ranges({row, row, 1, 1, columns, 1});
            VEXIS_OK(
                Putelt(&fd, "G", "E", one_row.data(), dim_order, &second[(row - 1) * columns]));
        }
        for (int row : {1, rows / 2, rows}) {
            const int column = 1 + row * 977 % columns;
            const float value = -static_cast<float>(row);
            std::vector<int> cell = ranges({row, row, 1, column, column, 1});
            VEXIS_OK(Putelt(&fd, "G", "E", cell.data(), dim_order, &value));
            second[std::size_t(row - 1) * columns + column - 1] = value;
        }
    };
    write_second();
    EXPECT_TRUE(reads(second));
    VEXIS_OK(Rbkvex(&fd));
    EXPECT_TRUE(reads(first));
    // Repeats the transaction after the roll back and lets the close commit it, so leftovers of
    // the undone writes would show in the reopened file.
    write_second();
    VEXIS_OK(Clsvex(&fd));
    opened reader(file("f.hyi"), 'r');
    VEXIS_OK(reader.rc);
    fd = reader.fd;
    EXPECT_TRUE(reads(second));
}

INSTANTIATE_TEST_SUITE_P(shapes, large_read_test, ::testing::ValuesIn(large_cases()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(shapes, strided_access_test, ::testing::ValuesIn(tiled_cases()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(shapes, growth_test, ::testing::ValuesIn(growing_cases()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(shapes, gathered_writes_test, ::testing::ValuesIn(gathered_cases()),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace vexis_test
