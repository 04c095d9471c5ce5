// The unit factors of the properties of many items, set one property at a
// time. A factor depends on the unit dimension alone: each dimension is
// looked up in the unit tables once. The items of one type hold their
// properties in the same order, so the dimension met last at a property's
// position is tried first. Dimensions are known by their text, so the cache
// holds whatever property is given, wherever its type data sit.
//
// A cache lives for one walk over many items, and its owner is the one who
// makes it: set_unit_factors for one switch of units, the value pass of a
// first load (case_load_pass) for the control components, and the
// prototypes of a first pass (load_prototypes). The tables and units must
// not change while it lives. Debug builds check each factor it sets
// against the plain lookup.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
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
        const std::string& dimension = property.unit_dim_in_type_data();
        const float factor = factor_of(dimension, position, property);
#ifndef NDEBUG
        if (std::bit_cast<std::uint32_t>(factor) !=
            std::bit_cast<std::uint32_t>(property.unit_factor_in(tables, units))) {
            throw std::logic_error("unit_factor_cache: the factor of " + dimension +
                                   " differs from the unit tables");
        }
#endif
        property.set_unit_factor(factor, *remembered);
    }

  private:
    float factor_of(const std::string& dimension, std::size_t position,
                    const flumo_property& property) {
        if (position < last_at_position.size() && last_at_position[position].held &&
            last_at_position[position].dimension == dimension) {
            return last_at_position[position].factor;
        }
        float factor = 0.0f;
        if (const auto known = by_dimension.find(dimension); known != by_dimension.end()) {
            factor = known->second;
        } else {
            factor = property.unit_factor_in(tables, units);
            by_dimension.emplace(dimension, factor);
        }
        if (position >= last_at_position.size()) {
            last_at_position.resize(position + 1);
        }
        last_at_position[position] = {dimension, factor, true};
        return factor;
    }

    const flumo_unit_tables& tables;
    const flumo_units_in_use& units;
    std::unordered_map<std::string, float> by_dimension;
    // By position: the dimension met there last and its factor; a position
    // not met yet holds none, not even the empty dimension.
    struct position_hint {
        std::string dimension;
        float factor = 0.0f;
        bool held = false;
    };
    std::vector<position_hint> last_at_position;
    // The parts blocks that the factors made, kept for the pass.
    std::unique_ptr<property_parts_setting::remembered_settings> remembered =
        std::make_unique<property_parts_setting::remembered_settings>();
};
