// The rows that a physical component adds to each species block of the
// output: none without species quantities, else its connection points and
// its elements less one.
#pragma once

#include <string>

#include "items/flumo_component.h"

inline long long species_rows_of(const flumo_component& component) {
    static const std::string species_composition = "Composition 1 1";
    if (!component.contains_property(species_composition)) {
        return 0;
    }
    return static_cast<long long>(component.get_number_of_connnect_points()) +
           component.get_num_elements() - 1;
}
