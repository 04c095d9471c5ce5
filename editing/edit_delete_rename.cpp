// Taking items out of a case with every joint that refers to them, and
// renaming components. A deleted item leaves the maps and indexes and is let
// go of (kept or freed as the model's ownership rule says); the model refuses
// it from then on like a foreign item.
#include <stdexcept>

#include "items/flumo_refusal.h"
#include "model/flumo_model.h"
#include "model/item_joints.h"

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
    for (int point = 1; point <= points + 1; ++point) {
        for (flumo_sig_line* line : lines_at(component, point, false)) {
            delete_sig_line(*line);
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
