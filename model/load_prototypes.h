// The items that the first pass of a first load copies its items from: the
// definition database's prototype of a type with the case's unit factors set
// once, and for a physical component also its cell's element count. Every
// copy then starts with both in place, where setting them would walk each
// of its properties; and the copies of one prepared item share its parts
// blocks, as those made item by item did through the remembered settings.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "definitions/flumo_definitions.h"
#include "items/flumo_component.h"
#include "items/flumo_node.h"
#include "model/unit_factor_cache.h"

class load_prototypes {
  public:
    load_prototypes(flumo_definitions& definitions, const flumo_unit_tables& tables,
                    const flumo_units_in_use& units)
        : definitions(definitions), factors(tables, units) {}

    // The prototype of a physical component type with `element_count`
    // elements set as set_num_elements sets them.
    const flumo_component& component(const std::string& sort_key, int element_count) {
        const auto key = std::make_pair(sort_key, element_count);
        if (auto found = components.find(key); found != components.end()) {
            return found->second;
        }
        // Pipes of many lengths take many counts: a type keeps the variants
        // made last, so that the memory of the pass stays bounded.
        if (components.size() >= max_variants) {
            components.clear();
        }
        flumo_component prepared(definitions.get_component_prototype(sort_key));
        prepared.set_num_elements(element_count, *settings);
        set_factors(prepared);
        return components.emplace(key, std::move(prepared)).first->second;
    }

    const flumo_node& node(const std::string& class_name) {
        if (auto found = nodes.find(class_name); found != nodes.end()) {
            return found->second;
        }
        flumo_node prepared(definitions.get_node_prototype(class_name));
        set_factors(prepared);
        return nodes.emplace(class_name, std::move(prepared)).first->second;
    }

  private:
    static constexpr std::size_t max_variants = 64;

    void set_factors(flumo_item& item) {
        std::size_t position = 0;
        for (auto& [description, property] : item) {
            factors.apply(property, position++);
        }
    }

    flumo_definitions& definitions;
    unit_factor_cache factors;
    // The parts that the element counts made, kept for the pass.
    std::unique_ptr<property_parts_setting::remembered_settings> settings =
        std::make_unique<property_parts_setting::remembered_settings>();
    std::map<std::pair<std::string, int>, flumo_component> components;
    std::map<std::string, flumo_node> nodes;
};
