// The pin of a file that a program is about to replace: let go at once of a
// file still in place, kept of one deleted or replaced until its release,
// and then closed by the background thread, leaving no descriptor behind.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "container/replaced_file.h"
#include "container_fixture.h"
#include "tests/support/child_within_time_limit.h"
#include "tests/support/open_descriptors.h"

namespace fs = std::filesystem;

namespace {

void write_file(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

struct pin_case {
    const char* label;
    std::function<void(const std::string&)> change; // what happens to the file while pinned
    bool kept;                                      // still held after release_unless_replaced
};

} // namespace

TEST_F(container_file_test, a_pin_is_kept_only_of_a_file_that_is_gone_and_leaves_no_descriptor) {
    const pin_case cases[] = {
        {"left in place", [](const std::string&) {}, false},
        {"written over in place", [](const std::string& file) { write_file(file, "new"); }, false},
        {"deleted", [](const std::string& file) { fs::remove(file); }, true},
        {"replaced by a new file",
         [](const std::string& file) {
             fs::remove(file);
             write_file(file, "new");
         },
         true},
        {"renamed over",
         [](const std::string& file) {
             write_file(file + ".next", "new");
             fs::rename(file + ".next", file);
         },
         true},
    };
    for (const pin_case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string file = (directory / "output.hyo").string();
        write_file(file, "old");
        {
            replaced_file_pin pin(file);
            ASSERT_TRUE(pin.is_held());
            EXPECT_EQ(descriptors_on(file), 1);
            c.change(file);
            pin.release_unless_replaced();
            EXPECT_EQ(pin.is_held(), c.kept);
            EXPECT_EQ(descriptors_on(file), c.kept ? 1 : 0);
            replaced_file_pin moved(std::move(pin));
            EXPECT_FALSE(pin.is_held());
            EXPECT_EQ(moved.is_held(), c.kept);
        }
        wait_for_background_closes();
        EXPECT_EQ(descriptors_on(file), 0) << "the pin's descriptor is closed";
        fs::remove(file);
    }
}

TEST_F(container_file_test, a_pin_holds_nothing_of_a_path_that_names_no_regular_file) {
    const std::string fifo = (directory / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& target : {(directory / "missing.hyo").string(), directory.string(),
                                      fifo, std::string("/dev/null"), std::string()}) {
        SCOPED_TRACE(target);
        replaced_file_pin pin(target);
        EXPECT_FALSE(pin.is_held());
        pin.release();
    }
}

// A process forked while a close is left to the background, as a script's
// pool of workers may be, leaves its own closes to the background the same
// way, and ends as usual, its statics destroyed.
TEST_F(container_file_test, a_forked_process_closes_in_the_background_and_ends) {
    auto pin_and_replace = [](const std::string& file) {
        write_file(file, "old");
        replaced_file_pin pin(file);
        fs::remove(file);
        write_file(file, "new");
        pin.release();
    };
    const std::string parents = (directory / "parent.hyo").string();
    const std::string childs = (directory / "child.hyo").string();
    pin_and_replace(parents);
    const child_outcome child = in_child_within(20, [&]() -> std::string {
        pin_and_replace(childs);
        wait_for_background_closes();
        if (descriptors_on(childs, true) != 0) {
            return "a descriptor is left";
        }
        std::exit(0);
    });
    EXPECT_TRUE(child.finished) << child.text;
    EXPECT_EQ(child.text, "");
    wait_for_background_closes();
    EXPECT_EQ(descriptors_on(parents, true), 0);
}
