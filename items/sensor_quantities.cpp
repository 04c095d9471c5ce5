// The choice list of a sensor's "Quantity": what the sensor can measure on
// the component or node it is attached to.
#include "definitions/flumo_definitions.h"
#include "items/flumo_component.h"
#include "items/flumo_node.h"

#include <string>
#include <vector>

namespace {

void set_quantity_list(flumo_component& sensor, const std::vector<std::string>& quantities) {
    // operator[] adds a default property when the sensor has none.
    sensor["Quantity"].set_list(quantities);
}

} // namespace

void flumo_component::fill_sensor_list(const flumo_component& measured, int point) {
    flumo_definitions* definitions = get_definitions();
    std::vector<std::string> quantities;
    if (point <= measured.get_number_of_connnect_points()) {
        quantities = definitions->get_sensor_quantities(measured.get_class_sort_key());
    } else {
        // The component as a whole: a pipe's own quantities, then one entry
        // per output series at its output index.
        if (measured.is_pipe()) {
            quantities = definitions->get_sensor_quantities(measured.get_class_sort_key());
        }
        const std::size_t first_output = quantities.size();
        const int outputs = measured.get_number_of_outputs();
        quantities.resize(first_output + static_cast<std::size_t>(outputs));
        for (const auto& [description, property] : measured) {
            const int output_index = property.get_hos_index();
            if (property.get_property_type() == HOS && output_index >= 0 &&
                output_index < outputs) {
                quantities[first_output + static_cast<std::size_t>(output_index)] = description;
            }
        }
    }
    set_quantity_list(*this, quantities);
}

void flumo_component::fill_sensor_list(const flumo_node& measured) {
    std::vector<std::string> quantities =
        get_definitions()->get_sensor_quantities(measured.get_class_sort_key());
    for (const auto& [description, property] : measured) {
        if (property.get_property_type() == NOS) {
            quantities.push_back(description);
        }
    }
    set_quantity_list(*this, quantities);
}
