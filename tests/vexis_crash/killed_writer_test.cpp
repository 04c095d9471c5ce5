// A writer process killed at a random moment must leave a container file that
// opens and holds exactly what it last flushed. The child writes and flushes
// a known state, may flush a second known state, and otherwise keeps
// rewriting everything and appending cells without flushing until the parent
// kills it.
#include "vexis_authoring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kGridRows = 500;
constexpr int kGridColumns = 100;
constexpr int kProfileValues = 64;
constexpr int kLabelWidth = 12;
constexpr int kMaxAppendedRows = 20000;
constexpr int kRowsAppendedPerRound = 500;
const int kOrder[VEXIS_MAX_DIMS] = {1, 2, 3, 4, 5};

// Messages from the child on its pipe.
constexpr char kFirstFlushed = 'A';
// Sent just before the second flush starts, while kSecondFlushed follows its return. A kill
// between the two leaves the outcome open, so the parent then accepts either state.
constexpr char kSecondFlushing = 'b';
constexpr char kSecondFlushed = 'B';
constexpr char kChildFailed = 'E';

std::string last_error() {
    const int zero = 0;
    char text[VEXIS_ERROR_LEN] = {};
    Vexerr(&zero, text);
    return text;
}

// Turns a nonzero return code into an exception carrying the library's text. In the child,
// run_writer catches it and reports kChildFailed; in the parent, it ends the test.
void check(int rc, const std::string& what) {
    if (rc != 0) {
        throw std::runtime_error(what + ": " + last_error());
    }
}

// Builds one index triple per possible dimension, with the first two running from 1 to the given
// ends. ranges(500, 100) yields 1, 500, 1, 1, 100, 1 and then nine ones. Callers that start later
// than 1 overwrite element 0, as put_rows does.
std::vector<int> ranges(int first_end, int second_end = 1) {
    std::vector<int> r(3 * VEXIS_MAX_DIMS, 1);
    r[1] = first_end;
    r[4] = second_end;
    return r;
}

// A state is a number; every value of the file is derived from it, and the
// number of rows it holds in its variable group grows with it.
int rows_of_state(int state) {
    // State 1 has 300 rows and state 2 has 400, so the row count alone already tells the two
    // flushed states apart.
    return 200 + 100 * state;
}

float grid_value(int state, int index) {
    // The remainder stays below 1000, so values of different states never overlap: index 1000 in
    // state 2 gives 2000 + 3 = 2003. Keep the modulus below the factor if either changes.
    return static_cast<float>(state) * 1000.0f + static_cast<float>(index % 997);
}

int count_value(int state, int row) {
    // Row numbers stay at or below kMaxAppendedRows, well under 100000, so a count names both its
    // state and its row: state 1, row 300 gives 100300.
    return state * 100000 + row;
}

float profile_value(int state, int row, int k) {
    // Eighths are exact in binary floating point, so the values can be compared for equality after
    // a round trip. State 1, row 1, k 0 gives 1 + 64 / 8 = 9.
    return static_cast<float>(state) + static_cast<float>((row * kProfileValues + k) % 4093) / 8;
}

std::string label_value(int state, int row) {
    std::string text = "S" + std::to_string(state) + "-" + std::to_string(row);
    // Pads with blanks to the fixed width, because labels are stored and compared as one
    // continuous string: row 300 of state 1 becomes "S1-300" and six blanks.
    text.resize(kLabelWidth, ' ');
    return text;
}

struct state_values {
    std::vector<float> grid;
    std::vector<int> counts;
    std::vector<float> profiles;
    std::string labels;
};

// The values of a state over rows first..last of the variable group.
state_values values_of(int state, int first_row, int last_row) {
    // The grid is always complete, whatever rows are asked for; the other three grow row by row,
    // so row first_row comes first in each. One row adds 1 count, 12 label characters and 64
    // profile values.
    state_values v;
    v.grid.resize(kGridRows * kGridColumns);
    for (int i = 0; i < kGridRows * kGridColumns; ++i) {
        v.grid[i] = grid_value(state, i);
    }
    for (int row = first_row; row <= last_row; ++row) {
        v.counts.push_back(count_value(state, row));
        v.labels += label_value(state, row);
        for (int k = 0; k < kProfileValues; ++k) {
            v.profiles.push_back(profile_value(state, row, k));
        }
    }
    return v;
}

void put_rows(int& fd, int state, int first_row, int last_row) {
    const state_values v = values_of(state, first_row, last_row);
    std::vector<int> rows = ranges(last_row);
    // The values start at first_row, so the range must start there too; otherwise the buffers
    // would be shorter than the range. Rows 301 to 800 are written as the triple 301, 800, 1.
    rows[0] = first_row;
    check(Putelt(&fd, "ROWS", "COUNT", rows.data(), kOrder, v.counts.data()), "Putelt COUNT");
    check(Putelt(&fd, "ROWS", "LABEL", rows.data(), kOrder, v.labels.c_str()), "Putelt LABEL");
    check(Putelt(&fd, "ROWS", "PROFILE", rows.data(), kOrder, v.profiles.data()), "Putelt PROFILE");
}

// Writes every value of a state over the rows that exist, without flushing.
void put_state(int& fd, int state, int rows) {
    // Only the grid of this result is used, so a single row is enough; put_rows computes the row
    // values itself.
    const state_values v = values_of(state, 1, 1);
    // The temporary range vector lives until the whole call expression ends, so the pointer passed
    // to the library stays valid.
    check(
        Putelt(&fd, "GRID", "LEVEL", ranges(kGridRows, kGridColumns).data(), kOrder, v.grid.data()),
        "Putelt LEVEL");
    put_rows(fd, state, 1, rows);
    // The attribute names the state that the data should match. verify_file reads it first and
    // uses it to derive all the values it expects.
    check(Putiat(&fd, "ROWS", "STATE", &state), "Putiat STATE");
}

void make_empty_file(const std::string& path) {
    int fd = 0;
    check(Vexcreate(&fd, path.c_str()), "Vexcreate");
    const int no_dims[1] = {0};
    const int profile_dims[1] = {kProfileValues};
    check(Vexdefelm(&fd, "LEVEL", VEXIS_REAL, 0, 0, no_dims), "Vexdefelm LEVEL");
    check(Vexdefelm(&fd, "COUNT", VEXIS_INTEGER, 0, 0, no_dims), "Vexdefelm COUNT");
    check(Vexdefelm(&fd, "LABEL", VEXIS_CHAR, kLabelWidth, 0, no_dims), "Vexdefelm LABEL");
    check(Vexdefelm(&fd, "PROFILE", VEXIS_REAL, 0, 1, profile_dims), "Vexdefelm PROFILE");
    const char* point[] = {"LEVEL"};
    const char* row[] = {"COUNT", "LABEL", "PROFILE"};
    check(Vexdefcel(&fd, "POINT", 1, point), "Vexdefcel POINT");
    check(Vexdefcel(&fd, "ROW", 3, row), "Vexdefcel ROW");
    const int grid_dims[2] = {kGridRows, kGridColumns};
    // A size of 0 makes the dimension variable, which lets put_rows append rows later; GRID keeps
    // its fixed 500 by 100 cells.
    const int row_dims[1] = {0};
    check(Vexdefgrp(&fd, "GRID", "POINT", 2, grid_dims), "Vexdefgrp GRID");
    check(Vexdefgrp(&fd, "ROWS", "ROW", 1, row_dims), "Vexdefgrp ROWS");
    check(Vexcredat(&fd, "GRID"), "Vexcredat GRID");
    check(Vexcredat(&fd, "ROWS"), "Vexcredat ROWS");
    check(Clsvex(&fd), "Clsvex");
}

struct writer_plan {
    const char* name;
    bool flush_second_state;
    int unflushed_rounds_before_second; // rewrites of everything before the second state
};

// Leaves with _exit instead of throwing, since the child is a fork of the test process and must
// not run that process's exit handlers. The parent then sees an ordinary exit instead of SIGKILL
// and fails the test.
void send(int pipe_out, char message) {
    if (write(pipe_out, &message, 1) != 1) {
        _exit(4);
    }
}

// The child's whole life: it never returns.
[[noreturn]] void run_writer(const std::string& path, const writer_plan& plan, int pipe_out) {
    alarm(60); // never outlive a parent that failed to kill
    try {
        int fd = 0;
        const char blank = ' ';
        const char access = 'u';
        check(Crevex(&fd, path.c_str(), path.c_str(), &blank, &access), "Crevex");
        put_state(fd, 1, rows_of_state(1));
        check(Flsdat(&fd), "Flsdat first");
        // Must come after Flsdat returns: the parent starts its kill delay on this message and
        // from then on requires at least state 1 in the file.
        send(pipe_out, kFirstFlushed);

        int round = 0;
        int rows = rows_of_state(1);
        if (plan.flush_second_state) {
            for (; round < plan.unflushed_rounds_before_second; ++round) {
                // Unflushed rewrites use state numbers from 100 up, which are never in the
                // parent's allowed set. If any of them reached the file as its state, verify_file
                // would report it.
                put_state(fd, 100 + round, rows);
            }
            // Writes 400 rows where 300 exist, so this state also appends rows 301 to 400 before
            // its flush.
            put_state(fd, 2, rows_of_state(2));
            send(pipe_out, kSecondFlushing);
            check(Flsdat(&fd), "Flsdat second");
            send(pipe_out, kSecondFlushed);
            rows = rows_of_state(2);
        }
        // Unflushed from here on: rewrite everything, and append rows until
        // the transaction is far larger than the cache.
        for (;; ++round) {
            put_state(fd, 100 + round, rows);
            // Growth stops before it would pass the limit: from 300 rows it ends at 19800, from
            // 400 at 19900. After that the loop only rewrites, so the child stays busy until it is
            // killed.
            if (rows + kRowsAppendedPerRound <= kMaxAppendedRows) {
                put_rows(fd, 100 + round, rows + 1, rows + kRowsAppendedPerRound);
                rows += kRowsAppendedPerRound;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "writer child: %s\n", e.what());
        send(pipe_out, kChildFailed);
        _exit(3);
    }
}

// Reads every value through a fresh handle and compares it with a state.
void expect_state_values(int& fd, int state) {
    // The row count comes from the state and not from the file, so leftover or lost rows show up
    // as a mismatch. Checks here are EXPECT, not ASSERT, so that every difference is listed and
    // the caller still closes the file.
    const int rows = rows_of_state(state);
    int maxidx = 0;
    EXPECT_EQ(Inqmxi(&fd, "ROWS", &maxidx), 0) << last_error();
    EXPECT_EQ(maxidx, rows) << "rows appended without a flush survived";

    const state_values want = values_of(state, 1, rows);
    state_values got;
    got.grid.resize(want.grid.size());
    got.counts.resize(want.counts.size());
    got.profiles.resize(want.profiles.size());
    got.labels.resize(want.labels.size());
    // The read calls take the buffer size in bytes through a pointer, so length is set anew for
    // each buffer. For state 1 that is 200000 for the grid, 1200 for counts, 76800 for profiles
    // and 3600 for labels.
    auto bytes = [](auto& v) { return static_cast<int>(v.size() * sizeof(v[0])); };
    int length = bytes(got.grid);
    EXPECT_EQ(Getelt(&fd, "GRID", "LEVEL", ranges(kGridRows, kGridColumns).data(), kOrder, &length,
                     got.grid.data()),
              0)
        << last_error();
    length = bytes(got.counts);
    EXPECT_EQ(Getelt(&fd, "ROWS", "COUNT", ranges(rows).data(), kOrder, &length, got.counts.data()),
              0)
        << last_error();
    length = bytes(got.profiles);
    EXPECT_EQ(
        Getelt(&fd, "ROWS", "PROFILE", ranges(rows).data(), kOrder, &length, got.profiles.data()),
        0)
        << last_error();
    length = bytes(got.labels);
    EXPECT_EQ(Getels(&fd, "ROWS", "LABEL", ranges(rows).data(), kOrder, &length, got.labels.data()),
              0)
        << last_error();
    EXPECT_EQ(got.grid, want.grid) << "GRID/LEVEL differs from state " << state;
    EXPECT_EQ(got.counts, want.counts) << "ROWS/COUNT differs from state " << state;
    EXPECT_EQ(got.profiles, want.profiles) << "ROWS/PROFILE differs from state " << state;
    EXPECT_EQ(got.labels, want.labels) << "ROWS/LABEL differs from state " << state;
}

// Opens the file with the given access and checks that it holds exactly one
// of the allowed states; returns the state found (0 when it does not open).
int verify_file(const std::string& path, char access, const std::set<int>& allowed) {
    int fd = 0;
    const char blank = ' ';
    if (Crevex(&fd, path.c_str(), path.c_str(), &blank, &access) != 0) {
        ADD_FAILURE() << "the file does not open with '" << access << "': " << last_error();
        return 0;
    }
    int state = 0;
    EXPECT_EQ(Getiat(&fd, "ROWS", "STATE", &state), 0) << last_error();
    // An unexpected state gets one clear failure instead of a value comparison; the file is closed
    // either way.
    if (allowed.count(state)) {
        expect_state_values(fd, state);
    } else {
        ADD_FAILURE() << "the file holds state " << state << ", which was never flushed";
    }
    EXPECT_EQ(Clsvex(&fd), 0) << last_error();
    return state;
}

// Waits up to the given time for one message; returns 0 at end or timeout.
char receive(int pipe_in, int timeout_ms) {
    pollfd p{pipe_in, POLLIN, 0};
    char message = 0;
    // A closed pipe also makes poll return 1, but read then returns 0 bytes, so end of stream and
    // timeout both give 0. No message may therefore use the value 0.
    if (poll(&p, 1, timeout_ms) == 1 && read(pipe_in, &message, 1) == 1) {
        return message;
    }
    return 0;
}

class KilledWriter : public ::testing::TestWithParam<writer_plan> {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "vexis-crash-XXXXXX");
        // mkdtemp replaces the X characters in place, so pattern holds the real directory name
        // afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_P(KilledWriter, FileHoldsLastFlushedState) {
    const writer_plan& plan = GetParam();
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay_ms(1, 250);
    const std::string path = (dir_ / "killed.vex").string();

    for (int kill_round = 0; kill_round < 5; ++kill_round) {
        // All five delays come from one generator, so the seed in the trace reproduces the whole
        // series, though not the exact point where the child is killed.
        const int delay = delay_ms(random);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", kill " + std::to_string(kill_round) +
                     " after " + std::to_string(delay) + " ms");
        make_empty_file(path);
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(channel[0]);
            run_writer(path, plan, channel[1]);
        }
        // The parent must drop its copy of the write end; otherwise the pipe would never report
        // its end after the child dies, and the drain loop below would wait for its timeout.
        close(channel[1]);

        std::string messages(1, receive(channel[0], 30000));
        if (messages[0] == kFirstFlushed) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        }
        // Kill and wait come before any check of the message, so a failed assertion leaves no
        // running or unreaped child behind.
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_EQ(messages[0], kFirstFlushed) << "the writer did not flush its first state";
        // Bytes already in the pipe outlive the writer, so draining after waitpid collects
        // everything it managed to send.
        for (char m; (m = receive(channel[0], 1000)) != 0;) {
            messages += m;
        }
        close(channel[0]);
        ASSERT_EQ(messages.find(kChildFailed), std::string::npos) << "the writer failed";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer ended before it was killed";

        // The messages bound what may be on disk: "A" allows state 1 only, "Ab" allows 1 or 2
        // because the kill may have hit the flush, and "AbB" allows 2 only.
        std::set<int> allowed = {1};
        if (messages.find(kSecondFlushed) != std::string::npos) {
            allowed = {2};
        } else if (messages.find(kSecondFlushing) != std::string::npos) {
            allowed = {1, 2};
        }
        const int state = verify_file(path, 'r', allowed);
        // Opening for update after the reader must find the same state.
        verify_file(path, 'u', {state});
    }
}

INSTANTIATE_TEST_SUITE_P(Plans, KilledWriter,
                         ::testing::Values(writer_plan{"OnlyFirstStateFlushed", false, 0},
                                           writer_plan{"SecondStateFlushedAtOnce", true, 0},
                                           writer_plan{"SecondStateFlushedAfterRewrites", true, 3}),
                         [](const ::testing::TestParamInfo<writer_plan>& info) {
                             // These strings become parts of test names, so they must be unique
                             // and free of blanks and punctuation.
                             return info.param.name;
                         });

} // namespace
