/*
 * Attaches the two ends of a signal line to components, after checking that the line's type fits
 * the given point. Both connect methods finish their tests before they store the component's
 * address and the point, so a refused connection leaves the line as it was. The type has to be set
 * with set_signal_line_type() beforehand, since it starts out empty. The line does not own the
 * components.
 */
#include "items/flumo_sig_line.h"

#include "items/flumo_component.h"

#include <stdexcept>

flumo_sig_line::flumo_sig_line(int key, const std::string& name)
    : flumo_item(key, "Signal", "Signal", "Signal", name, signal_line, "Signal line") {}

flumo_sig_line::flumo_sig_line() : flumo_sig_line(-999, "empty") {}

flumo_sig_line::~flumo_sig_line() = default;

namespace {

std::invalid_argument type_mismatch(const std::string& line_type, const std::string& point_type) {
    return std::invalid_argument("Cannot connect signal line of type " + line_type + " to " +
                                 point_type + " connection point");
}

} // namespace

void flumo_sig_line::connect_input(flumo_component& component, int point) {
    if (component.get_item_type() == control) {
        const std::string channel_type = component.get_input_channel_type(point);
        if (channel_type != signal_line_type) {
            throw type_mismatch(signal_line_type, channel_type);
        }
    } else {
        // A physical component takes the signal at one point, numbered one above its last connect
        // point: with 2 connect points it is 3. An input type of "both" accepts the line whatever
        // its type.
        const std::string input_type = component.get_ctrl_input_type();
        if (input_type != signal_line_type && input_type != "both") {
            throw type_mismatch(signal_line_type, input_type);
        }
        if (point != component.get_number_of_connnect_points() + 1) {
            throw std::invalid_argument(
                "Can only connect signal line to control connect point of hydraulic component");
        }
    }
    input_component = &component;
    input_connection_point = point;
}

void flumo_sig_line::connect_output(flumo_component& component, int point) {
    if (component.get_item_type() == control) {
        const std::string channel_type = component.get_output_channel_type(point);
        if (channel_type != signal_line_type) {
            throw type_mismatch(signal_line_type, channel_type);
        }
    } else {
        // A sensor measures one hydraulic point or, one above the last, the
        // component as a whole.
        const bool measurable =
            point >= 1 && point <= component.get_number_of_connnect_points() + 1;
        // With 2 connect points, 1 to 3 can be measured. A line that is not a "sensor" is refused
        // even there.
        if (signal_line_type != "sensor" || !measurable) {
            throw std::invalid_argument(
                "Can only attach a sensor to a hydraulic component connect point: " +
                component.get_complete_name_spec() + " connection point: " + std::to_string(point));
        }
    }
    output_connection_point = point;
    output_component = &component;
}

std::uint64_t flumo_sig_line::flm_get_hash() const {
    return hash;
}
