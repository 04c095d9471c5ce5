// A save writes only what changed since the last one: every kind of edit
// made after a save, through the model or through a property or table that
// the caller kept from before that save, must still reach the file.
#include <functional>

#include <gmock/gmock.h>

#include "case_writer_fixture.h"
#include "sample_network.h"
#include "tests/support/model_description.h"

namespace {

class edits_between_saves : public case_writer_test {
  protected:
    // Saves, then makes each edit on the editing model and saves again; the
    // case reopened after each save must hold what the editing model holds.
    void edit_and_save_each(flumo_model& editor, sample_network net);
};

// The same items in another model of the same case, found by name.
sample_network found_in(flumo_model& other, const sample_network& net) {
    auto component = [&](flumo_component* item) {
        return &other.get_component(item->get_complete_name_spec());
    };
    auto node = [&](flumo_node* item) { return &other.get_node(item->get_complete_name_spec()); };
    sample_network found;
    found.pipe = component(net.pipe);
    found.reservoir = component(net.reservoir);
    found.tee = component(net.tee);
    found.tank = component(net.tank);
    found.node_sensor = component(net.node_sensor);
    found.line_sensor = component(net.line_sensor);
    found.controller = component(net.controller);
    found.upstream = node(net.upstream);
    found.downstream = node(net.downstream);
    found.branch = node(net.branch);
    return found;
}

TEST_F(edits_between_saves, reach_the_file_from_a_network_built_in_memory) {
    sample_network net = build_sample_network(*model);
    edit_and_save_each(*model, net);
}

TEST_F(edits_between_saves, reach_the_file_from_a_case_opened_again) {
    sample_network net = build_sample_network(*model);
    model->save_model_input();
    std::unique_ptr<flumo_model> opened = reopen();
    edit_and_save_each(*opened, found_in(*opened, net));
}

void edits_between_saves::edit_and_save_each(flumo_model& editor, sample_network net) {
    // Kept by the caller from before the first save.
    flumo_property& diameter = net.pipe->get_property("Inner diameter");
    flumo_property& elevation = net.branch->get_property("Elevation");
    flumo_property& gain = net.controller->get_property("Gain");
    flumo_table& fractions = net.tank->get_property("Supply fractions").get_table();
    flumo_table& setpoints = net.controller->get_property("Setpoint table").get_table();
    editor.save_model_input();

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
             flumo_component& other = editor.add_component("Pipe", {30.0f, 0.0f});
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
             flumo_component& valve = editor.add_component("Control valve", {10.0f, 8.0f});
             editor.connect(valve, 1, *net.branch);
         }},
        {"a disconnection", [&] { editor.disconnect(*net.tee, 3); }},
        {"a rename", [&] { editor.change_component_name(*net.reservoir, "head tank"); }},
        {"a retype",
         [&] {
             editor.change_comp_type(net.tee->get_complete_name_spec(), "Control valve");
             net.tee = nullptr;
         }},
        {"a deleted node", [&] { editor.delete_node(*net.upstream); }},
        {"a global variable", [&] { editor.get_property("Time step").set_scalar(0.125f); }},
        {"a mode", [&] { editor.switch_to_engineering_mode(); },
         [](flumo_model& loaded) {
             return loaded.get_property("Engineering mode").get_scalar_float() == 1.0f;
         }},
        {"the unit system", [&] { editor.switch_to_unit_US(); }},
    };
    for (const edit_case& c : cases) {
        SCOPED_TRACE(c.name);
        const model_description before = describe(editor);
        c.edit();
        if (!c.shows_in) {
            EXPECT_NE(describe(editor), before) << "the edit changes nothing that a save stores";
        }
        editor.save_model_input();
        // The save brings derived values (profiles, element counts) up to
        // date in the model as well.
        std::unique_ptr<flumo_model> loaded = reopen();
        EXPECT_EQ(describe(*loaded), describe(editor));
        if (c.shows_in) {
            EXPECT_TRUE(c.shows_in(*loaded));
        }
    }
}

} // namespace
