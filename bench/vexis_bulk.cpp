// Bulk and single-cell reads and writes through the container library, each
// shown beside a plain read or write of the same bytes of an ordinary file.
// The counter x_plain is the container's time over the plain time; the
// goals are a bulk read within 3x and a single-cell read under 20 us.
//
// Workloads: a two-dimensional group of 100,000 x 100 floats, read and
// written whole; a one-dimensional group of 100,000 cells with 10 elements
// (floats, integers and 24-character texts), every element read and written
// over all cells; one value of either group at a random cell.
#include "vexis_authoring.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Cells are numbered from 1 to these counts in the container calls, and the same constants size
// the memory buffers, the plain file and the random draws, so changing one resizes both sides of
// the comparison.
constexpr int kRows = 100000;
constexpr int kColumns = 100;
constexpr int kTextWidth = 24;
// Passed with each read and write of either group, so the dimensions are taken in the order in
// which the group defines them.
const int kOrder[VEXIS_MAX_DIMS] = {1, 2, 3, 4, 5};

struct record_element {
    const char* name;
    char type;
    int size; // bytes of one value
};

// The order of this table is the layout of bulk_files::records: write_records and read_records
// both walk it from the top and step by size times kRows. FLOW starts at byte 0, HEAD at 400,000,
// NAME at 2,800,000 and USER_NAME at 7,600,000.
const record_element kRecordElements[] = {
    {"FLOW", VEXIS_REAL, 4},
    {"HEAD", VEXIS_REAL, 4},
    {"LENGTH", VEXIS_REAL, 4},
    {"DIAMETER", VEXIS_REAL, 4},
    {"SEQ", VEXIS_INTEGER, 4},
    {"NODE_IN", VEXIS_INTEGER, 4},
    {"NODE_OUT", VEXIS_INTEGER, 4},
    {"NAME", VEXIS_CHAR, kTextWidth},
    {"MATERIAL", VEXIS_CHAR, kTextWidth},
    {"USER_NAME", VEXIS_CHAR, kTextWidth},
};

// The buffer starts zeroed, so the result is an empty string when the library puts no text in it.
std::string last_error() {
    const int zero = 0;
    char text[VEXIS_ERROR_LEN] = {};
    Vexerr(&zero, text);
    return text;
}

// Any nonzero return code becomes an exception that carries the name of the call and the library's
// own text, which is fetched only on failure.
void check(int rc, const char* what) {
    if (rc != 0) {
        throw std::runtime_error(std::string(what) + ": " + last_error());
    }
}

// Builds the index argument of the container calls: three integers per dimension, of which the
// first two are the first and last cell, both inclusive, and the third stays 1. ranges(1, 100000,
// 1, 100) begins 1, 100000, 1, 1, 100, 1. The defaults leave the second dimension at 1 to 1 for
// the one-dimensional group. Callers pass data() of the temporary, which lives until the call's
// full expression ends.
std::vector<int> ranges(int first_start, int first_end, int second_start = 1, int second_end = 1) {
    std::vector<int> r(3 * VEXIS_MAX_DIMS, 1);
    r[0] = first_start;
    r[1] = first_end;
    r[3] = second_start;
    r[4] = second_end;
    return r;
}

// Seven 4-byte elements and three texts of 24 bytes make 100 bytes a cell, so 10,000,000 bytes
// over all cells.
std::size_t record_bytes() {
    std::size_t bytes = 0;
    for (const record_element& e : kRecordElements) {
        bytes += static_cast<std::size_t>(e.size) * kRows;
    }
    return bytes;
}

// The leading size_t makes the whole product unsigned and wide. It comes to 40,000,000, which
// still fits the int length that read_grid passes.
constexpr std::size_t kGridBytes = std::size_t{4} * kRows * kColumns;

// The container file with both groups, an ordinary file of as many bytes as
// the larger workload, and the buffers the workloads read into and write
// from. Made once, removed at exit.
class bulk_files {
  public:
    bulk_files() {
        // mkdtemp replaces the six X characters in this string itself, so afterwards the string
        // holds the real directory name.
        std::string pattern = (std::filesystem::temp_directory_path() / "vexis-bench-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary directory");
        }
        dir_ = pattern;
        container_path_ = (dir_ / "bulk.vex").string();
        grid.resize(std::size_t{kRows} * kColumns);
        for (std::size_t i = 0; i < grid.size(); ++i) {
            // Multiples of a quarter up to 2501.5, which a float holds exactly.
            grid[i] = static_cast<float>(i % 10007) * 0.25f;
        }
        records.resize(record_bytes());
        // Letters fill the numeric elements too; their values are arbitrary, as the workloads only
        // move bytes.
        for (std::size_t i = 0; i < records.size(); ++i) {
            records[i] = static_cast<char>('A' + i % 26);
        }
        make_container();
        make_plain_file();
    }
    ~bulk_files() {
        // Both files are closed before the directory that holds them is removed.
        Clsvex(&fd);
        close(plain_fd);
        std::filesystem::remove_all(dir_);
    }

    int fd = 0;
    int plain_fd = -1;
    std::vector<float> grid;
    std::vector<char> records; // the ten elements over all cells, one after another

  private:
    // Definitions build on names given earlier: elements first, then the cell that lists them,
    // then the group made of that cell, then the group's data. The definitions are flushed once,
    // after both groups exist.
    void make_container() {
        check(Vexcreate(&fd, container_path_.c_str()), "Vexcreate");
        check(Vexdefelm(&fd, "VALUE", VEXIS_REAL, 0, 0, nullptr), "Vexdefelm");
        const char* sample[] = {"VALUE"};
        check(Vexdefcel(&fd, "SAMPLE", 1, sample), "Vexdefcel");
        const int grid_dims[] = {kRows, kColumns};
        check(Vexdefgrp(&fd, "OUTP_GRID", "SAMPLE", 2, grid_dims), "Vexdefgrp");
        check(Vexcredat(&fd, "OUTP_GRID"), "Vexcredat");

        std::vector<const char*> names;
        for (const record_element& e : kRecordElements) {
            check(Vexdefelm(&fd, e.name, e.type, e.size, 0, nullptr), "Vexdefelm");
            names.push_back(e.name);
        }
        check(Vexdefcel(&fd, "RECORD", static_cast<int>(names.size()), names.data()), "Vexdefcel");
        const int record_dims[] = {kRows};
        check(Vexdefgrp(&fd, "RECORDS", "RECORD", 1, record_dims), "Vexdefgrp");
        check(Vexcredat(&fd, "RECORDS"), "Vexcredat");
        check(Flsdef(&fd), "Flsdef");
    }
    void make_plain_file() {
        const std::string path = (dir_ / "plain.bin").string();
        plain_fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        if (plain_fd < 0) {
            throw std::runtime_error("cannot open " + path);
        }
        // Sized by the larger workload, 40,000,000 bytes, so that a plain transfer of any workload
        // stays inside the file.
        std::vector<char> bytes(std::max(kGridBytes, record_bytes()), 'x');
        if (pwrite(plain_fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
            throw std::runtime_error("cannot write " + path);
        }
    }

    std::filesystem::path dir_;
    std::string container_path_;
};

// Built on the first call, which main makes inside its try block, so a failure while making the
// files is reported there.
bulk_files& files() {
    static bulk_files instance;
    return instance;
}

void write_grid(bulk_files& f) {
    check(Putelt(&f.fd, "OUTP_GRID", "VALUE", ranges(1, kRows, 1, kColumns).data(), kOrder,
                 f.grid.data()),
          "Putelt");
    // The flush belongs to the workload, so its cost counts in the measured write time.
    check(Flsdat(&f.fd), "Flsdat");
}

void read_grid(bulk_files& f) {
    int length = static_cast<int>(kGridBytes);
    check(Getelt(&f.fd, "OUTP_GRID", "VALUE", ranges(1, kRows, 1, kColumns).data(), kOrder, &length,
                 f.grid.data()),
          "Getelt");
}

// One call per element over all cells, with a single flush after the last one.
void write_records(bulk_files& f) {
    std::size_t offset = 0;
    for (const record_element& e : kRecordElements) {
        check(Putelt(&f.fd, "RECORDS", e.name, ranges(1, kRows).data(), kOrder,
                     f.records.data() + offset),
              "Putelt");
        offset += static_cast<std::size_t>(e.size) * kRows;
    }
    check(Flsdat(&f.fd), "Flsdat");
}

void read_records(bulk_files& f) {
    std::size_t offset = 0;
    for (const record_element& e : kRecordElements) {
        // The length is in bytes for the whole column: 400,000 for a number and 2,400,000 for a
        // text. It must match the step of offset below, or elements would overlap in the buffer.
        int length = e.size * kRows;
        char* buffer = f.records.data() + offset;
        // Texts go through a different read call from numbers, though the arguments are the same.
        check(e.type == VEXIS_CHAR ? Getels(&f.fd, "RECORDS", e.name, ranges(1, kRows).data(),
                                            kOrder, &length, buffer)
                                   : Getelt(&f.fd, "RECORDS", e.name, ranges(1, kRows).data(),
                                            kOrder, &length, buffer),
              "Getelt");
        offset += static_cast<std::size_t>(e.size) * kRows;
    }
}

// The fixed seed starts each process on the same sequence; the container and plain workloads all
// draw from this one generator.
std::mt19937& random_cells() {
    static std::mt19937 random(12345);
    return random;
}

// Returns 1 to count inclusive, ready for use as a container cell number.
int random_index(int count) {
    return std::uniform_int_distribution<int>(1, count)(random_cells());
}

void read_one_record_value(bulk_files& f) {
    const int cell = random_index(kRows);
    float value = 0;
    int length = sizeof value;
    // Equal start and end select a single cell. Drawing the cell and building the ranges are part
    // of the time measured.
    check(Getelt(&f.fd, "RECORDS", "FLOW", ranges(cell, cell).data(), kOrder, &length, &value),
          "Getelt");
    benchmark::DoNotOptimize(value);
}

void read_one_grid_value(bulk_files& f) {
    const int row = random_index(kRows);
    const int column = random_index(kColumns);
    float value = 0;
    int length = sizeof value;
    check(Getelt(&f.fd, "OUTP_GRID", "VALUE", ranges(row, row, column, column).data(), kOrder,
                 &length, &value),
          "Getelt");
    benchmark::DoNotOptimize(value);
}

// Plain reads and writes of the first bytes of the ordinary file; a plain
// read of one value reads 4 bytes at a random offset.
void plain_transfer(bulk_files& f, bool write, std::size_t bytes) {
    // Made once and shared by reads and writes, so only the first call pays for the allocation;
    // the callers' untimed first transfer absorbs it.
    static std::vector<char> buffer(std::max(kGridBytes, record_bytes()), 'y');
    off_t offset = 0;
    if (bytes == 4) {
        // Draws a value number from 1 to 10,000,000 and turns it into a byte offset from 0 to
        // 39,999,996, so the last 4-byte read ends exactly at the end of the file.
        offset = static_cast<off_t>(4 * (random_index(kRows * kColumns) - 1));
    }
    const ssize_t done = write ? pwrite(f.plain_fd, buffer.data(), bytes, offset)
                               : pread(f.plain_fd, buffer.data(), bytes, offset);
    // Catches a failed call as well as a short one, since -1 never equals the byte count.
    if (done != static_cast<ssize_t>(bytes)) {
        throw std::runtime_error("plain transfer cut short");
    }
    benchmark::DoNotOptimize(buffer.data());
}

// The byte count does double duty: it sets the size of the plain transfer and the reported
// throughput, and a value of 4 marks a single-cell workload in plain_transfer, plain_seconds and
// main.
struct workload {
    const char* name;
    bool write;
    std::size_t bytes;
    std::function<void(bulk_files&)> through_container;
};

// Median seconds of one plain transfer, taken from a warm cache.
double plain_seconds(const workload& w) {
    bulk_files& f = files();
    plain_transfer(f, w.write, w.bytes);
    // Odd counts give one middle element: index 5000 of 10001, or 4 of 9. Single values take many
    // more runs because each one is so short.
    const int runs = w.bytes == 4 ? 10001 : 9;
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        plain_transfer(f, w.write, w.bytes);
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // Only the middle element needs its sorted place, so a full sort is not needed.
    std::nth_element(seconds.begin(), seconds.begin() + runs / 2, seconds.end());
    return seconds[runs / 2];
}

void run_plain(benchmark::State& state, const workload& w) {
    bulk_files& f = files();
    plain_transfer(f, w.write, w.bytes);
    for (auto _ : state) {
        plain_transfer(f, w.write, w.bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.bytes));
}

// Takes the plain baseline and one untimed container pass before the clock starts, so neither
// enters the result.
void run_container(benchmark::State& state, const workload& w) {
    bulk_files& f = files();
    const double plain = plain_seconds(w);
    w.through_container(f);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        w.through_container(f);
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.bytes));
    // Mean container time over median plain time: 2 s for 10 iterations against a plain 0.05 s
    // gives 0.2 / 0.05 = 4.
    state.counters["x_plain"] = elapsed / static_cast<double>(state.iterations()) / plain;
}

const workload kWorkloads[] = {
    {"Grid2D_Read", false, kGridBytes, read_grid},
    {"Grid2D_Write", true, kGridBytes, write_grid},
    {"Records1D_Read", false, record_bytes(), read_records},
    {"Records1D_Write", true, record_bytes(), write_records},
    {"OneCell_Records1D_Read", false, 4, read_one_record_value},
    {"OneCell_Grid2D_Read", false, 4, read_one_grid_value},
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Both groups are filled before any benchmark runs, so the read workloads find data even when
    // a filter leaves out the writes.
    try {
        write_grid(files());
        write_records(files());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "setting up the files failed: %s\n", e.what());
        return 1;
    }
    for (const workload& w : kWorkloads) {
        const bool single = w.bytes == 4;
        auto* plain =
            benchmark::RegisterBenchmark((std::string(w.name) + "/plain").c_str(), run_plain, w);
        auto* container = benchmark::RegisterBenchmark((std::string(w.name) + "/vexis").c_str(),
                                                       run_container, w);
        for (auto* b : {plain, container}) {
            // Wall-clock time, so that waiting on the file counts and not just processor time.
            b->UseRealTime()->Unit(single ? benchmark::kMicrosecond : benchmark::kMillisecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
