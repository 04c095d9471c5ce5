/*
 * Checks how a node keeps its list of connected components and how a signal line accepts or
 * refuses a component at either end. The node tests build items with their constructors, connect
 * and disconnect them, and read back the list of pointers and the modified flag. The signal line
 * tests give a line its type, attach one end to a component of the fixture, and compare either the
 * stored component and point or the text of the exception. Both groups rely on the suite setup,
 * which loads the sample definitions before their first test.
 */
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components_fixture.h"
#include "items/flumo_component.h"
#include "items/flumo_node.h"
#include "items/flumo_sig_line.h"

namespace {

// A constructed node with the values its getters must report. The node is held by value and a
// vector copies its initializer rows, so the checks run on a copy and also cover what copying
// keeps.
struct node_case {
    std::string label;
    flumo_node node;
    int key;
    std::string name;
    std::string class_name;
    std::string class_sort_key;
    std::string name_prefix;
    flumo_type kind;
    std::string type_name;
    std::string default_mask;
    std::string convert2component;
    std::string core_quantity;
    std::vector<std::string> properties;
};

} // namespace

using node_test = sample_definitions_test;

// The three constructors leave different marks. The keyed one stores what it is given, the
// prototype one has key -999 with an empty name and class name, and the default one has key 0 and
// the text "empty". No argument names the core quantity or the properties, yet "HNODE" must report
// "HQ" and "Elevation".
TEST_F(node_test, every_getter_reports_what_the_constructor_set) {
    const std::vector<node_case> cases = {
        {"key constructor",
         flumo_node(20, "NODE", "HNODE", "Node", "N20", "Hydraulic node"),
         20,
         "N20",
         "NODE",
         "HNODE",
         "Node",
         node,
         "Hydraulic node",
         "",
         "",
         "HQ",
         {"Elevation", "Demand", "Head", "Composition", "Cavity volume", "Steady head"}},
        {"prototype constructor",
         flumo_node("HEATNODE", node, "PrefixArg", "TypeNameArg", "MaskArg", "ConvertArg"),
         -999,
         "",
         "",
         "HEATNODE",
         "PrefixArg",
         node,
         "TypeNameArg",
         "MaskArg",
         "ConvertArg",
         "T",
         {"Initial temperature", "Temperature"}},
        {"default constructor",
         flumo_node(),
         0,
         "empty",
         "empty",
         "empty",
         "empty",
         node,
         "empty",
         "",
         "",
         "",
         {}},
    };
    for (const node_case& c : cases) {
        SCOPED_TRACE(c.label);
        const flumo_node& n = c.node;
        EXPECT_EQ(n.get_key(), c.key);
        EXPECT_EQ(n.get_name(), c.name);
        EXPECT_EQ(n.get_class_name(), c.class_name);
        EXPECT_EQ(n.get_class_sort_key(), c.class_sort_key);
        EXPECT_EQ(n.get_name_prefix(), c.name_prefix);
        EXPECT_EQ(n.get_item_type(), c.kind);
        EXPECT_EQ(n.get_type_name(), c.type_name);
        EXPECT_EQ(n.get_default_mask(), c.default_mask);
        EXPECT_EQ(n.get_convert2component(), c.convert2component);
        EXPECT_EQ(n.get_core_quants(), c.core_quantity);
        for (const std::string& description : c.properties) {
            EXPECT_TRUE(n.contains_property(description)) << description;
        }
        // The loop above runs zero times for an empty list and so proves nothing. Equal iterators
        // show that the node really has no properties.
        if (c.properties.empty()) {
            EXPECT_EQ(n.begin(), n.end());
        }
        EXPECT_TRUE(n.get_connected_components().empty());
        EXPECT_FALSE(n.is_modified());
        EXPECT_EQ(n.flm_get_hash(), flumo_node::class_tag);
    }
}

// The modified flag follows real changes of the list: the first connect of the pipe raises it, the
// second, after a reset, does not. A sensor is accepted although its item type is control, while a
// controller of that same item type is refused.
TEST_F(node_test, lists_physical_components_and_sensors_once_in_connection_order) {
    flumo_node hub(20, "NODE", "HNODE", "Node", "N20", "Hydraulic node");
    flumo_component pipe(7, "PIPE", "PIPE1", "Pipe", "P7", physical, "PIPE", "Pipe");
    flumo_component sensor(4, "SENSOR", "SENSOR", "Sensor", "S4", control, "Sensor", "Sensor");
    hub.connect(pipe);
    EXPECT_TRUE(hub.is_modified());
    hub.reset_modified();
    hub.connect(pipe);
    EXPECT_FALSE(hub.is_modified());
    hub.connect(sensor);
    // The list holds the addresses of the caller's objects and not copies, so a listed component
    // must stay alive as long as the pointers are followed.
    EXPECT_EQ(hub.get_connected_components(), (std::vector<flumo_component*>{&pipe, &sensor}));

    flumo_component controller(3, "CTRL", "PIDCTRL", "PID", "P3", control, "PID controller",
                               "PID controller");
    // The flag is cleared first, so that the check after the exception can tell whether the
    // refused connect touched it.
    hub.reset_modified();
    EXPECT_EQ(thrown_text<std::invalid_argument>([&] { hub.connect(controller); }),
              "Can only connect physical components");
    EXPECT_FALSE(hub.is_modified());
    EXPECT_EQ(hub.get_connected_components().size(), 2u);
}

TEST_F(node_test, disconnect_forgets_by_name_and_a_missing_component_changes_nothing) {
    flumo_node hub(20, "NODE", "HNODE", "Node", "N20", "Hydraulic node");
    flumo_component first(7, "PIPE", "PIPE1", "Pipe", "P7", physical, "PIPE", "Pipe");
    flumo_component second(8, "PIPE", "PIPE1", "Pipe", "P8", physical, "PIPE", "Pipe");
    hub.connect(first);
    hub.connect(second);
    hub.reset_modified();
    flumo_component stranger(9, "PIPE", "PIPE1", "Pipe", "P9", physical, "PIPE", "Pipe");
    // "Pipe P9" matches neither "Pipe P7" nor "Pipe P8", so the list and the flag stay as they
    // were.
    hub.disconnect(stranger);
    EXPECT_FALSE(hub.is_modified());
    EXPECT_EQ(hub.get_connected_components().size(), 2u);

    // Another object with the same complete name spec is the same component.
    flumo_component namesake(99, "PIPE", "PIPE1", "Pipe", "P7", physical, "PIPE", "Pipe");
    // The keys differ, 99 against 7, but both specs read "Pipe P7", so the node forgets first
    // although that object is not the one passed.
    hub.disconnect(namesake);
    EXPECT_TRUE(hub.is_modified());
    EXPECT_EQ(hub.get_connected_components(), (std::vector<flumo_component*>{&second}));

    hub.disconnect();
    EXPECT_TRUE(hub.get_connected_components().empty());
    hub.reset_modified();
    // Without an argument the node forgets everything and raises the flag even when its list was
    // already empty, unlike the disconnect of an unlisted component above.
    hub.disconnect();
    EXPECT_TRUE(hub.is_modified());
}

// Components leaving and joining a node with several, and with more than a
// few, which the node keeps another way: the others keep their order, a
// listed component is the one forgotten even when an earlier listed one has
// the same complete name spec, and a copy of the node lists the same.
TEST_F(node_test, the_listed_order_survives_components_leaving_and_joining) {
    struct order_case {
        const char* what;
        std::size_t listed;             // pipes[0..listed) are listed first
        std::vector<std::string> edits; // "-i" forgets pipes[i], "+i" lists it
        // Indices into pipes, in the order in which the node must list them.
        std::vector<int> expected;
    };
    // Take the twelve pipes with -3, +3, -10: pipe 3 leaves, comes back behind 11, and then 10
    // drops out, which gives 0, 1, 2, 4 to 9, 11, 3. With -5 given twice, the first removes pipe 5
    // itself. The second finds pipe 5 no longer listed and removes pipe 1, which has the same
    // name, so both are gone.
    const order_case cases[] = {
        {"the middle one leaves", 5, {"-2"}, {0, 1, 3, 4}},
        {"the first and the last leave", 5, {"-0", "-4"}, {1, 2, 3}},
        {"one that left and joined again stands last", 5, {"-1", "+1"}, {0, 2, 3, 4, 1}},
        {"listing a listed one again changes nothing", 5, {"+3"}, {0, 1, 2, 3, 4}},
        {"of two namesakes the later one asked for leaves", 6, {"-5"}, {0, 1, 2, 3, 4}},
        {"of two namesakes the earlier one asked for leaves", 6, {"-1"}, {0, 2, 3, 4, 5}},
        {"a node of many keeps the order as one leaves and joins again",
         12,
         {"-3", "+3", "-10"},
         {0, 1, 2, 4, 5, 6, 7, 8, 9, 11, 3}},
        {"a node of many forgets an unlisted one's namesake",
         12,
         {"-5", "-5"},
         {0, 2, 3, 4, 6, 7, 8, 9, 10, 11}},
        {"a node that had many and has a few again",
         10,
         {"-0", "-1", "-2", "-3", "-4", "+0", "+4"},
         {5, 6, 7, 8, 9, 0, 4}},
        {"the ninth joins a node of eight last", 8, {"+8", "-0"}, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const order_case& test : cases) {
        SCOPED_TRACE(test.what);
        flumo_node hub(20, "NODE", "HNODE", "Node", "N20", "Hydraulic node");
        std::vector<std::unique_ptr<flumo_component>> pipes;
        // Pipe 5 has the name of pipe 1.
        for (int i = 0; i < 12; ++i) {
            // Pipes 1 and 5 then share the spec "Pipe P1" and differ in key, 11 and 15, and in
            // address.
            const std::string name = i == 5 ? "P1" : "P" + std::to_string(i);
            pipes.push_back(std::make_unique<flumo_component>(10 + i, "PIPE", "PIPE1", "Pipe", name,
                                                              physical, "PIPE", "Pipe"));
        }
        // With six or more listed, pipes 1 and 5 both get an entry. Connect therefore looks at the
        // object to decide what is already listed, while disconnect falls back on the name.
        for (std::size_t i = 0; i < test.listed; ++i) {
            hub.connect(*pipes[i]);
        }
        for (const std::string& edit : test.edits) {
            // The sign is cut off before the conversion, so "-10" gives index 10. An index must
            // stay below the 12 pipes made above.
            flumo_component& pipe = *pipes[static_cast<std::size_t>(std::stoi(edit.substr(1)))];
            edit[0] == '-' ? hub.disconnect(pipe) : hub.connect(pipe);
        }
        std::vector<flumo_component*> expected;
        for (int i : test.expected) {
            expected.push_back(pipes[static_cast<std::size_t>(i)].get());
        }
        EXPECT_EQ(hub.get_connected_components(), expected);
        // The copy must hold the very same pointers: copying a node shares the listed components
        // and does not duplicate them.
        const flumo_node copy = hub;
        EXPECT_EQ(copy.get_connected_components(), expected);
    }
}

namespace {

// A valve (controllable, control input type "signal", two hydraulic points),
// a tee (not controllable), a controller and a sensor; the channel types are
// set as the model sets them.
class sig_line_test : public sample_definitions_test {
  protected:
    void SetUp() override {
        // The third input channel has another type than the first two, so a "flow" line fits
        // channel 3 and is refused at channel 1, and point 4 lies just beyond the last channel.
        controller.set_input_channel_type({"signal", "signal", "flow"});
        controller.set_output_channel_type({"signal"});
        sensor.set_input_channel_type({"sensor"});
        sensor.set_output_channel_type({"signal"});
    }

  public: // the attach cases name the components by member pointer
    // GoogleTest makes a new fixture object for each test, so a test may change these members, as
    // the one that sets the valve to "both" does, without affecting the others.
    flumo_component valve{12, "VALVE", "VLV1", "Valve", "V12", physical, "VALVE", "Control valve"};
    flumo_component tee{8, "JUNCT", "TEE1", "Tee", "T8", physical, "JUNCT", "Tee piece"};
    flumo_component controller{3,    "CTRL",  "PIDCTRL",        "PID",
                               "P3", control, "PID controller", "PID controller"};
    flumo_component sensor{4, "SENSOR", "SENSOR", "Sensor", "S4", control, "Sensor", "Sensor"};
};

// One attempt to attach one end of a line to one component. The flag input_side chooses between
// connect_input and connect_output.
struct attach_case {
    std::string label;
    std::string line_type;
    // A pointer to member, because the row only says which component is meant; the object is found
    // through this->* when the row runs.
    flumo_component sig_line_test::*component;
    int point;
    bool input_side;
    std::string refusal; // empty: accepted
};

} // namespace

TEST_F(sig_line_test, default_and_keyed_lines) {
    const flumo_sig_line blank;
    EXPECT_EQ(blank.get_key(), -999);
    EXPECT_EQ(blank.get_complete_name_spec(), "Signal empty");
    EXPECT_EQ(blank.get_input_component(), nullptr);
    EXPECT_EQ(blank.get_output_component(), nullptr);
    const flumo_sig_line keyed(12, "S12");
    // The key text is an "S" and the key filled up with zeros to seven digits, here 0000012.
    EXPECT_EQ(keyed.get_key_as_string(), "S0000012");
    EXPECT_EQ(keyed.get_complete_name_spec(), "Signal S12");
    EXPECT_EQ(keyed.get_class_name(), "Signal");
    EXPECT_EQ(keyed.get_class_sort_key(), "Signal");
    EXPECT_EQ(keyed.get_type_name(), "Signal line");
    EXPECT_EQ(keyed.get_item_type(), signal_line);
    // A new line has neither a type nor ends. Point 0 stands for not attached, since connection
    // points count from 1.
    EXPECT_EQ(keyed.get_signal_line_type(), "");
    EXPECT_EQ(keyed.get_input_connection_point(), 0);
    EXPECT_EQ(keyed.get_output_connection_point(), 0);
    EXPECT_TRUE(keyed.get_con_points().empty());
    EXPECT_EQ(keyed.flm_get_hash(), flumo_sig_line::class_tag);
}

// Each row works on a new line, whose type must be set before the attach because it is compared
// with that of the channel or control point.
TEST_F(sig_line_test, attach_checks_the_type_and_the_point_of_each_end) {
    const std::string control_point_only =
        "Can only connect signal line to control connect point of hydraulic component";
    // On a controller the point is a channel number, looked up in the types that SetUp gave. The
    // valve has hydraulic points 1 and 2, so its control point is 3, and point 2 is refused even
    // for a line of the matching type. A line that leaves the tee must be of type "sensor"; point
    // 4 then means the whole component, and 0 and 5 fall outside the range.
    const std::vector<attach_case> cases = {
        {"controller input channel of the line's type", "flow", &sig_line_test::controller, 3, true,
         ""},
        {"controller input channel of another type", "flow", &sig_line_test::controller, 1, true,
         "Cannot connect signal line of type flow to signal connection point"},
        {"controller input channel beyond its channels", "flow", &sig_line_test::controller, 4,
         true, "PID P3 has only 3 and not 4"},
        {"valve control connect point", "signal", &sig_line_test::valve, 3, true, ""},
        {"valve hydraulic point", "signal", &sig_line_test::valve, 2, true, control_point_only},
        {"valve, another line type", "flow", &sig_line_test::valve, 3, true,
         "Cannot connect signal line of type flow to signal connection point"},
        {"controller output channel", "signal", &sig_line_test::controller, 1, false, ""},
        {"controller output channel of another type", "flow", &sig_line_test::controller, 1, false,
         "Cannot connect signal line of type flow to signal connection point"},
        {"sensor line from a hydraulic point", "sensor", &sig_line_test::tee, 1, false, ""},
        {"sensor line from the whole component", "sensor", &sig_line_test::tee, 4, false, ""},
        {"other line from a hydraulic point", "flow", &sig_line_test::tee, 1, false,
         "Can only attach a sensor to a hydraulic component connect point: Tee T8 connection "
         "point: 1"},
        {"sensor line above the whole component", "sensor", &sig_line_test::tee, 5, false,
         "Can only attach a sensor to a hydraulic component connect point: Tee T8 connection "
         "point: 5"},
        {"sensor line from point 0", "sensor", &sig_line_test::tee, 0, false,
         "Can only attach a sensor to a hydraulic component connect point: Tee T8 connection "
         "point: 0"},
        {"sensor input channel", "sensor", &sig_line_test::sensor, 1, true, ""},
    };
    for (const attach_case& c : cases) {
        SCOPED_TRACE(c.label);
        flumo_sig_line line(30, "S30");
        line.set_signal_line_type(c.line_type);
        flumo_component& component = this->*c.component;
        const auto attach = [&] {
            c.input_side ? line.connect_input(component, c.point)
                         : line.connect_output(component, c.point);
        };
        // An accepted row calls attach directly, so an unexpected exception ends the test as a
        // failure instead of being compared with an empty text.
        if (c.refusal.empty()) {
            attach();
        } else {
            EXPECT_EQ(thrown_text<std::invalid_argument>(attach), c.refusal);
        }
        // A refused attach must leave the line as it was made, with a null component and point 0
        // at that end.
        const bool attached = c.refusal.empty();
        flumo_component* const expected_component = attached ? &component : nullptr;
        const int expected_point = attached ? c.point : 0;
        if (c.input_side) {
            EXPECT_EQ(line.get_input_component(), expected_component);
            EXPECT_EQ(line.get_input_connection_point(), expected_point);
        } else {
            EXPECT_EQ(line.get_output_component(), expected_component);
            EXPECT_EQ(line.get_output_connection_point(), expected_point);
        }
        // Attaching an end marks neither the line nor the component as modified, whether it was
        // accepted or not. This differs from connect on a node, which marks the node.
        EXPECT_FALSE(line.is_modified());
        EXPECT_FALSE(component.is_modified());
    }
}

// The value "both" lifts the comparison of types but not the check of the point. A "flow" line,
// refused at point 3 of the valve in the table above, is accepted here.
TEST_F(sig_line_test, a_both_control_input_accepts_every_line_type) {
    valve.set_ctrl_input_type("both");
    for (const std::string type : {"flow", "signal", "sensor"}) {
        flumo_sig_line line(30, "S30");
        line.set_signal_line_type(type);
        line.connect_input(valve, 3);
        EXPECT_EQ(line.get_input_component(), &valve) << type;
        // The line is already attached at point 3 when it asks for point 2, so an existing
        // attachment does not get around the check.
        EXPECT_EQ(thrown_text<std::invalid_argument>([&] { line.connect_input(valve, 2); }),
                  "Can only connect signal line to control connect point of hydraulic component");
    }
}
