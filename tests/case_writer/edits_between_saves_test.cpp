// A save writes only what changed since the last one: every kind of edit
// made after a save, through the model or through a property or table that
// the caller kept from before that save, must still reach the file.
#include <functional>

#include <gmock/gmock.h>

#include "case_writer_fixture.h"
#include "model_description.h"
#include "sample_network.h"

namespace {

TEST_F(case_writer_test, every_kind_of_edit_after_a_save_reaches_the_file) {
    sample_network net = build_sample_network(*model);
    // Kept by the caller from before the first save.
    flumo_property& diameter = net.pipe->get_property("Inner diameter");
    flumo_property& elevation = net.branch->get_property("Elevation");
    flumo_property& gain = net.controller->get_property("Gain");
    flumo_table& fractions = net.tank->get_property("Supply fractions").get_table();
    flumo_table& setpoints = net.controller->get_property("Setpoint table").get_table();
    model->save_model_input();

    struct edit_case {
        const char* name;
        std::function<void()> edit;
        // For an edit that the description does not show: whether a
        // reopened model has it.
        std::function<bool(flumo_model&)> shows_in = nullptr;
    };
    const edit_case cases[] = {
        {"a descriptive text of a component", [&] { net.pipe->set_comment("relined"); }},
        {"a descriptive text of a node", [&] { net.upstream->set_user_name("surveyor"); }},
        {"a position",
         [&] {
             net.tank->set_position({13.0f, 6.0f});
         }},
        {"a component's value through a kept property", [&] { diameter.set_scalar(0.45f); }},
        {"the same value again, after another save", [&] { diameter.set_scalar(0.5f); }},
        {"a node's value through a kept property", [&] { elevation.set_scalar(7.5f); }},
        {"a control value through a kept property", [&] { gain.set_scalar(4.0f); }},
        {"a value looked up anew",
         [&] { net.reservoir->get_property("Water level").set_scalar(20.0f); }},
        {"a choice", [&] { net.reservoir->get_property("Level mode").set_scalar("Constant"); }},
        {"a property assigned from another item's",
         [&] {
             flumo_component& other = model->add_component("Pipe", {30.0f, 0.0f});
             other.get_property("Length").set_scalar(77.0f);
             net.pipe->get_property("Length") = other.get_property("Length");
         }},
        {"a physical table through a kept table",
         [&] {
             fractions.set_float_column(fractions.get_descriptions().front(), {0.5f, 0.5f});
             fractions.set_modified(true);
         }},
        {"a control table through a kept table",
         [&] {
             const std::vector<std::string> columns = setpoints.get_descriptions();
             setpoints.set_float_column(columns.at(1), {3.0f, 2.0f, 1.0f});
             setpoints.set_modified(true);
         }},
        {"a connection",
         [&] {
             flumo_component& valve = model->add_component("Control valve", {10.0f, 8.0f});
             model->connect(valve, 1, *net.branch);
         }},
        {"a disconnection", [&] { model->disconnect(*net.tee, 3); }},
        {"a rename", [&] { model->change_component_name(*net.reservoir, "head tank"); }},
        {"a retype",
         [&] {
             model->change_comp_type(net.tee->get_complete_name_spec(), "Control valve");
             net.tee = nullptr;
         }},
        {"a deleted node", [&] { model->delete_node(*net.upstream); }},
        {"a global variable", [&] { model->get_property("Time step").set_scalar(0.125f); }},
        {"a mode", [&] { model->switch_to_engineering_mode(); },
         [](flumo_model& loaded) {
             return loaded.get_property("Engineering mode").get_scalar_float() == 1.0f;
         }},
        {"the unit system", [&] { model->switch_to_unit_US(); }},
    };
    for (const edit_case& c : cases) {
        SCOPED_TRACE(c.name);
        const model_description before = describe(*model);
        c.edit();
        if (!c.shows_in) {
            EXPECT_NE(describe(*model), before) << "the edit changes nothing that a save stores";
        }
        model->save_model_input();
        // The save brings derived values (profiles, element counts) up to
        // date in the model as well.
        std::unique_ptr<flumo_model> loaded = reopen();
        EXPECT_EQ(describe(*loaded), describe(*model));
        if (c.shows_in) {
            EXPECT_TRUE(c.shows_in(*loaded));
        }
    }
}

} // namespace
