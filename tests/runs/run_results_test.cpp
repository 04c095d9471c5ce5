// The results of runs of the stand-in programs as the model reads them back:
// a later run replaces the results of an earlier one, a disused item is
// left unbound, close lets go of the results, and all of it alike on a
// network built in memory and on the same network reopened.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "container/replaced_file.h"
#include "runs_fixture.h"
#include "tests/model/model_test_access.h"
#include "tests/support/open_descriptors.h"
#include "tests/support/reopened_comparison.h"
#include "tests/support/thrown_text.h"

namespace {

const char* const not_loaded = "Data is not loaded yet, please load data first";

struct results_case {
    const char* label;
    bool reopened; // the runs are made on the saved network opened again
};

class run_results_test : public runs_fixture, public ::testing::WithParamInterface<results_case> {
  protected:
    // Reservoir Up - pipe Line - pipe Spare, Spare disused; saved, and
    // opened again when the case asks for it.
    void make_network() {
        path = copy_of_template("results.hyi");
        model = std::make_unique<flumo_model>(path, bin_directory());
        flumo_component& up = model->add_component("Reservoir", {0.0f, 0.0f}, "Up");
        flumo_component& line = model->add_component("Pipe", {1.0f, 0.0f}, "Line");
        flumo_component& spare = model->add_component("Pipe", {2.0f, 0.0f}, "Spare");
        model->connect(up, 1, line, 1);
        model->connect(line, 2, spare, 1);
        line.get_property("Length").set_scalar(100.0f);
        line.get_property("Inner diameter").set_scalar(0.5f);
        spare.set_disused(true);
        model->save_model_input();
        if (GetParam().reopened) {
            model = std::make_unique<flumo_model>(path, bin_directory());
        }
    }
    flumo_component& line() { return model->get_component("Pipe Line"); }
    flumo_property& discharge() { return line().get_property("Discharge 1"); }
    // The whole model against the case saved by the run, opened afresh.
    void expect_model_equals_its_case() {
        EXPECT_TRUE(matches_reopened(*model, bin_directory(), false));
    }

    std::string path;
    std::unique_ptr<flumo_model> model;
};

TEST_P(run_results_test, a_second_run_replaces_the_results_of_the_first) {
    make_network();
    model->run_steady();
    expect_model_equals_its_case();
    const std::vector<float> first = discharge().get_series();
    ASSERT_EQ(first.size(), 1u);
    const flumo_property kept = discharge(); // a copy keeps the first run's binding

    // The diameter is a common input of the pipe: the results follow it.
    line().get_property("Inner diameter").set_scalar(0.75f);
    model->run_steady();
    expect_model_equals_its_case();
    const std::vector<float> second = discharge().get_series();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NEAR(second[0] - first[0], 0.25f, 0.01f);
    EXPECT_EQ(discharge().get_scalar_float(), second[0]);
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { kept.get_series(); }), not_loaded)
        << "the first run's results are let go of";
    // The same run again replaces the output in place of a save's delete.
    model->run_steady();
    expect_model_equals_its_case();
    EXPECT_EQ(discharge().get_series(), second);
    wait_for_background_closes();
    const std::string output = std::filesystem::path(path).replace_extension(".hyo").string();
    EXPECT_EQ(descriptors_on(output, true), 0) << "no descriptor is left on an earlier output";

    // The case opened afresh reads the same results from the file.
    flumo_model again(path, bin_directory());
    flumo_component& line_again = again.get_component("Pipe Line");
    again.read_component_output(line_again);
    EXPECT_EQ(line_again.get_property("Discharge 1").get_series(), second);
    EXPECT_EQ(line_again.get_property("Discharge 1").get_extr_max(), discharge().get_extr_max());
}

TEST_P(run_results_test, a_disused_item_is_left_unbound_and_close_ends_every_binding) {
    make_network();
    model->switch_to_transient_mode();
    model->run_unsteady();
    expect_model_equals_its_case();
    const std::size_t steps = model->get_time_steps().size();
    ASSERT_GT(steps, 1u);
    EXPECT_EQ(discharge().get_series().size(), steps);

    flumo_component& spare = model->get_component("Pipe Spare");
    flumo_property& spare_discharge = spare.get_property("Discharge 1");
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { spare_discharge.get_series(); }),
              "Component is disused");
    spare.set_disused(false);
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { spare_discharge.get_series(); }), not_loaded);
    spare.set_disused(true);

    flumo_model_test_access access(*model);
    const std::weak_ptr<const flumo_output_record> record = access.output_cache().at("HOS");
    model->close();
    EXPECT_TRUE(record.expired()) << "close gives the records back";
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { discharge().get_series(); }), not_loaded);
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { discharge().get_extr_min(); }),
              "Data not loaded");
}

// A run finds every item's rows and binds its outputs in one walk: a
// control component and a node among pipes come out as the reopened case
// indexes and binds them.
TEST_P(run_results_test, a_run_indexes_and_binds_every_kind_of_item_as_a_reopened_case) {
    make_network();
    flumo_component& controller = model->add_component("PID controller", {0.0f, 1.0f}, "Ctl");
    model->switch_to_transient_mode();
    for (int run = 0; run < 2; ++run) {
        model->run_unsteady();
        expect_model_equals_its_case();
        int bound = 0;
        for (auto& [description, property] : controller) {
            if (property.get_group_index() > 0 && property.has_series()) {
                EXPECT_EQ(property.get_series().size(), model->get_time_steps().size())
                    << description;
                ++bound;
            }
        }
        EXPECT_GT(bound, 0) << "run " << run;
        EXPECT_EQ(discharge().get_series().size(), model->get_time_steps().size());
    }
}

TEST_P(run_results_test, pipes_alike_share_one_binding_and_read_their_own_rows) {
    make_network();
    flumo_component& next = model->add_component("Pipe", {3.0f, 0.0f}, "Next");
    next.get_property("Length").set_scalar(100.0f);
    next.get_property("Inner diameter").set_scalar(0.75f);
    flumo_property& next_discharge = next.get_property("Discharge 1");
    const bool alike = discharge().shares_parts_with(next_discharge);
    model->run_steady();
    expect_model_equals_its_case();
    EXPECT_EQ(discharge().shares_parts_with(next_discharge), alike)
        << "binding pipes alike takes one block for all of them";
    ASSERT_EQ(next_discharge.get_series().size(), 1u);
    EXPECT_NE(next_discharge.get_series(), discharge().get_series());
    EXPECT_EQ(next_discharge.get_scalar_float(), next_discharge.get_series()[0]);

    // A pipe added before the next run: each pipe reads its own rows of the
    // new output, as the case opened afresh reads them.
    flumo_component& first = model->add_component("Pipe", {-1.0f, 0.0f}, "First");
    first.get_property("Length").set_scalar(100.0f);
    first.get_property("Inner diameter").set_scalar(0.25f);
    const std::vector<float> line_before = discharge().get_series();
    model->run_steady();
    expect_model_equals_its_case();
    EXPECT_EQ(discharge().get_series(), line_before) << "the pipe's inputs did not change";
    flumo_model again(path, bin_directory());
    for (const char* name : {"Pipe First", "Pipe Line", "Pipe Next"}) {
        flumo_component& pipe_again = again.get_component(name);
        again.read_component_output(pipe_again);
        const flumo_property& here = model->get_component(name).get_property("Discharge 1");
        const flumo_property& there = pipe_again.get_property("Discharge 1");
        EXPECT_EQ(here.get_series(), there.get_series()) << name;
        EXPECT_EQ(here.get_extr_max(), there.get_extr_max()) << name;
    }
    EXPECT_NE(first.get_property("Discharge 1").get_series(), line_before);
}

INSTANTIATE_TEST_SUITE_P(networks, run_results_test,
                         ::testing::Values(results_case{"built_in_memory", false},
                                           results_case{"reopened", true}),
                         [](const ::testing::TestParamInfo<results_case>& info) {
                             return info.param.label;
                         });

} // namespace
