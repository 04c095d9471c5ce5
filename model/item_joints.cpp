/*
 * Keeps the two records of a signal line joint in step: the lines a component stores per point and
 * side, and the source and destination that the line itself holds. The check functions refuse by
 * throwing and work on scratch lines or only read, so a caller runs them first; the functions that
 * link or move have no rollback of their own. The side is passed as a flag: true is the
 * component's input side, where a line ends, and false its output side, where a line starts.
 */
#include "model/item_joints.h"

#include <algorithm>
#include <stdexcept>

std::vector<flumo_sig_line*> lines_at(flumo_component& component, int point, bool input_side) {
    if (!component.is_sigline_connected(point, input_side)) {
        return {};
    }
    return component.get_connected_sigline(point, input_side);
}

bool stores_line(flumo_component& component, int point, bool input_side,
                 const flumo_sig_line& line) {
    return component.stores_sigline(point, input_side, line);
}

// Gives exactly two coordinates whatever the positions hold: (2, 4) and (6) give (4, 2), and a
// third coordinate is ignored.
std::vector<float> midpoint(const flumo_item& first, const flumo_item& second) {
    const std::vector<float> a = first.get_position();
    const std::vector<float> b = second.get_position();
    auto coordinate = [](const std::vector<float>& position, std::size_t i) {
        return i < position.size() ? position[i] : 0.0f;
    };
    return {(coordinate(a, 0) + coordinate(b, 0)) * 0.5f,
            (coordinate(a, 1) + coordinate(b, 1)) * 0.5f};
}

void check_node_joint(flumo_component& component, int point, flumo_node& node) {
    const std::string quantity = component.get_core_quants(point);
    // An empty quantity means that the component has no such point. Testing it before the
    // comparison reports a wrong point as such and not as a mismatch of types.
    if (quantity.empty()) {
        throw std::invalid_argument(component.get_complete_name_spec() +
                                    " does not have connection point " + std::to_string(point));
    }
    if (quantity != node.get_core_quants()) {
        throw std::invalid_argument("Connect points are not of the same type of " +
                                    component.get_complete_name_spec() + " and " +
                                    node.get_complete_name_spec());
    }
    const std::string node_spec = node.get_complete_name_spec();
    // Points count from 1, and the loop takes in the requested point too. Nodes are compared by
    // their full name, not by object.
    for (int i = 1; i <= component.get_number_of_connnect_points(); ++i) {
        if (component.is_node_connected(i) &&
            component.get_connected_node(i).get_complete_name_spec() == node_spec) {
            throw std::invalid_argument("Node " + node_spec +
                                        " is already connected to component " +
                                        component.get_complete_name_spec());
        }
    }
}

void check_line_ends(const std::string& line_type, flumo_component& source, int source_point,
                     flumo_component& destination, int destination_point) {
    flumo_sig_line probe;
    probe.set_signal_line_type(line_type);
    probe.connect_output(source, source_point);
    probe.connect_input(destination, destination_point);
}

// Both components already store the line when it takes its ends, so a refusal at that stage would
// leave them holding it; check_line_ends belongs before this call.
void link_line(flumo_sig_line& line, flumo_component& source, int source_point,
               flumo_component& destination, int destination_point) {
    source.connect(line, source_point, false);
    destination.connect(line, destination_point, true);
    line.connect_output(source, source_point);
    line.connect_input(destination, destination_point);
}

// disconnect is given the line but no point or side, so the stores_line test is what ties the
// removal to this end.
void unlink_line_end(flumo_component& component, int point, bool input_side, flumo_sig_line& line) {
    if (stores_line(component, point, input_side, line)) {
        // The component drops the line, looking at its input side first; a
        // line is never stored on both sides of one component, since no line
        // joins a component to itself.
        component.disconnect(line);
    }
}

void check_line_move(const flumo_sig_line& line, flumo_component& target, int point,
                     bool input_side) {
    flumo_sig_line probe = line;
    if (input_side) {
        probe.connect_input(target, point);
    } else {
        probe.connect_output(target, point);
    }
}

void move_line_end(flumo_sig_line& line, flumo_component& from, flumo_component& to, int point,
                   bool input_side) {
    // The old point is read from the line, so this must come before the line takes its new end.
    // With the new point, stores_line would look in the wrong place and the old component could
    // keep the line.
    unlink_line_end(
        from, input_side ? line.get_input_connection_point() : line.get_output_connection_point(),
        input_side, line);
    if (input_side) {
        line.connect_input(to, point);
    } else {
        line.connect_output(to, point);
        // The destination's stored link (a sensor's measured component)
        // may name the old source: it is written again at the next save.
        if (flumo_component* destination = line.get_input_component()) {
            destination->set_modified(true);
        }
    }
    // Stored only once the line has accepted the new end. The old component has let go by then, so
    // check_line_move has to find a refusal beforehand.
    to.connect(line, point, input_side);
}
