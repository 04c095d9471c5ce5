// Taking items out of a case with every joint that refers to them, and
// renaming components. A deleted item leaves the maps and indexes and is let
// go of (kept or freed as the model's ownership rule says); the model refuses
// it from then on like a foreign item.
#include <set>
#include <stdexcept>
#include <string>

#include "definitions/flumo_definitions.h"
#include "items/flumo_refusal.h"
#include "model/flumo_model.h"
#include "model/item_joints.h"

namespace {

const std::string sensor_class = "SENSOR";
const std::string quantity = "Quantity";

// A sensor's "Quantity" list as a case opened again makes it: from the node
// at its point 1, else from the source of the first line at its input
// channel 1, else the list its type starts with.
void renew_sensor_list(flumo_component& sensor, flumo_definitions& definitions) {
    if (sensor.is_node_connected(1)) {
        sensor.fill_sensor_list(sensor.get_connected_node(1));
        return;
    }
    if (sensor.is_sigline_connected(1, true)) {
        const flumo_sig_line& line = *sensor.get_connected_sigline(1, true).front();
        if (const flumo_component* source = line.get_output_component()) {
            sensor.fill_sensor_list(*source, line.get_output_connection_point());
        }
        return;
    }
    const flumo_component& prototype =
        definitions.get_component_prototype(sensor.get_class_sort_key());
    const auto first = prototype.find(quantity);
    if (first != prototype.end() && sensor.contains_property(quantity)) {
        sensor.get_property(quantity).set_list(first->second.get_list());
    }
}

} // namespace

void flumo_model::delete_sig_line(flumo_sig_line& line) {
    if (!holds_sig_line(line)) {
        throw line.get_complete_name_spec() + " does not exist in Flumo model";
    }
    // An end that no longer stores the line is passed over: the delete
    // always completes.
    if (flumo_component* destination = line.get_input_component()) {
        unlink_line_end(*destination, line.get_input_connection_point(), true, line);
    }
    if (flumo_component* source = line.get_output_component()) {
        unlink_line_end(*source, line.get_output_connection_point(), false, line);
    }
    const std::string key = line.get_key_as_string();
    deleted_sig_lines.push_back(line.get_key());
    leave_sig_line_key(key);
    let_go(signal_lines.extract(key));
}

void flumo_model::delete_node(flumo_node& node) {
    if (!holds_node(node)) {
        throw node.get_complete_name_spec() + " does not exist in Flumo model";
    }
    for (flumo_component* component : node.get_connected_components()) {
        release_node(*component, node);
    }
    deleted_nodes.push_back(node.get_key());
    take_out_node(node);
}

void flumo_model::delete_component(flumo_component& component) {
    if (!holds_component(component)) {
        throw component.get_complete_name_spec() + " does not exist in Flumo model";
    }
    if (holds_control(component)) {
        for (int channel = 1; channel <= component.get_num_input_channels(); ++channel) {
            disconnect(component, channel, true);
        }
        for (int channel = 1; channel <= component.get_num_output_channels(); ++channel) {
            disconnect(component, channel, false);
        }
        if (component.is_node_connected(1)) {
            release_node(component, component.get_connected_node(1));
        }
        deleted_ctrl_comps.push_back(component.get_key());
        take_out_component(component);
        return;
    }
    const int points = component.get_number_of_connnect_points();
    for (int point = 1; point <= points; ++point) {
        disconnect(component, point);
    }
    // Control lines at the control connect point, then the sensor lines that
    // measure a point or the component as a whole.
    for (flumo_sig_line* line : lines_at(component, points + 1, true)) {
        delete_sig_line(*line);
    }
    // The sensors that measured the component, by key text: each measures
    // what the case opened again says once its line is gone.
    std::set<std::string> sensors;
    for (int point = 1; point <= points + 1; ++point) {
        for (flumo_sig_line* line : lines_at(component, point, false)) {
            flumo_component* destination = line->get_input_component();
            if (destination != nullptr && line->get_input_connection_point() == 1 &&
                destination->get_class_sort_key() == sensor_class) {
                sensors.insert(destination->get_key_as_string());
            }
            delete_sig_line(*line);
        }
    }
    for (const std::string& key : sensors) {
        if (auto found = control_components.find(key); found != control_components.end()) {
            renew_sensor_list(found->second, *definitions);
        }
    }
    deleted_phys_comps.push_back(component.get_key());
    take_out_component(component);
}

void flumo_model::change_component_name(flumo_component& component, std::string name) {
    if (!holds_component(component)) {
        throw flumo_refusal<std::invalid_argument>(component.get_complete_name_spec() +
                                                   " does not exist in model");
    }
    if (check_name(component.get_name_prefix() + " " + name, component.get_key_as_string())) {
        throw flumo_refusal<std::invalid_argument>("Component with name " + name +
                                                   " already exists in model");
    }
    if (holds_physical(component)) {
        rename_physical(component, name);
    } else {
        rename_control(component, name);
    }
}
