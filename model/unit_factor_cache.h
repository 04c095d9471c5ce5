// The unit factors of the properties of many items, set one property at a
// time. A factor depends on the unit dimension alone, and the properties
// copied from one template share the text of theirs: each text is looked up
// once. The items of one type hold their properties in the same order, so the
// dimension met last at a property's position is tried first.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "items/flumo_property.h"
#include "items/property_parts_setting.h"

class unit_factor_cache {
  public:
    unit_factor_cache(const flumo_unit_tables& tables, const flumo_units_in_use& units)
        : tables(tables), units(units) {}

    // Sets the factor of the property at `position` in a walk over its item's
    // properties that every item of its type walks in the same order.
    void apply(flumo_property& property, std::size_t position) {
        const std::string* dimension = &property.unit_dim_in_type_data();
        if (position < last_at_position.size() && last_at_position[position].first == dimension) {
            property.set_unit_factor(last_at_position[position].second, *remembered);
            return;
        }
        const auto known = by_dimension.find(dimension);
        if (known != by_dimension.end()) {
            property.set_unit_factor(known->second, *remembered);
        } else {
            property.set_unit_factor(property.unit_factor_in(tables, units), *remembered);
            by_dimension.emplace(dimension, property.get_unit_factor());
        }
        if (position >= last_at_position.size()) {
            last_at_position.resize(position + 1);
        }
        last_at_position[position] = {dimension, property.get_unit_factor()};
    }

  private:
    const flumo_unit_tables& tables;
    const flumo_units_in_use& units;
    std::unordered_map<const std::string*, float> by_dimension;
    std::vector<std::pair<const std::string*, float>> last_at_position;
    // The parts blocks that the factors made, kept for the pass.
    std::unique_ptr<property_parts_setting::remembered_settings> remembered =
        std::make_unique<property_parts_setting::remembered_settings>();
};
