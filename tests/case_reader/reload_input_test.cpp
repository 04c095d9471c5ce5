// Reading the input values of a loaded case again.
#include <algorithm>

#include "case_reader_fixture.h"
#include "tests/support/thrown_text.h"

namespace {

namespace elements = case_layout::elements;
namespace letter = case_layout::key_letter;
using case_fixture::his_arrays;
using case_fixture::nis_arrays;

} // namespace

class reload_input_test : public case_reader_test {
  protected:
    // A node measured by a sensor, a pipe and a reservoir joined at it.
    void SetUp() override {
        // Comes first because it creates the directory that open_case() writes to.
        case_reader_test::SetUp();
        build.add_node(1, "HNODE", "n").set_slot(nis_arrays, slot_of("HNODE", "Elevation"), 4.0f);
        auto pipe = build.add_physical_component(2, "PIPE1", "PIPE", "p");
        // The pipe is joined at its point 2 and the reservoir below at its point 1. The refusal
        // test disconnects that same pipe point.
        case_fixture::case_builder::connect_node(pipe.component, 2, key(letter::node, 1));
        auto reservoir = build.add_physical_component(3, "RES1", "RESERV", "r");
        reservoir.operational.set_slot(his_arrays, slot_of("RES1", "Water level"), 6.0f);
        case_fixture::case_builder::connect_node(reservoir.component, 1, key(letter::node, 1));
        // The sensor's link is not made with connect_node: its own row names the node's key and
        // the connection number.
        build.add_control_component(4, "SENSOR", "s")
            .set(elements::h_comp_key, key(letter::node, 1))
            .set(elements::c_comp_hcomp_con, 1);
        open_case();
    }

    // Looks the property up in the current model on each call, so it stays usable after
    // open_case() has replaced the model.
    flumo_property& water_level() {
        return model->get_component("Res r").get_property("Water level");
    }
    flumo_node& the_node() { return model->get_node("Node n"); }
};

// Edited values go back to what the file holds; links stay as they are, a
// sensor's link to its node included.
TEST_F(reload_input_test, ValuesAreReadAgainAndLinksKept) {
    // Nothing is saved after these edits, so the file still holds 6 for the water level and 4 for
    // the elevation, and these must come back.
    water_level().set_scalar(9.0f);
    the_node().get_property("Elevation").set_scalar(1.0f);
    model->get_component("Res r").set_comment("edited");
    ASSERT_TRUE(model->is_modified());

    model->reload_input();

    EXPECT_FLOAT_EQ(water_level().get_scalar_float(), 6.0f);
    EXPECT_FLOAT_EQ(the_node().get_property("Elevation").get_scalar_float(), 4.0f);
    EXPECT_EQ(model->get_component("Res r").get_comment(), "");
    EXPECT_FALSE(model->is_modified());
    auto state = access();
    flumo_component& sensor = state.control_components().at(key(letter::control_component, 4));
    // Addresses are compared: the sensor must still point to the same node object, not to one
    // created again with equal values.
    EXPECT_EQ(&sensor.get_connected_node(1), &the_node());
    std::vector<flumo_component*> expected{
        &state.physical_components().at(key(letter::physical_component, 2)),
        &state.physical_components().at(key(letter::physical_component, 3)), &sensor};
    std::vector<flumo_component*> connected = the_node().get_connected_components();
    // Both lists are sorted by address because the order of the components does not matter here. A
    // link that was lost or entered twice still makes them differ.
    std::sort(expected.begin(), expected.end());
    std::sort(connected.begin(), connected.end());
    EXPECT_EQ(connected, expected);
    EXPECT_FALSE(sensor.get_property("Quantity").get_list().empty());
}

// With new items or changed links the file no longer matches the model:
// the reload is refused before anything is read.
TEST_F(reload_input_test, UnsavedNetworkChangesAreRefusedBeforeAnythingIsRead) {
    struct network_change {
        const char* what;
        // A plain function pointer, so the lambdas below cannot capture anything and get the model
        // as their argument.
        void (*change)(flumo_model&);
        const char* named;
    };
    const network_change cases[] = {
        {"new node",
         [](flumo_model& m) {
             m.add_node("Hydraulic node", {1.0f, 2.0f});
         },
         "was added"},
        {"new component",
         [](flumo_model& m) {
             m.add_component("Reservoir", {1.0f, 2.0f}, "new");
         },
         "Res new"},
        {"disconnected point", [](flumo_model& m) { m.disconnect(m.get_component("Pipe p"), 2); },
         "Pipe p"},
    };
    for (const network_change& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from a freshly loaded case, so the change of one row does not carry over
        // into the next.
        open_case();
        c.change(*model);
        // This unsaved edit shows whether anything was read: the file holds 6, so finding 9 after
        // the refusal means the reload stopped before touching the values.
        water_level().set_scalar(9.0f);
        const std::string text = thrown_text<std::runtime_error>([&] { model->reload_input(); });
        // The message has to name the item that changed and tell the user to save the case first.
        EXPECT_NE(text.find(c.named), std::string::npos) << text;
        EXPECT_NE(text.find("save the case"), std::string::npos) << text;
        EXPECT_FLOAT_EQ(water_level().get_scalar_float(), 9.0f);
    }
}
