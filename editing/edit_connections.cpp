// The connection rules: physical components meet in nodes, control
// components pass signals over lines to each other and to a controllable
// component's control connect point, and sensors measure a point or a node.
// Every check runs before anything is stored, so a refused call leaves the
// model as it was.
#include <stdexcept>
#include <string>
#include <vector>

#include "definitions/flumo_definitions.h"
#include "model/flumo_model.h"
#include "model/item_joints.h"

namespace {

const std::string sensor_class = "SENSOR";
const std::string sensor_line_type = "sensor";

// Decides on the class sort key alone, so a control component of any other class is refused
// wherever a physical component or a node is to be measured.
bool is_sensor(const flumo_component& component) {
    return component.get_class_sort_key() == sensor_class;
}

// The true asks for the input side of the channel. One stored line is enough to refuse, so a
// sensor channel takes a single line, whereas the input channels of other control components may
// take several.
void check_sensor_channel_free(flumo_component& sensor, int channel) {
    if (sensor.is_sigline_connected(channel, true)) {
        throw std::runtime_error(sensor.get_complete_name_spec() +
                                 " is already connected to a component");
    }
}

// A sensor keeps its measured node at point 1, so that is the one point to look at. release_node
// and renew_sensor_list count on the same place.
void check_sensor_node_free(flumo_component& sensor) {
    if (sensor.is_node_connected(1)) {
        throw std::runtime_error(sensor.get_complete_name_spec() +
                                 " is already connected to a component");
    }
}

// The position the sensor's quantity takes when it comes to measure
// `measured` (`where` tells how); a sensor that could measure nothing there
// is refused, since no save would take it.
int measurable_position(const flumo_component& sensor,
                        const flumo_component::sensor_quantity_list& quantities,
                        const std::string& measured, const std::string& where) {
    // A negative position means that the sensor can use none of the offered quantities. Nothing
    // has been changed by then, so the callers can still refuse the joint.
    const int position = sensor.sensor_position_in(quantities);
    if (position < 0) {
        throw std::invalid_argument(sensor.get_complete_name_spec() + " cannot measure " +
                                    measured + where +
                                    ": it has no quantity that a sensor can measure");
    }
    return position;
}

// Whether the component holds the node at any of its points.
bool holds_node_anywhere(flumo_component& component, flumo_node& node) {
    // Points count from 1 up to and including the number of connect points. The node is compared
    // by address, and is asked for only where the point is known to hold one.
    for (int point = 1; point <= component.get_number_of_connnect_points(); ++point) {
        if (component.is_node_connected(point) && &component.get_connected_node(point) == &node) {
            return true;
        }
    }
    return false;
}

// The first line that c1 stores at output channel p1 going to input channel
// p2 of c2. The few lines c2 stores at p2 are looked at first, so that a
// channel feeding many components is not searched whole; only when more
// than one of them comes from c1 at p1 does c1's order decide.
flumo_sig_line* existing_line(flumo_component& c1, int p1, flumo_component& c2, int p2) {
    // Tests the destination end only. The first loop therefore also asks c1 whether it stores the
    // line at p1, while the second loop already walks c1's own lines.
    auto goes_to_c2 = [&](const flumo_sig_line* line) {
        return line->get_input_component() == &c2 && line->get_input_connection_point() == p2;
    };
    std::vector<flumo_sig_line*> candidates;
    for (flumo_sig_line* line : lines_at(c2, p2, true)) {
        if (goes_to_c2(line) && c1.stores_sigline(p1, false, *line)) {
            candidates.push_back(line);
        }
    }
    // With no candidate or just one, the order in which c1 stores its lines cannot change the
    // answer, so its channel is not walked.
    if (candidates.size() <= 1) {
        return candidates.empty() ? nullptr : candidates.front();
    }
    for (flumo_sig_line* line : lines_at(c1, p1, false)) {
        if (goes_to_c2(line)) {
            return line;
        }
    }
    return nullptr;
}

// Plugs the node into a point of a component that holds no node there.
void plug_node(flumo_component& component, int point, flumo_node& node) {
    // The joint is stored on both sides: the component knows the node by point, the node knows the
    // component without one. That is why disconnecting must look at the other points before the
    // node forgets the component.
    component.connect(node, point);
    node.connect(component);
}

} // namespace

flumo_sig_line& flumo_model::add_linked_line(const std::string& line_type, flumo_component& source,
                                             int source_point, flumo_component& destination,
                                             int destination_point) {
    // The ends are checked before add_sigline, since a refusal after it would leave a line in the
    // model that joins nothing.
    check_line_ends(line_type, source, source_point, destination, destination_point);
    flumo_sig_line& line = add_sigline(line_type, midpoint(source, destination));
    link_line(line, source, source_point, destination, destination_point);
    return line;
}

flumo_item& flumo_model::connect(flumo_component& c1, int p1, flumo_component& c2, int p2) {
    if (!holds_component(c1)) {
        throw c1.get_complete_name_spec() + " does not exist in Flumo model";
    }
    if (!holds_component(c2)) {
        throw c2.get_complete_name_spec() + " does not exist in Flumo model";
    }
    if (c1.get_key_as_string() == c2.get_key_as_string()) {
        throw std::invalid_argument("Cannot attach component to itself");
    }
    // The order of the arguments matters from here on: c1 is the source of the line and c2 its
    // destination. Two physical components are the exception, as they meet in a node and either
    // may come first.
    const bool physical1 = holds_physical(c1);
    const bool physical2 = holds_physical(c2);
    if (physical1 && physical2) {
        return connect_phys_comps(c1, p1, c2, p2);
    }
    if (!physical1 && !physical2) {
        return connect_ctrl_comps(c1, p1, c2, p2);
    }
    if (!physical1) {
        return connect_ctrl2phys_comps(c1, p1, c2, p2);
    }
    // Here c1 is physical and c2 is a control component, and measuring is the one joint that runs
    // in this direction.
    if (!is_sensor(c2)) {
        throw std::invalid_argument("Invalid components given, cannot connect");
    }
    // The sensor's quantity list is filled only once the joint is known to
    // be accepted.
    check_sensor_channel_free(c2, p2);
    // connect_sensor runs this check and the one on the channel again, but by then the sensor has
    // taken its new quantities. Running both here first makes a refusal come before that change.
    check_line_ends(sensor_line_type, c1, p1, c2, p2);
    const flumo_component::sensor_quantity_list quantities = c2.sensor_quantities_for(c1, p1);
    // A point number above the last connect point means the component as a whole: with 2 connect
    // points, p1 = 2 measures point 2 and p1 = 3 the whole component.
    const int position = measurable_position(c2, quantities, c1.get_complete_name_spec(),
                                             p1 > c1.get_number_of_connnect_points()
                                                 ? " as a whole"
                                                 : " at point " + std::to_string(p1));
    c2.take_sensor_quantities(quantities, position);
    return connect_sensor(c1, p1, c2, p2);
}

flumo_node& flumo_model::connect_phys_comps(flumo_component& c1, int p1, flumo_component& c2,
                                            int p2) {
    // The core quantity serves twice: an empty text tells that the point does not exist, and equal
    // texts tell that the two points may share a node.
    const std::string q1 = c1.get_core_quants(p1);
    const std::string q2 = c2.get_core_quants(p2);
    if (q1.empty()) {
        throw std::invalid_argument(c1.get_complete_name_spec() +
                                    " does not have connection point " + std::to_string(p1));
    }
    if (q2.empty()) {
        throw std::invalid_argument(c2.get_complete_name_spec() +
                                    " does not have connection point " + std::to_string(p2));
    }
    if (q1 != q2) {
        throw std::invalid_argument("Connect points are not of the same type of " +
                                    c1.get_complete_name_spec() + " and " +
                                    c2.get_complete_name_spec());
    }
    const bool has1 = c1.is_node_connected(p1);
    const bool has2 = c2.is_node_connected(p2);
    if (!has1 && !has2) {
        std::string node_type;
        // The first type in the list with the wanted core quantity is taken, so the order of
        // node_type_names decides when several types have it.
        for (const std::string& type_name : node_type_names) {
            if (node_type_core_quant(type_name) == q1) {
                node_type = type_name;
                break;
            }
        }
        if (node_type.empty()) {
            throw std::invalid_argument("No node type has the core quantity " + q1);
        }
        flumo_node& node = add_node(node_type, midpoint(c1, c2));
        c1.connect(node, p1);
        c2.connect(node, p2);
        node.connect(c1);
        node.connect(c2);
        return node;
    }
    // Two points that already share a node are left as they are and the node is returned, so
    // repeating the call does no harm. Two different nodes are never merged.
    if (has1 && has2) {
        flumo_node& node1 = c1.get_connected_node(p1);
        if (node1.get_key() != c2.get_connected_node(p2).get_key()) {
            throw std::invalid_argument(
                "Both components are already connected to different nodes.");
        }
        return node1;
    }
    // Exactly one side has a node at this stage. If c1 holds it, c2 joins at p2; otherwise c1
    // joins at p1. No new node is made.
    flumo_component& joining = has1 ? c2 : c1;
    const int joining_point = has1 ? p2 : p1;
    flumo_node& node = has1 ? c1.get_connected_node(p1) : c2.get_connected_node(p2);
    // One node at two points of one component would join the points to each
    // other.
    if (holds_node_anywhere(joining, node)) {
        throw std::invalid_argument("Node " + node.get_complete_name_spec() +
                                    " is already connected to component " +
                                    joining.get_complete_name_spec());
    }
    plug_node(joining, joining_point, node);
    joining.set_modified(true);
    return node;
}

void flumo_model::connect(flumo_component& component, int point, flumo_node& node) {
    // A sensor is the one control component that may hold a node. The point argument plays no part
    // for it, as connect_sensor uses point 1.
    if (!holds_physical(component)) {
        if (!holds_control(component) || !is_sensor(component)) {
            throw std::invalid_argument("Component " + component.get_complete_name_spec() +
                                        " is not a physical component in this flumo model");
        }
        if (!holds_node(node)) {
            throw std::invalid_argument("Node " + node.get_complete_name_spec() +
                                        " is not found in this flumo model");
        }
        check_sensor_node_free(component);
        const flumo_component::sensor_quantity_list quantities =
            component.sensor_quantities_for(node);
        const int position =
            measurable_position(component, quantities, node.get_complete_name_spec(), "");
        // Taken only after the node and the sensor's free point have been checked, so a refused
        // sensor keeps the list it had.
        component.take_sensor_quantities(quantities, position);
        connect_sensor(node, component);
        return;
    }
    if (!holds_node(node)) {
        throw std::invalid_argument("Node " + node.get_complete_name_spec() +
                                    " is not found in this flumo model");
    }
    // Must come before the old node is unplugged, or a refused joint would leave the point empty.
    check_node_joint(component, point, node);
    if (component.is_node_connected(point)) {
        flumo_node& previous = component.get_connected_node(point);
        component.disconnect(point);
        // The old node may still be held at another point. If it sat at points 1 and 2 and point 1
        // is being changed, it must go on listing the component because of point 2.
        if (!holds_node_anywhere(component, previous)) {
            previous.disconnect(component);
        }
    }
    plug_node(component, point, node);
}

flumo_sig_line& flumo_model::connect_ctrl_comps(flumo_component& c1, int p1, flumo_component& c2,
                                                int p2) {
    const std::string line_type = c1.get_output_channel_type(p1);
    if (line_type != c2.get_input_channel_type(p2)) {
        throw std::runtime_error("It is not possible to connect to different type of components");
    }
    // Looked up before the limit is tested, so asking again for a joint that exists succeeds even
    // on a full channel. No line is added then, which copy_all_from_model notices by the unchanged
    // number of lines.
    if (flumo_sig_line* existing = existing_line(c1, p1, c2, p2)) {
        return *existing;
    }
    const std::size_t stored = lines_at(c2, p2, true).size();
    // The first line is accepted whatever the limit says. With a limit of 2, a second line passes
    // and a third is refused; with a limit of 0, one line passes and the next is refused. Raising
    // a negative limit to 0 keeps the cast from turning it into a huge number.
    if (stored > 0 &&
        stored >= static_cast<std::size_t>(std::max(c2.get_max_input_channels(p2), 0))) {
        throw std::runtime_error("No more input signal lines can be connected to component " +
                                 c2.get_complete_name_spec() + "connect point " +
                                 std::to_string(p2));
    }
    return add_linked_line(line_type, c1, p1, c2, p2);
}

flumo_sig_line& flumo_model::connect_ctrl2phys_comps(flumo_component& c1, int p1,
                                                     flumo_component& c2, int p2) {
    const std::string line_type = c1.get_output_channel_type(p1);
    const std::string input_type = c2.get_ctrl_input_type();
    // A component whose control input type is "both" takes a line of whatever type the source
    // channel gives out.
    if (input_type != line_type && input_type != "both") {
        throw std::invalid_argument("Control connectionpoints are not the same type");
    }
    // The control connect point is numbered one past the last connect point: a component with 3
    // connect points takes control lines at point 4 and nowhere else.
    if (p2 != c2.get_number_of_connnect_points() + 1) {
        throw std::invalid_argument(
            "Control component can only be attached to control connect point of component");
    }
    if (!c2.is_controlable()) {
        throw std::invalid_argument(c2.get_complete_name_spec() + " is not controlable");
    }
    return add_linked_line(line_type, c1, p1, c2, p2);
}

flumo_item& flumo_model::connect_sensor(flumo_component& component, int point,
                                        flumo_component& sensor, int sensor_point) {
    check_sensor_channel_free(sensor, sensor_point);
    // The line runs from the measured component to the sensor. Sensor lines are therefore found on
    // the output side of a physical component, where delete_component looks for them.
    return add_linked_line(sensor_line_type, component, point, sensor, sensor_point);
}

void flumo_model::connect_sensor(flumo_node& node, flumo_component& sensor) {
    check_sensor_node_free(sensor);
    node.connect(sensor);
    sensor.connect(node, 1);
}

void flumo_model::disconnect(flumo_component& component, int point) {
    if (!holds_physical(component)) {
        throw std::invalid_argument("Component " + component.get_complete_name_spec() +
                                    " is not found in this flumo model");
    }
    // Above the last connect point there are control lines instead of a node. Only lines coming in
    // are deleted; sensor lines leaving from the same point number stay, and delete_component
    // removes those itself.
    if (point > component.get_number_of_connnect_points()) {
        for (flumo_sig_line* line : lines_at(component, point, true)) {
            delete_sig_line(*line);
        }
        return;
    }
    // A point without a node is no error, which lets delete_component call this for every point in
    // turn.
    if (!component.is_node_connected(point)) {
        return;
    }
    flumo_node& node = component.get_connected_node(point);
    // The point is cleared first so that the search below does not count it. The node then forgets
    // the component only if no other point holds it.
    component.disconnect(point);
    if (!holds_node_anywhere(component, node)) {
        node.disconnect(component);
    }
}

// Serves control components only, with input_side choosing which side the channel number refers
// to. A node held by a sensor is not touched here; delete_component releases it separately.
void flumo_model::disconnect(flumo_component& component, int channel, bool input_side) {
    if (!holds_control(component)) {
        throw std::invalid_argument("Component " + component.get_complete_name_spec() +
                                    " is not found a ctrl component in this flumo model");
    }
    // lines_at gives a copy, so deleting does not disturb the loop.
    for (flumo_sig_line* line : lines_at(component, channel, input_side)) {
        // Deleting the line also unlinks it from the component at its other end, so that component
        // needs no call of its own.
        delete_sig_line(*line);
    }
}
