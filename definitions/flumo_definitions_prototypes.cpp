// The prototype component or node of each type key: built from the
// definition database on the first request and kept, unchanged and in place,
// for the rest of the process. A build that fails stores nothing.
#include "definitions/flumo_definitions.h"

#include "items/flumo_component.h"
#include "items/flumo_node.h"

#include <string>
#include <utility>
#include <vector>

namespace {

flumo_component build_component_prototype(flumo_definitions& definitions, const std::string& key) {
    const flumo_property_map templates = definitions.get_property_templates(key);
    const std::string mask = definitions.get_default_mask(key);
    const std::string convert_key = definitions.get_convert2key(key);
    if (definitions.is_physical_sort(key)) {
        // Common inputs, operational inputs, calculated specifications.
        const std::vector<int> counts = definitions.get_spec_counts(key);
        return flumo_component(key, definitions.get_phys_name_prefix(key), physical,
                               definitions.get_comp_type(key), counts[0], counts[1], counts[2],
                               definitions.get_h_node_count(key), definitions.is_controllable(key),
                               definitions.get_glob_core_quant(key), templates,
                               definitions.get_ctrl_input_type(key),
                               definitions.get_phys_type_name(key), mask, convert_key);
    }
    // Any other key is taken to be a control type; its own group refuses a
    // key of another kind.
    const std::string name_prefix = definitions.get_ctrl_name_prefix(key);
    const std::string type_name = definitions.get_ctrl_type_name(key);
    const int connect_points = key == "SENSOR" ? 1 : 0;
    return flumo_component(key, name_prefix, control, "", 0, 0, 0, connect_points, false, {},
                           templates, "", type_name, mask, convert_key);
}

} // namespace

flumo_component& flumo_definitions::get_component_prototype(std::string key) {
    const auto stored = component_prototypes.find(key);
    if (stored != component_prototypes.end()) {
        return stored->second;
    }
    flumo_component prototype = build_component_prototype(*this, key);
    prototype.store_properties_in_description_order();
    return component_prototypes.emplace(key, std::move(prototype)).first->second;
}

flumo_node& flumo_definitions::get_node_prototype(std::string key) {
    const auto stored = node_prototypes.find(key);
    if (stored != node_prototypes.end()) {
        return stored->second;
    }
    const std::string mask = get_default_mask(key);
    const std::string convert_key = get_convert2key(key);
    const std::string type_name = get_node_type_name(key);
    const std::string name_prefix = get_node_name_prefix(key);
    flumo_node prototype(key, node, name_prefix, type_name, mask, convert_key);
    prototype.store_properties_in_description_order();
    return node_prototypes.emplace(key, std::move(prototype)).first->second;
}
