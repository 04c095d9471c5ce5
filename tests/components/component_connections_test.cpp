/*
 * Checks how components keep the nodes and signal lines connected to them. Nodes sit at numbered
 * connection points, one to a point, while lines are kept in lists by side and channel, with true
 * for the input side and false for the output side. Queries hand back the very objects that were
 * connected, which is why the tests compare addresses. Disconnecting also accepts another object
 * with the same key, so the tests use objects that share a key to tell the two ways of matching
 * apart.
 */
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components_fixture.h"
#include "items/flumo_component.h"
#include "items/flumo_node.h"
#include "items/flumo_sig_line.h"

namespace {

// A pipe, a controller and a sensor with two nodes and four signal lines,
// none of them connected yet.
class component_connections_test : public sample_definitions_test {
  protected:
    flumo_component pipe{7, "PIPE", "PIPE1", "Pipe", "P7", physical, "PIPE", "Pipe"};
    flumo_component controller{3,    "CTRL",  "PIDCTRL",        "PID",
                               "P3", control, "PID controller", "PID controller"};
    flumo_component sensor{4, "SENSOR", "SENSOR", "Sensor", "S4", control, "Sensor", "Sensor"};
    flumo_node first_node{20, "NODE", "HNODE", "Node", "N20", "Hydraulic node"};
    flumo_node second_node{21, "NODE", "HNODE", "Node", "N21", "Hydraulic node"};
    flumo_sig_line line_a{30, "S30"};
    flumo_sig_line line_b{31, "S31"};
    flumo_sig_line line_c{32, "S32"};
    flumo_sig_line line_d{33, "S33"};
};

} // namespace

TEST_F(component_connections_test, an_occupied_point_keeps_its_node_but_marks_the_component) {
    pipe.connect(first_node, 1);
    // Clears the mark of the first connection, so the one checked below comes from the attempt on
    // the occupied point.
    pipe.reset_modified();
    pipe.connect(second_node, 1);
    EXPECT_TRUE(pipe.is_modified());
    EXPECT_EQ(&pipe.get_connected_node(1), &first_node);
    pipe.connect(second_node, 2);
    EXPECT_EQ(&pipe.get_connected_node(2), &second_node);
    // The refused attempt left no trace of the second node at point 1, so the search finds it at
    // 2.
    EXPECT_EQ(pipe.get_connect_point(second_node), 2);
}

TEST_F(component_connections_test, connected_node_queries_refuse_points_without_a_node) {
    pipe.connect(first_node, 1);
    EXPECT_TRUE(pipe.is_node_connected(1));
    EXPECT_FALSE(pipe.is_node_connected(2));
    const std::string above =
        "Connect point number greater then number of connection points of component Pipe P7";
    const std::string free_point = "No node connected to that connection point";
    // The pipe has two points. Point 3 is above the count and has a text of its own; 0 and -1 get
    // the same text as the free point 2.
    const std::vector<std::pair<int, std::string>> cases = {
        {3, above}, {2, free_point}, {0, free_point}, {-1, free_point}};
    for (const auto& [point, text] : cases) {
        EXPECT_EQ(thrown_text<std::invalid_argument>([&] { pipe.get_connected_node(point); }), text)
            << "point " << point;
    }
}

TEST_F(component_connections_test, only_nodes_and_sensors_take_a_node) {
    EXPECT_EQ(thrown_text<std::invalid_argument>([&] { controller.connect(first_node, 1); }),
              "Invalid connection: PID P3 and Node N20");
    // A refused connection must not mark the component as modified.
    EXPECT_FALSE(controller.is_modified());
    // A node object of another kind is no node.
    flumo_node odd_node("HNODE", physical, "Odd", "Hydraulic node", "", "");
    // The expected text ends in a blank: where "Node N20" has its name, nothing follows "Odd".
    EXPECT_EQ(thrown_text<std::invalid_argument>([&] { pipe.connect(odd_node, 1); }),
              "Invalid connection: Pipe P7 and Odd ");
    EXPECT_FALSE(pipe.is_node_connected(1));

    // The sensor is a control component like the refused controller, yet it takes a node, at its
    // single point.
    sensor.connect(first_node, 1);
    EXPECT_EQ(&sensor.get_connected_node(1), &first_node);
    EXPECT_EQ(sensor.get_number_of_connnect_points(), 1);
}

TEST_F(component_connections_test, node_disconnect_matches_by_key) {
    pipe.connect(first_node, 1);
    pipe.connect(second_node, 2);
    // Another object with the key of the second node.
    flumo_node same_key{21, "NODE", "HNODE", "Node", "Other", "Hydraulic node"};
    // Without this the mark left by the two connections would hide whether the disconnect sets it.
    pipe.reset_modified();
    pipe.disconnect(same_key);
    EXPECT_TRUE(pipe.is_modified());
    EXPECT_FALSE(pipe.is_node_connected(2));
    EXPECT_TRUE(pipe.is_node_connected(1));
    // Key 21 went with the call above, so the node that was really connected is no longer found.
    EXPECT_EQ(thrown_text<std::invalid_argument>([&] { pipe.disconnect(second_node); }),
              "Node is not connected to this component");
    pipe.disconnect(1);
    EXPECT_FALSE(pipe.is_node_connected(1));
}

TEST_F(component_connections_test, lines_are_kept_by_side_and_channel_in_connection_order) {
    // On input channel 1 line_b is connected before line_a, although its key 31 is the higher one.
    // The expected list {b, a} therefore tells connection order from key order.
    controller.connect(line_b, 1, true);
    controller.connect(line_c, 2, true);
    controller.connect(line_a, 1, true);
    controller.connect(line_d, 1, false);

    EXPECT_EQ(controller.get_connected_sigline(1, true),
              (std::vector<flumo_sig_line*>{&line_b, &line_a}));
    EXPECT_EQ(controller.get_connected_sigline(2, true), (std::vector<flumo_sig_line*>{&line_c}));
    EXPECT_EQ(controller.get_connected_sigline(1, false), (std::vector<flumo_sig_line*>{&line_d}));
    EXPECT_TRUE(controller.is_sigline_connected(2, true));
    EXPECT_FALSE(controller.is_sigline_connected(2, false));
    // The input side has lines, but none at channel 3, and that throws; compare the pipe below,
    // whose side has no lines at all.
    EXPECT_EQ(
        thrown_text<std::invalid_argument>([&] { controller.get_connected_sigline(3, true); }),
        "No signal lines connected to this connection point");
    // A side without any line answers with an empty list.
    EXPECT_TRUE(pipe.get_connected_sigline(1, false).empty());

    // The input side is looked at before the output side.
    EXPECT_EQ(controller.get_connect_point(line_c), 2);
    EXPECT_EQ(controller.get_connect_point(line_d), 1);
    // A line that is not found gives a runtime_error here, while disconnecting an unknown line
    // gives an invalid_argument.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { pipe.get_connect_point(line_a); }),
              "Signal S30 not connected to component Pipe P7");
}

TEST_F(component_connections_test, line_disconnect_removes_one_line_or_a_whole_channel) {
    controller.connect(line_a, 1, true);
    controller.connect(line_b, 1, true);
    controller.connect(line_c, 2, true);
    controller.connect(line_d, 1, false);

    // Neither side nor channel is passed; the component finds the line itself and leaves line_b at
    // the same channel.
    controller.disconnect(line_a);
    EXPECT_EQ(controller.get_connected_sigline(1, true), (std::vector<flumo_sig_line*>{&line_b}));
    // A line object with the key of a connected one counts as that line.
    flumo_sig_line same_key{33, "Other"};
    // Key 33 belongs to line_d, the one line of the output side, so output channel 1 is empty
    // afterwards.
    controller.disconnect(same_key);
    EXPECT_FALSE(controller.is_sigline_connected(1, false));
    EXPECT_EQ(thrown_text<std::invalid_argument>([&] { controller.disconnect(line_d); }),
              "signal line Signal S33 is not connected to this component");

    // Clears input channel 2 as a whole; line_b at input channel 1 stays.
    controller.disconnect(2, true);
    EXPECT_FALSE(controller.is_sigline_connected(2, true));
    EXPECT_TRUE(controller.is_sigline_connected(1, true));
}

// Many lines at one output channel, one of them a second line object with
// the key of another: the line asked for is the one a component finds and
// drops, and the others keep their order.
TEST_F(component_connections_test, the_line_asked_for_is_found_and_dropped_among_many) {
    // One run of the test: the lines to disconnect, in this order, and the ones that must be left,
    // in the order they were connected.
    struct drop_case {
        const char* what;
        std::vector<int> dropped; // indexes into lines; 4 is a stranger of key 30
        std::vector<int> expected;
    };
    // An object that is stored itself goes first, before a match by key: dropping lines[2] leaves
    // lines[0], though both have key 30 and lines[0] was connected earlier. lines[4] is not
    // stored, so its key decides and lines[0], the first with key 30, is dropped.
    const drop_case cases[] = {
        {"the second of two lines of one key", {2}, {0, 1, 3}},
        {"the first of two lines of one key", {0}, {1, 2, 3}},
        {"a stranger drops the first line of its key", {4}, {1, 2, 3}},
        {"the last, then the first", {3, 0}, {1, 2}},
    };
    for (const drop_case& test : cases) {
        SCOPED_TRACE(test.what);
        flumo_component splitter{5,    "CTRL",  "SIGSPLIT",        "Split",
                                 "S5", control, "Signal splitter", "Signal splitter"};
        flumo_sig_line lines[] = {{30, "S30"}, {31, "S31"}, {30, "S30b"}, {32, "S32"}, {30, "X"}};
        // Stops at 4, so the fifth line stays unconnected and serves as the stranger.
        for (int i = 0; i < 4; ++i) {
            splitter.connect(lines[i], 1, false);
        }
        for (int i : test.dropped) {
            splitter.disconnect(lines[i]);
        }
        std::vector<flumo_sig_line*> expected;
        for (int i : test.expected) {
            expected.push_back(&lines[i]);
        }
        EXPECT_EQ(splitter.get_connected_sigline(1, false), expected);
        for (int i = 0; i < 5; ++i) {
            const bool kept =
                std::find(expected.begin(), expected.end(), &lines[i]) != expected.end();
            // stores_sigline goes by the object and not by its key: lines[4] must give false even
            // while lines[0] or lines[2] with the same key is stored.
            EXPECT_EQ(splitter.stores_sigline(1, false, lines[i]), kept) << i;
            EXPECT_FALSE(splitter.stores_sigline(1, true, lines[i])) << i;
            EXPECT_FALSE(splitter.stores_sigline(2, false, lines[i])) << i;
        }
        splitter.disconnect(1, false);
        EXPECT_FALSE(splitter.is_sigline_connected(1, false));
        // lines[1] was kept in each of the cases, so it shows that clearing the channel also
        // removes it from this lookup.
        EXPECT_FALSE(splitter.stores_sigline(1, false, lines[1]));
    }
}
