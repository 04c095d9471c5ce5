// The library on a full disk: a flush or close that cannot store what was
// written fails with the storage engine's text and leaves the file as last
// committed; a close that fails lets go of the file all the same.
#include <filesystem>
#include <string>
#include <vector>

#include "vexis_test_support.h"
#include "vexis_testing.h"

namespace vexis_test {
namespace {

// Each cell is a 4-byte integer, so a full write carries 20000 * 4 = 80000 bytes.
constexpr int cells = 20000;

// The listing itself holds a descriptor open while it runs and counts it. Results are therefore
// only good for comparing with each other, not as absolute numbers.
std::size_t open_descriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

class full_disk_test : public scratch_test {
  protected:
    void SetUp() override {
        scratch_test::SetUp();
        path = file("full.hyi");
        int fd = 0;
        create_one_group_file(path, {VEXIS_INTEGER, 4, {}, {0}}, fd);
        committed.resize(cells);
        for (int i = 0; i < cells; ++i) {
            committed[i] = i;
        }
        // Closing after this write commits 0..19999, the state the tests expect to find again
        // after a failure.
        write_all(fd, committed);
        VEXIS_OK(Clsvex(&fd));
    }
    void TearDown() override {
        // The limit is set without a handle, so closing a file does not end it; it is lifted here
        // however the test body ended.
        Vextest_limit_room(-1);
        scratch_test::TearDown();
    }

    void write_all(int& fd, const std::vector<int>& values) {
        std::vector<int> all = ranges({1, cells, 1});
        VEXIS_OK(Putelt(&fd, "G", "E", all.data(), dim_order, values.data()));
    }
    std::vector<int> read_all(int& fd) {
        // No test writes -1, so a cell that the read leaves unfilled shows up in the comparison.
        std::vector<int> values(cells, -1);
        std::vector<int> all = ranges({1, cells, 1});
        int buflen = cells * 4;
        EXPECT_EQ(Getelt(&fd, "G", "E", all.data(), dim_order, &buflen, values.data()), 0)
            << last_error();
        return values;
    }

    std::string path;
    std::vector<int> committed;
};

TEST_F(full_disk_test, a_close_that_fails_lets_go_of_the_file_and_leaves_its_last_commit) {
    const std::vector<int> changed(cells, 7);
    const std::size_t descriptors = open_descriptors();
    // The descriptor count is compared with the one from before the first round, so even one
    // descriptor kept by a failed close shows.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fd = 0;
        VEXIS_OK(Crevex(&fd, path.c_str(), path.c_str(), " ", "u"));
        write_all(fd, changed);
        // Room is taken away only after the write has succeeded, which leaves the close as the
        // call that fails.
        Vextest_limit_room(0);
        EXPECT_NE(Clsvex(&fd), 0);
        EXPECT_NE(last_error().find("full"), std::string::npos) << last_error();
        // Lifted before the inquiry, so that its failure comes from the dead handle and not from
        // the limit.
        Vextest_limit_room(-1);
        // The handle is gone with its connection, descriptors and cache.
        int stamp = 0;
        EXPECT_NE(Inqstm(&fd, &stamp), 0);
        EXPECT_EQ(open_descriptors(), descriptors);
    }
    opened reader(path, 'r');
    VEXIS_OK(reader.rc);
    EXPECT_EQ(read_all(reader.fd), committed);
}

TEST_F(full_disk_test, a_flush_that_fails_rolls_back_and_the_retry_with_room_lands) {
    for (long long room : {0LL, 4096LL, 70000LL, 200000LL}) {
        SCOPED_TRACE("room " + std::to_string(room));
        opened writer(path, 'u');
        VEXIS_OK(writer.rc);
        std::vector<int> changed(cells, static_cast<int>(room % 1000) + 1);
        write_all(writer.fd, changed);
        Vextest_limit_room(room);
        const int rc = Flsdat(&writer.fd);
        Vextest_limit_room(-1);
        // How much room a flush needs depends on the stored size, so either outcome is accepted; a
        // success becomes the state that later rounds must keep.
        if (rc == 0) {
            committed = changed;
            continue;
        }
        EXPECT_NE(last_error().find("full"), std::string::npos) << last_error();
        VEXIS_OK(Rbkvex(&writer.fd));
        EXPECT_EQ(read_all(writer.fd), committed);
        // The roll back dropped the changed values, so they have to be written again before the
        // second flush.
        write_all(writer.fd, changed);
        VEXIS_OK(Flsdat(&writer.fd));
        committed = changed;
        opened reader(path, 'r');
        VEXIS_OK(reader.rc);
        EXPECT_EQ(read_all(reader.fd), committed);
    }
}

} // namespace
} // namespace vexis_test
