// Changing the type of a component or a node: a new item of the new type
// takes over the old one's position, the values of its same-named
// properties, its joints and its name, and the old item is deleted. Every
// joint that moves is checked before any moves; a refusal takes the new item
// out again and leaves the old one as it was.
#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "definitions/flumo_definitions.h"
#include "model/flumo_model.h"
#include "model/item_joints.h"

namespace {

bool is_sensor(const flumo_component& component) {
    return component.get_class_sort_key() == "SENSOR";
}

// Copies values, not whole properties: a table through copy_table, a choice
// by its text when the new type offers it, a scalar with its specified flag.
// A value the source never had specified leaves the target as its type made
// it. The source's properties are found in its map, without get_property's
// species check: a species property beyond the case's species count is
// still copied, as it is on a network that was never saved.
void copy_property_values(const flumo_item& source, flumo_item& target) {
    for (flumo_property* property : target.get_all_properties()) {
        const std::string description = property->get_description();
        const auto found = source.find(description);
        if (found == source.end()) {
            continue;
        }
        const flumo_property& from = found->second;
        if (property->has_table()) {
            if (from.has_table()) {
                property->get_table().copy_table(from.get_table());
            }
            continue;
        }
        if (!from.get_spec_status()) {
            continue;
        }
        if (property->has_string()) {
            const std::string text = from.get_selected_item();
            const std::vector<std::string> offered = property->get_list();
            const auto found = std::find(offered.begin(), offered.end(), text);
            // A sensor's quantity that cannot be measured on its new item
            // keeps the choice its list made.
            if (found != offered.end() &&
                property->may_select(static_cast<float>(found - offered.begin() + 1))) {
                property->set_scalar(text);
            }
        } else if (property->has_scalar() && from.has_scalar()) {
            property->set_scalar(from.get_scalar_float());
        }
    }
}

// One line end that a retype moves to the new component.
struct line_move {
    flumo_sig_line* line;
    int point;
    bool input_side;
};

// Checks every listed move on copies of the lines before any is made.
void check_line_moves(const std::vector<line_move>& moves, flumo_component& target) {
    for (const line_move& move : moves) {
        check_line_move(*move.line, target, move.point, move.input_side);
    }
}

void make_line_moves(const std::vector<line_move>& moves, flumo_component& from,
                     flumo_component& to) {
    for (const line_move& move : moves) {
        move_line_end(*move.line, from, to, move.point, move.input_side);
    }
}

void add_line_moves(std::vector<line_move>& moves, flumo_component& component, int from_point,
                    bool input_side, int to_point) {
    for (flumo_sig_line* line : lines_at(component, from_point, input_side)) {
        moves.push_back({line, to_point, input_side});
    }
}

// What a retyped sensor measures: its node, or the physical point that feeds
// its sensor channel. The new sensor's quantity list is filled for it.
void fill_quantities_like(flumo_component& old_sensor, flumo_component& new_sensor) {
    if (old_sensor.is_node_connected(1)) {
        new_sensor.fill_sensor_list(old_sensor.get_connected_node(1));
        return;
    }
    for (int channel = 1; channel <= old_sensor.get_num_input_channels(); ++channel) {
        for (flumo_sig_line* line : lines_at(old_sensor, channel, true)) {
            flumo_component* measured = line->get_output_component();
            if (measured != nullptr && measured->get_item_type() == physical) {
                new_sensor.fill_sensor_list(*measured, line->get_output_connection_point());
                return;
            }
        }
    }
}

// A sensor that a retype hands to the new component, with the list and
// the choice it takes there.
struct sensor_refill {
    flumo_component* sensor;
    flumo_component::sensor_quantity_list quantities;
    int position;
};

// The quantity lists of the sensors that measure the new component after
// the moves, worked out before any move. A sensor that could measure
// nothing there refuses the retype, since no save would take it.
std::vector<sensor_refill> sensor_refills(const std::vector<line_move>& moves,
                                          const flumo_component& old, flumo_component& made,
                                          const std::string& type_name) {
    std::vector<sensor_refill> refills;
    for (const line_move& move : moves) {
        flumo_component* sensor = move.input_side ? nullptr : move.line->get_input_component();
        if (sensor == nullptr || !is_sensor(*sensor)) {
            continue;
        }
        sensor_refill refill{sensor, sensor->sensor_quantities_for(made, move.point), 0};
        refill.position = sensor->sensor_position_in(refill.quantities);
        if (refill.position < 0) {
            const bool whole = move.point > made.get_number_of_connnect_points();
            throw std::invalid_argument(
                "Cannot change the type of " + old.get_complete_name_spec() + " to " + type_name +
                ": " + sensor->get_complete_name_spec() + " would measure it" +
                (whole ? std::string(" as a whole") : " at point " + std::to_string(move.point)) +
                ", where it has no quantity that a sensor can measure");
        }
        refills.push_back(std::move(refill));
    }
    return refills;
}

} // namespace

void flumo_model::change_comp_type(std::string spec, std::string type_name) {
    flumo_component& old = get_component(spec);
    const std::string type_key = component_type_key(type_name);
    const std::string old_sort = old.get_class_sort_key();
    const bool same_kind =
        definitions->is_physical_sort(type_key)
            ? definitions->is_physical_sort(old_sort)
            : definitions->is_control_class(type_key) && definitions->is_control_class(old_sort);
    if (!same_kind) {
        throw std::invalid_argument(
            "Cannot convert control component to physical component or visa versa");
    }
    flumo_component& made = add_component(type_name, old.get_position());
    const bool control_kind = holds_control(made);

    std::vector<line_move> moves;
    std::vector<sensor_refill> refills;
    std::vector<std::pair<int, flumo_node*>> node_moves;
    bool moves_control_lines = false;
    try {
        if (control_kind) {
            const int inputs =
                std::min(old.get_num_input_channels(), made.get_num_input_channels());
            for (int channel = 1; channel <= inputs; ++channel) {
                add_line_moves(moves, old, channel, true, channel);
            }
            const int outputs =
                std::min(old.get_num_output_channels(), made.get_num_output_channels());
            for (int channel = 1; channel <= outputs; ++channel) {
                add_line_moves(moves, old, channel, false, channel);
            }
            if (is_sensor(made)) {
                fill_quantities_like(old, made);
            }
        } else {
            const int old_points = old.get_number_of_connnect_points();
            const int new_points = made.get_number_of_connnect_points();
            std::set<const flumo_node*> passed_on;
            for (int point = 1; point <= old_points; ++point) {
                if (old.is_node_connected(point) && point <= new_points) {
                    flumo_node& node = old.get_connected_node(point);
                    check_node_joint(made, point, node);
                    if (!passed_on.insert(&node).second) {
                        throw std::invalid_argument("Node " + node.get_complete_name_spec() +
                                                    " is already connected to component " +
                                                    made.get_complete_name_spec());
                    }
                    node_moves.emplace_back(point, &node);
                }
                add_line_moves(moves, old, point, false, point);
            }
            moves_control_lines =
                made.is_controlable() && made.get_ctrl_input_type() == old.get_ctrl_input_type();
            if (moves_control_lines) {
                add_line_moves(moves, old, old_points + 1, true, new_points + 1);
            }
            add_line_moves(moves, old, old_points + 1, false, new_points + 1);
        }
        check_line_moves(moves, made);
        if (!control_kind) {
            refills = sensor_refills(moves, old, made, type_name);
        }
        copy_property_values(old, made);
    } catch (...) {
        take_out_component(made);
        throw;
    }

    if (control_kind) {
        if (old.is_node_connected(1) && is_sensor(made)) {
            flumo_node& node = old.get_connected_node(1);
            release_node(old, node);
            connect_sensor(node, made);
        }
        make_line_moves(moves, old, made);
        const std::string name = old.get_name();
        delete_component(old);
        rename_control(made, name);
        return;
    }
    const int old_points = old.get_number_of_connnect_points();
    for (int point = 1; point <= old_points; ++point) {
        disconnect(old, point);
    }
    for (const auto& [point, node] : node_moves) {
        connect(made, point, *node);
    }
    if (!moves_control_lines) {
        disconnect(old, old_points + 1);
    }
    make_line_moves(moves, old, made);
    // A sensor now measuring the new component offers that component's
    // quantities, as it does when the case is opened again, and keeps a
    // quantity that a save can look up there.
    for (const sensor_refill& refill : refills) {
        refill.sensor->take_sensor_quantities(refill.quantities, refill.position);
    }
    const std::string name = old.get_name();
    delete_component(old);
    rename_physical(made, name);
}

void flumo_model::change_node_type(std::string spec, std::string type_name) {
    flumo_node& old = get_node(spec);
    flumo_node& made = add_node(type_name, old.get_position());
    // The sensors on the node measure the new one: their lists are made for
    // it, and a sensor that could measure nothing there refuses the retype.
    std::vector<sensor_refill> refills;
    try {
        for (flumo_component* component : old.get_connected_components()) {
            if (!is_sensor(*component)) {
                continue;
            }
            sensor_refill refill{component, component->sensor_quantities_for(made), 0};
            refill.position = component->sensor_position_in(refill.quantities);
            if (refill.position < 0) {
                throw std::invalid_argument("Cannot change the type of " +
                                            old.get_complete_name_spec() + " to " + type_name +
                                            ": " + component->get_complete_name_spec() +
                                            " would measure it, where it has no quantity that a "
                                            "sensor can measure");
            }
            refills.push_back(std::move(refill));
        }
        copy_property_values(old, made);
    } catch (...) {
        take_out_node(made);
        throw;
    }
    for (flumo_component* component : old.get_connected_components()) {
        std::vector<int> points;
        const int last_point = std::max(component->get_number_of_connnect_points(), 1);
        for (int point = 1; point <= last_point; ++point) {
            if (component->is_node_connected(point) &&
                &component->get_connected_node(point) == &old) {
                points.push_back(point);
            }
        }
        release_node(*component, old);
        for (int point : points) {
            component->connect(made, point);
        }
        made.connect(*component);
    }
    for (const sensor_refill& refill : refills) {
        refill.sensor->take_sensor_quantities(refill.quantities, refill.position);
    }
    const std::string name = old.get_name();
    delete_node(old);
    rename_node(made, name);
}
