#include "items/flumo_node.h"

#include "definitions/flumo_definitions.h"
#include "items/flumo_component.h"

#include <algorithm>
#include <stdexcept>

flumo_node::flumo_node(int key, const std::string& class_name, const std::string& class_sort_key,
                       const std::string& name_prefix, const std::string& name,
                       const std::string& type_name)
    : flumo_item(key, class_name, class_sort_key, name_prefix, name, node, type_name) {
    take_type_definitions();
}

flumo_node::flumo_node(const std::string& class_sort_key, flumo_type kind,
                       const std::string& name_prefix, const std::string& type_name,
                       const std::string& default_mask, const std::string& convert2component)
    : flumo_item(class_sort_key, name_prefix, kind, default_mask, convert2component, type_name) {
    take_type_definitions();
}

flumo_node::flumo_node() : flumo_item(0, "empty", "empty", "empty", "empty", node, "empty") {}

flumo_node::~flumo_node() = default;

void flumo_node::take_type_definitions() {
    flumo_definitions* definitions = get_definitions();
    const std::string sort_key = get_class_sort_key();
    properties = definitions->get_property_templates(sort_key);
    set_core_quants({definitions->get_node_core_quant(sort_key)});
}

void flumo_node::connect(flumo_component& component) {
    if (component.get_item_type() != physical && component.get_class_sort_key() != "SENSOR") {
        throw std::invalid_argument("Can only connect physical components");
    }
    const auto [numbered, added] = connection_numbers.emplace(&component, next_connection_number);
    if (!added) {
        return;
    }
    connected_components.emplace_hint(connected_components.end(), numbered->second, &component);
    ++next_connection_number;
    set_modified(true);
}

void flumo_node::disconnect(flumo_component& component) {
    auto numbered = connection_numbers.find(&component);
    if (numbered == connection_numbers.end()) {
        const std::string spec = component.get_complete_name_spec();
        const auto listed = std::find_if(
            connected_components.begin(), connected_components.end(),
            [&spec](const auto& entry) { return entry.second->get_complete_name_spec() == spec; });
        if (listed == connected_components.end()) {
            return;
        }
        numbered = connection_numbers.find(listed->second);
    }
    connected_components.erase(numbered->second);
    connection_numbers.erase(numbered);
    set_modified(true);
}

void flumo_node::disconnect() {
    connected_components.clear();
    connection_numbers.clear();
    set_modified(true);
}

std::vector<flumo_component*> flumo_node::get_connected_components() const {
    std::vector<flumo_component*> listed;
    listed.reserve(connected_components.size());
    for (const auto& [number, component] : connected_components) {
        listed.push_back(component);
    }
    return listed;
}

std::string flumo_node::get_core_quants() const {
    const std::vector<std::string>& quants = type_data().core_quants;
    return quants.empty() ? std::string() : quants.front();
}

std::uint64_t flumo_node::flm_get_hash() const {
    return hash;
}
