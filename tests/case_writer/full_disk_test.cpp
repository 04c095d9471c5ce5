// A save that meets a full disk leaves the case file as it was, and once
// there is room again the same model saves and the save lands: the first
// save of a new case and a later save of an existing one, at every level of
// free space from none up to what the save needs.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "case_writer_fixture.h"
#include "sample_network.h"
#include "tests/support/model_description.h"
#include "vexis_testing.h"

namespace {

namespace layout = case_layout;

// Room added from one level to the next: not a whole number of pages, so
// that the levels fall at different places in the journal and the file.
constexpr long long room_step = 45 * 1024;

class full_disk_test : public case_writer_test {
  protected:
    void TearDown() override {
        Vextest_limit_room(-1);
        case_writer_test::TearDown();
    }

    // What a reader of the case file sees: the model and the user unit
    // lists that a new case writes.
    model_description stored() const {
        model_description seen = describe(*reopen());
        seen["user units"] =
            texts(layout::groups::case_information, layout::elements::user_unit_descr, 1);
        return seen;
    }
};

// A new case at the path, with the sample network built and not saved.
void new_case_with_network(std::unique_ptr<flumo_model>& model, const std::string& path) {
    model.reset();
    std::filesystem::remove(path);
    model = std::make_unique<flumo_model>(path, FLUMO_SAMPLE_BIN);
    build_sample_network(*model);
}

struct full_disk_case {
    const char* name;
    // Makes the case file and a model on it with edits to save.
    std::function<void(std::unique_ptr<flumo_model>&, const std::string&)> prepare;
};

TEST_F(full_disk_test, a_save_on_a_full_disk_leaves_the_case_as_it_was_and_a_retry_lands) {
    const full_disk_case cases[] = {
        {"the first save of a new case", new_case_with_network},
        {"a later save of an existing case",
         [](std::unique_ptr<flumo_model>& m, const std::string& path) {
             new_case_with_network(m, path);
             m->save_model_input();
             m = std::make_unique<flumo_model>(path, FLUMO_SAMPLE_BIN);
             m->delete_component(m->get_component("Tank T7"));
             flumo_component& pipe = m->add_component("Pipe", {15.0f, 0.0f});
             pipe.get_property("Length").set_scalar(40.0f);
             m->get_component("Pipe main line").set_comment("rerouted");
             m->get_property("Time step").set_scalar(0.02f);
         }},
    };
    for (const full_disk_case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare(model, case_path);
        model->save_model_input();
        const model_description after = stored();

        int failed_levels = 0;
        for (long long room = 0;; room += room_step) {
            SCOPED_TRACE("room " + std::to_string(room));
            c.prepare(model, case_path);
            const model_description before = stored();
            Vextest_limit_room(room);
            bool landed = true;
            try {
                model->save_model_input();
            } catch (const vexis_exception& failure) {
                landed = false;
                EXPECT_NE(std::string(failure.what()).find("full"), std::string::npos)
                    << failure.what();
            }
            Vextest_limit_room(-1);
            if (landed) {
                EXPECT_EQ(stored(), after);
                break;
            }
            ++failed_levels;
            EXPECT_EQ(stored(), before);
            // Space is freed: the same model saves, and the save lands.
            model->save_model_input();
            EXPECT_EQ(stored(), after);
            if (::testing::Test::HasFailure()) {
                break;
            }
        }
        EXPECT_GT(failed_levels, 1);
    }
}

} // namespace
