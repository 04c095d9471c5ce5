/*
 * Fills a node from the definition database and maintains its connections to components. Both
 * constructors that take a sort key pass it to the base first, then use it to look up property
 * templates and the core quantity. Connections are handled by component address, and a change to
 * them marks the node modified.
 */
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

// Runs in the constructor bodies because the sort key is read back from the finished base part.
// Assigning the templates replaces the whole property map.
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
    if (connected_components.add(&component)) {
        set_modified(true);
    }
}

void flumo_node::disconnect(flumo_component& component) {
    // The address is tried first, so that of two listed components with equal specs the one passed
    // in goes.
    if (connected_components.remove(&component)) {
        set_modified(true);
        return;
    }
    const std::string spec = component.get_complete_name_spec();
    // This calls into listed components, so they must still be alive here.
    const flumo_component* listed = connected_components.first_that(
        [&spec](const flumo_component& other) { return other.get_complete_name_spec() == spec; });
    if (listed != nullptr) {
        connected_components.remove(listed);
        set_modified(true);
    }
}

// Marks the node modified even if nothing was connected.
void flumo_node::disconnect() {
    connected_components.clear();
    set_modified(true);
}

std::vector<flumo_component*> flumo_node::get_connected_components() const {
    return connected_components.in_order();
}

std::string flumo_node::get_core_quants() const {
    const std::vector<std::string>& quants = type_data().core_quants;
    // The placeholder constructor sets no quantities, and front() on an empty vector is undefined.
    return quants.empty() ? std::string() : quants.front();
}

std::uint64_t flumo_node::flm_get_hash() const {
    return hash;
}
