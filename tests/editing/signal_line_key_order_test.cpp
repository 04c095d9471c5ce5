// The list of signal-line keys after lines are deleted and added, with and
// without a save and reload in between: it lists every live line once, in
// the order the lines came into the model, and never a deleted one.
#include <algorithm>
#include <string>
#include <vector>

#include "editing_fixture.h"

namespace {

struct key_order_case {
    const char* name;
    std::vector<std::size_t> deleted; // positions among the first lines
    bool reload_after_deleting;
    int added_after;
};

const key_order_case key_order_cases[] = {
    {"first_middle_and_last_deleted", {0, 2, 5}, false, 2},
    {"deleted_last_to_first", {5, 4, 3, 2, 1, 0}, false, 3},
    {"every_other_deleted_then_saved_and_reloaded", {1, 3, 5}, true, 2},
    {"all_deleted_then_saved_and_reloaded", {0, 1, 2, 3, 4, 5}, true, 1},
    {"nothing_deleted_saved_and_reloaded", {}, true, 1},
};

constexpr int first_line_count = 6;

class signal_line_key_order : public editing_fixture,
                              public ::testing::WithParamInterface<key_order_case> {
  protected:
    // A pipe measured by a sensor: one new signal line.
    std::string add_measured_pipe() {
        flumo_component& measured = pipe(static_cast<float>(next_x++));
        flumo_component& sensor = control("Sensor");
        return model->connect(measured, 2, sensor, 1).get_key_as_string();
    }
    void save_and_reload() {
        model->save_model_input();
        model->reload_input();
    }
    int next_x = 0;
};

TEST_P(signal_line_key_order, lists_live_lines_once_in_arrival_order) {
    const key_order_case& test = GetParam();
    std::vector<std::string> made;
    for (int i = 0; i < first_line_count; ++i) {
        made.push_back(add_measured_pipe());
    }
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (std::find(test.deleted.begin(), test.deleted.end(), i) == test.deleted.end()) {
            expected.push_back(made[i]);
        }
    }
    for (std::size_t position : test.deleted) {
        model->delete_sig_line(access().signal_lines().at(made[position]));
    }
    EXPECT_EQ(access().sig_line_keys(), expected);
    if (test.reload_after_deleting) {
        save_and_reload();
        EXPECT_EQ(access().sig_line_keys(), expected);
    }
    for (int i = 0; i < test.added_after; ++i) {
        const std::string key = add_measured_pipe();
        // A new line never takes the key of a line still listed.
        EXPECT_EQ(std::count(expected.begin(), expected.end(), key), 0) << key;
        expected.push_back(key);
    }
    EXPECT_EQ(access().sig_line_keys(), expected);
    expect_sound();

    save_and_reload();
    std::vector<std::string> reloaded = access().sig_line_keys();
    std::sort(reloaded.begin(), reloaded.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(reloaded, expected);
    expect_sound();
}

INSTANTIATE_TEST_SUITE_P(edits, signal_line_key_order, ::testing::ValuesIn(key_order_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
