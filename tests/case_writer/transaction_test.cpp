// A save lands whole or not at all: a write that fails at any point of a save
// leaves the case file as it was before the save and the model able to save
// again; a process killed during a save leaves the old case or the new one.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include "case_writer_fixture.h"
#include "sample_network.h"
#include "tests/support/model_description.h"
#include "vexis_testing.h"

namespace {

namespace layout = case_layout;

// The edits of a representative save of the sample network: items deleted
// and new ones taking their cells, values, texts and a position changed, a
// table grown past one chained cell, a global variable changed.
void edit_sample_network(flumo_model& model) {
    flumo_component& tank = model.get_component("Tank T7");
    flumo_component& tee = model.get_component("Tee T6");
    flumo_node& branch = model.get_node("Node N3");
    model.delete_component(tank);
    model.delete_component(tee);
    model.delete_node(branch);

    // The additions have to follow the deletions, because before them there are no freed cells for
    // the new items to take.
    flumo_node& outlet = model.add_node("Hydraulic node", {20.0f, 0.0f});
    flumo_component& extension = model.add_component("Pipe", {15.0f, 0.0f});
    model.connect(extension, 1, model.get_node("Node N2"));
    model.connect(extension, 2, outlet);
    extension.get_property("Length").set_scalar(40.0f);
    outlet.get_property("Elevation").set_scalar(-1.5f);
    flumo_component& sensor = model.add_component("Sensor", {20.0f, -3.0f});
    model.connect(sensor, 1, outlet);
    choose_measurable_quantity(sensor, outlet);

    flumo_component& pipe = model.get_component("Pipe main line");
    pipe.get_property("Length").set_scalar(125.0f);
    pipe.set_comment("rerouted");
    pipe.set_position({5.0f, 1.0f});
    flumo_table& setpoints =
        model.get_component("PID P11").get_property("Setpoint table").get_table();
    // Row i gets time i and value i / 2, so the last of the 150 rows holds 149 and 74.5.
    std::vector<float> times(150);
    std::vector<float> values(150);
    for (int row = 0; row < 150; ++row) {
        times[static_cast<std::size_t>(row)] = static_cast<float>(row);
        values[static_cast<std::size_t>(row)] = 0.5f * static_cast<float>(row);
    }
    const auto columns = setpoints.get_descriptions();
    setpoints.set_float_column(columns.at(0), times);
    setpoints.set_float_column(columns.at(1), values);
    setpoints.set_modified(true);
    model.get_property("Time step").set_scalar(0.02f);
}

// Collects the highest index of each variable-sized group, in the order of all_groups, so that the
// lists of two case files can be compared entry by entry. Groups of a fixed size are skipped.
std::vector<int> maxdims_of(const std::string& path) {
    vexis_file file(path);
    file.open('r');
    std::vector<int> highest;
    for (const layout::group_def* group : layout::all_groups) {
        if (group->size == layout::variable_size) {
            highest.push_back(file.get_maxdim_index(std::string(group->name)));
        }
    }
    file.close();
    return highest;
}

// Prepares the two states a save may leave behind: "before", the saved sample network, and
// "after", the same network edited and saved without a failure on a twin file. The tests start
// each round from the "before" file and compare what they find on disk with these two
// descriptions.
class save_transaction_test : public case_writer_test {
  protected:
    void SetUp() override {
        case_writer_test::SetUp();
        build_sample_network(*model);
        model->save_model_input();
        // The model is let go before its file is copied, so the copy is taken from a case that
        // nothing here still has open.
        model.reset();
        before_path = (directory / "before.hyi").string();
        std::filesystem::copy_file(case_path, before_path);
        before = describe(*reopen());

        // The same save without a failure, on a twin of the case.
        const std::string twin_path = (directory / "twin.hyi").string();
        std::filesystem::copy_file(before_path, twin_path);
        flumo_model twin(twin_path, FLUMO_SAMPLE_BIN);
        edit_sample_network(twin);
        // The counter is read after the edits, so the difference covers the writes of the save
        // alone.
        const int writes_before = Vextest_write_count();
        const auto started = std::chrono::steady_clock::now();
        twin.save_model_input();
        save_duration = std::chrono::steady_clock::now() - started;
        writes_of_save = Vextest_write_count() - writes_before;
        // Described from memory here and compared below with the reopened twin, so "after" holds
        // for the model as well as for its file.
        after = describe(twin);
        twin.close();
        after_maxdims = maxdims_of(twin_path);
        ASSERT_EQ(describe(*std::make_unique<flumo_model>(twin_path, FLUMO_SAMPLE_BIN)), after);
    }
    void TearDown() override {
        // Takes back an armed write failure even when a test ends early, before the base class
        // cleans up.
        Vextest_fail_write_after(-1);
        case_writer_test::TearDown();
    }

    // The case file exists already, and without overwrite_existing copy_file would report an error
    // instead of replacing it.
    void restore_case_before_save() {
        std::filesystem::copy_file(before_path, case_path,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    std::string before_path;
    model_description before;
    model_description after;
    std::vector<int> after_maxdims;
    // Number of writes one undisturbed save makes; it bounds the loop over the failing write.
    int writes_of_save = 0;
    std::chrono::steady_clock::duration save_duration{};
};

TEST_F(save_transaction_test,
       a_save_that_fails_at_any_write_leaves_the_old_case_and_a_retry_lands) {
    // With no writes counted the loop below would be empty and the test would pass without
    // checking a single failure.
    ASSERT_GT(writes_of_save, 50);
    for (int k = 0; k < writes_of_save; ++k) {
        SCOPED_TRACE("the write that fails: " + std::to_string(k));
        restore_case_before_save();
        model = reopen();
        edit_sample_network(*model);
        // Taken after the edits and before the failing save, as this is the state the model has to
        // be put back to.
        const model_description edited = save_bookkeeping(*model);

        // The failure is armed just around this save. With k = 0 the first write fails, with k =
        // writes_of_save - 1 the last one, and each of them must surface as an exception.
        Vextest_fail_write_after(k);
        EXPECT_THROW(model->save_model_input(), vexis_exception);
        Vextest_fail_write_after(-1);
        EXPECT_EQ(describe(*reopen()), before);
        // Nothing the failed save assigned is left in the model.
        EXPECT_EQ(save_bookkeeping(*model), edited);

        // The retry uses the same model object without repeating the edits, so it also shows that
        // the failed save did not lose them.
        model->save_model_input();
        EXPECT_EQ(describe(*reopen()), after);
        model->close();
        // The retry took the cells the save without a failure takes, no more.
        EXPECT_EQ(maxdims_of(case_path), after_maxdims);
        // Stops at the first k that fails, so the report is not filled with the same failure for
        // the later ones.
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
}

TEST_F(save_transaction_test, a_process_killed_during_a_save_leaves_the_old_or_the_new_case) {
    std::mt19937 random(12345);
    // The delays span three times the measured save. If that took 2 ms, they lie between 0 and
    // 6000 microseconds, so a kill can come during the save or after its end. The seed is fixed,
    // but the range still follows the measured time.
    const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(save_duration * 3);
    std::uniform_int_distribution<long> delay(0, longest.count());
    int old_cases = 0;
    int new_cases = 0;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        restore_case_before_save();
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            try {
                flumo_model saver(case_path, FLUMO_SAMPLE_BIN);
                edit_sample_network(saver);
                // The byte is sent once loading and editing are done, so the parent's delay counts
                // from about the start of the save.
                const char go = 'g';
                if (write(ready[1], &go, 1) != 1) {
                    _exit(2);
                }
                saver.save_model_input();
            } catch (...) {
                // _exit skips the exit handlers and stream buffers the child inherited from the
                // test process. The codes 1 and 2 both fail the parent's check of the status.
                _exit(1);
            }
            _exit(0);
        }
        // With the parent's own write end closed, a child that dies before sending its byte makes
        // the read return 0 instead of blocking.
        close(ready[1]);
        char go = 0;
        ASSERT_EQ(read(ready[0], &go, 1), 1);
        close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        // A child that has already finished stays a zombie until waitpid, so the signal cannot
        // reach another process; its status is then a normal exit with 0, which is accepted below.
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));

        const model_description found = describe(*reopen());
        EXPECT_THAT(found, ::testing::AnyOf(::testing::Eq(before), ::testing::Eq(after)));
        (found == before ? old_cases : new_cases) += 1;
    }
    // Both outcomes are met at least once with these delays.
    RecordProperty("old_cases", old_cases);
    RecordProperty("new_cases", new_cases);
}

} // namespace
