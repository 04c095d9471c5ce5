// The journal that puts the model back after a failed save: its steps run
// newest first, whether their captures fit a step's room or not, each runs
// once, and a step that throws is taken off all the same.
#include <gmock/gmock.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "saving/case_save_state.h"

namespace {

using ::testing::ElementsAre;

TEST(undo_journal_test, steps_small_and_large_run_newest_first_once) {
    std::vector<std::string> ran;
    const std::array<char, 200> large{'L'};
    auto tracked = std::make_shared<int>(0);
    {
        save_undo_journal journal;
        journal.record([&ran] { ran.push_back("small"); });
        journal.record([&ran, large] { ran.push_back(std::string(1, large[0])); });
        journal.record([&ran, text = std::string(30, 't')] { ran.push_back(text); });
        journal.record([&ran, tracked] { ran.push_back("shared"); });
        EXPECT_EQ(tracked.use_count(), 2);
        journal.undo_all();
        EXPECT_EQ(tracked.use_count(), 1);
        journal.undo_all();
    }
    EXPECT_THAT(ran, ElementsAre("shared", std::string(30, 't'), "L", "small"));
}

TEST(undo_journal_test, kept_values_come_back_and_unrun_steps_are_destroyed) {
    int counter = 5;
    auto tracked = std::make_shared<int>(0);
    {
        save_undo_journal journal;
        journal.keep(counter);
        counter = 9;
        journal.undo_all();
        EXPECT_EQ(counter, 5);
        journal.record([tracked] {});
    }
    EXPECT_EQ(tracked.use_count(), 1);
}

TEST(undo_journal_test, a_throwing_step_is_taken_off_and_the_older_ones_stay) {
    std::vector<int> ran;
    save_undo_journal journal;
    journal.record([&ran] { ran.push_back(1); });
    journal.record([] { throw std::runtime_error("undo failed"); });
    EXPECT_THROW(journal.undo_all(), std::runtime_error);
    journal.undo_all();
    EXPECT_THAT(ran, ElementsAre(1));
}

} // namespace
