// The choice list of a sensor's "Quantity": what the sensor can measure on
// the component or node it is attached to, and which of its entries a save
// can look up on that item.
#include "definitions/flumo_definitions.h"
#include "items/flumo_component.h"
#include "items/flumo_node.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string quantity = "Quantity";

} // namespace

// The result holds two parallel lists: measurable[i] says whether entries[i] can be looked up on
// the measured component. A point up to the number of connect points takes the definitions' list
// for the component's class; a higher point means the component as a whole.
flumo_component::sensor_quantity_list
flumo_component::sensor_quantities_for(const flumo_component& measured, int point) const {
    flumo_definitions* definitions = get_definitions();
    sensor_quantity_list quantities;
    std::vector<std::string>& entries = quantities.entries;
    if (point <= measured.get_number_of_connnect_points()) {
        entries = definitions->get_sensor_quantities(measured.get_class_sort_key());
    } else {
        // The component as a whole: a pipe's own quantities, then one entry
        // per output series at its output index.
        if (measured.is_pipe()) {
            entries = definitions->get_sensor_quantities(measured.get_class_sort_key());
        }
        const std::size_t first_output = entries.size();
        const int outputs = measured.get_number_of_outputs();
        // Resizing first gives each output index a fixed place, whatever order the properties come
        // in. With 5 pipe entries and 3 outputs, output index 1 lands in entries[6], which is
        // position 7. An index that no HOS property claims stays an empty string, so later
        // positions do not shift.
        entries.resize(first_output + static_cast<std::size_t>(outputs));
        for (const auto& [description, property] : measured) {
            const int output_index = property.get_hos_index();
            if (property.get_property_type() == HOS && output_index >= 0 &&
                output_index < outputs) {
                entries[first_output + static_cast<std::size_t>(output_index)] = description;
            }
        }
    }
    quantities.measurable.reserve(entries.size());
    for (const std::string& entry : entries) {
        // An empty entry is kept but never measurable. An entry also counts when the component has
        // it only under its name with " 1" appended.
        quantities.measurable.push_back(
            !entry.empty() &&
            (measured.contains_property(entry) || measured.contains_property(entry + " 1")));
    }
    return quantities;
}

// Unlike a component's outputs, the NOS properties are appended in the node's iteration order,
// without gaps, and an entry must match a property name exactly.
flumo_component::sensor_quantity_list
flumo_component::sensor_quantities_for(const flumo_node& measured) const {
    sensor_quantity_list quantities;
    quantities.entries = get_definitions()->get_sensor_quantities(measured.get_class_sort_key());
    for (const auto& [description, property] : measured) {
        if (property.get_property_type() == NOS) {
            quantities.entries.push_back(description);
        }
    }
    for (const std::string& entry : quantities.entries) {
        quantities.measurable.push_back(!entry.empty() && measured.contains_property(entry));
    }
    return quantities;
}

void flumo_component::fill_sensor_list(const flumo_component& measured, int point) {
    take_sensor_quantities(sensor_quantities_for(measured, point), 0);
}

void flumo_component::fill_sensor_list(const flumo_node& measured) {
    take_sensor_quantities(sensor_quantities_for(measured), 0);
}

// Gives a 1-based position, 0 when the quantity is absent or not specified, and -1 when no entry
// is measurable. A valid number wins over the selected text, and the text over the first
// measurable entry.
int flumo_component::sensor_position_in(const sensor_quantity_list& quantities) const {
    const auto found = find(quantity);
    if (found == end() || !found->second.get_spec_status()) {
        return 0;
    }
    const flumo_property& chosen = found->second;
    const float position = chosen.get_scalar_float();
    const std::size_t count = quantities.entries.size();
    // The range tests must precede the cast and the index. With 4 entries, 3.0 reads
    // measurable[2], while 0, 2.5, 5 and NaN fall through to the text.
    if (std::isfinite(position) && position >= 1.0f && position == std::floor(position) &&
        position <= static_cast<float>(count) &&
        quantities.measurable[static_cast<std::size_t>(position) - 1]) {
        return static_cast<int>(position);
    }
    const std::string text = chosen.get_selected_item();
    for (std::size_t at = 0; at < count; ++at) {
        if (quantities.measurable[at] && quantities.entries[at] == text) {
            return static_cast<int>(at + 1);
        }
    }
    for (std::size_t at = 0; at < count; ++at) {
        if (quantities.measurable[at]) {
            return static_cast<int>(at + 1);
        }
    }
    return -1;
}

void flumo_component::take_sensor_quantities(const sensor_quantity_list& quantities, int position) {
    // operator[] adds a default property when the sensor has none.
    flumo_property& chosen = (*this)[quantity];
    chosen.set_measured_list(quantities.entries, quantities.measurable);
    // Positions 0 and -1 leave the stored number alone, and an equal number is not set again.
    if (position > 0 && chosen.get_scalar_float() != static_cast<float>(position)) {
        chosen.set_scalar(static_cast<float>(position));
    }
}
