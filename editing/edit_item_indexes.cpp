// Which items are the model's own, and the upkeep of its name and key
// indexes: the primitives that every add, rename, re-key and delete uses.
#include <algorithm>

#include "items/stored_name_form.h"
#include "model/flumo_model.h"

namespace {

template <typename Map, typename Item> bool map_holds(const Map& items, const Item& item) {
    const auto found = items.find(item.get_key_as_string());
    return found != items.end() && &found->second == &item;
}

} // namespace

bool flumo_model::holds_physical(const flumo_component& component) const {
    return map_holds(physical_components, component);
}

bool flumo_model::holds_control(const flumo_component& component) const {
    return map_holds(control_components, component);
}

bool flumo_model::holds_component(const flumo_component& component) const {
    return holds_physical(component) || holds_control(component);
}

bool flumo_model::holds_node(const flumo_node& node) const {
    return map_holds(nodes, node);
}

bool flumo_model::holds_sig_line(const flumo_sig_line& line) const {
    return map_holds(signal_lines, line);
}

void flumo_model::enter_sig_line_key(const std::string& key) {
    sig_line_keys.push_back(key);
}

void flumo_model::leave_sig_line_key(const std::string& key) {
    sig_line_keys.erase_first(key);
}

// A renamed item gives up the name entry of its old spec, if it held it, and
// takes that of its new one unless another item holds it.
void flumo_model::rename_physical(flumo_component& component, const std::string& name) {
    component.set_name(name);
    physical_components.drop_name_entry(component);
    physical_components.take_name_entry(component);
}

void flumo_model::rename_control(flumo_component& component, const std::string& name) {
    // The item map follows the name of its items itself.
    component.set_name(name);
}

void flumo_model::rename_node(flumo_node& node, const std::string& name) {
    node.set_name(name);
    nodes.drop_name_entry(node);
    nodes.take_name_entry(node);
}

void flumo_model::rename_sig_line(flumo_sig_line& line, const std::string& name) {
    line.set_name(name);
}

void flumo_model::take_out_component(flumo_component& component) {
    if (holds_physical(component)) {
        physical_components.drop_name_entry(component);
        if (component.get_type_name() == "Multi species supplier tank") {
            --number_of_species;
        }
        --num_phys_comps;
        let_go(physical_components.extract(component.get_key_as_string()));
    } else if (holds_control(component)) {
        --num_ctrl_comps;
        let_go(control_components.extract(component.get_key_as_string()));
    }
}

void flumo_model::take_out_node(flumo_node& node) {
    if (!holds_node(node)) {
        return;
    }
    nodes.drop_name_entry(node);
    --num_nodes;
    let_go(nodes.extract(node.get_key_as_string()));
}

void flumo_model::release_node(flumo_component& component, flumo_node& node) {
    // A sensor holds its node at point 1, a physical component at 1 to N.
    const int last_point = std::max(component.get_number_of_connnect_points(), 1);
    for (int point = 1; point <= last_point; ++point) {
        if (component.is_node_connected(point) && &component.get_connected_node(point) == &node) {
            component.disconnect(point);
        }
    }
    node.disconnect(component);
}
