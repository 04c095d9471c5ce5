// Replacing the components of obsolete types by components of the types
// that succeed them: the successor takes the old component's values where
// it has the same properties, its descriptive data, its name and key, and
// its joints. This runs on the old version of a case being upgraded, which
// is never saved: a replacement refused half-way only ends the upgrade.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "definitions/flumo_definitions.h"
#include "model/flumo_model.h"
#include "model/item_joints.h"
#include "saving/item_descriptive_data.h"
#include "saving/table_column_copy.h"

namespace {

// A line noted before its component is deleted: the component at its other
// end and the point there, and what the line made again takes from it.
struct noted_line {
    int own_point;
    flumo_component* other_end;
    int other_point;
    std::string name;
    int key;
    bool disused;
};

void note_lines(flumo_component& component, int point, bool input_side,
                std::vector<noted_line>& noted) {
    for (flumo_sig_line* line : lines_at(component, point, input_side)) {
        flumo_component* other =
            input_side ? line->get_output_component() : line->get_input_component();
        const int other_point =
            input_side ? line->get_output_connection_point() : line->get_input_connection_point();
        if (other == nullptr) {
            throw std::runtime_error(line->get_complete_name_spec() + " lacks an end");
        }
        noted.push_back(
            {point, other, other_point, line->get_name(), line->get_key(), line->is_disused()});
    }
}

// The successor's properties take the values of the old component's
// properties of the same description, species properties beyond the case's
// species count too (get_property would refuse them).
void copy_properties(flumo_component& successor, const flumo_component& obsolete) {
    for (flumo_property* target : successor.get_all_properties()) {
        const std::string description = target->get_description();
        const auto found = obsolete.find(description);
        if (found == obsolete.end()) {
            continue;
        }
        const flumo_property& source = found->second;
        if (target->has_table()) {
            if (!source.has_table()) {
                continue;
            }
            copy_matching_columns(target->get_table(), source.get_table());
        } else if (target->get_property_spec_inp_fld() == 'C' && source.get_spec_status()) {
            target->set_scalar(source.get_selected_item());
        } else if (target->has_scalar() && source.get_spec_status()) {
            target->set_scalar(source.get_scalar_float());
        }
    }
}

} // namespace

void flumo_model::upgrade_components() {
    // The components as they are now, physical then control, each by its
    // key: replacing one adds and deletes items, and a look-up by key costs
    // O(log n) where one by name may visit every component.
    std::vector<std::pair<bool, std::string>> listed;
    for (flumo_component* component : get_all_components()) {
        listed.emplace_back(holds_physical(*component), component->get_key_as_string());
    }
    for (const auto& [physical, key] : listed) {
        ctrl_comp_map& kind_map = physical ? physical_components : control_components;
        const auto found = kind_map.find(key);
        if (found == kind_map.end()) {
            continue;
        }
        flumo_component& component = found->second;
        if (component.get_default_mask().empty() || component.get_default_mask()[0] != 'X') {
            continue;
        }
        replace_obsolete_component(component);
    }
}

void flumo_model::replace_obsolete_component(flumo_component& obsolete) {
    const bool physical = holds_physical(obsolete);
    const std::string successor_key = obsolete.get_convert2component();
    const std::string successor_type = physical ? definitions->get_phys_type_name(successor_key)
                                                : definitions->get_ctrl_type_name(successor_key);
    if (successor_type.empty()) {
        throw std::runtime_error(obsolete.get_complete_name_spec() +
                                 " is of an obsolete type without a successor");
    }
    flumo_component& successor = add_component(successor_type, obsolete.get_position());
    if (holds_physical(successor) != physical) {
        throw std::runtime_error(obsolete.get_complete_name_spec() +
                                 " cannot be replaced by a component of another kind");
    }
    copy_properties(successor, obsolete);
    copy_descriptive_data(successor, obsolete);

    // The joints, noted before the delete takes the lines with it.
    const int obsolete_points = obsolete.get_number_of_connnect_points();
    std::vector<flumo_node*> point_nodes(static_cast<std::size_t>(obsolete_points), nullptr);
    std::vector<std::vector<noted_line>> sensor_lines(static_cast<std::size_t>(obsolete_points));
    if (physical) {
        for (int point = 1; point <= obsolete_points; ++point) {
            const auto index = static_cast<std::size_t>(point - 1);
            if (obsolete.is_node_connected(point)) {
                point_nodes[index] = &obsolete.get_connected_node(point);
            }
            note_lines(obsolete, point, false, sensor_lines[index]);
        }
    }
    // A physical component's control lines meet at the point after its
    // hydraulic ones; a control component's at its channels, counted from 1.
    std::vector<noted_line> outgoing;
    std::vector<noted_line> incoming;
    if (physical) {
        note_lines(obsolete, obsolete_points + 1, false, outgoing);
        note_lines(obsolete, obsolete_points + 1, true, incoming);
    } else {
        for (int channel = 1; channel <= obsolete.get_num_output_channels(); ++channel) {
            note_lines(obsolete, channel, false, outgoing);
        }
        for (int channel = 1; channel <= obsolete.get_num_input_channels(); ++channel) {
            note_lines(obsolete, channel, true, incoming);
        }
    }
    const std::string name = obsolete.get_name();
    const int key = obsolete.get_key();

    delete_component(obsolete);

    ctrl_comp_map& kind_map = physical ? physical_components : control_components;
    auto entry = kind_map.extract(successor.get_key_as_string());
    successor.set_comp_key(key);
    entry.key() = successor.get_key_as_string();
    kind_map.insert(std::move(entry));
    if (physical) {
        rename_physical(successor, name);
    } else {
        rename_control(successor, name);
    }

    // Lines are made again as new lines that take the noted names, keys and
    // flags, so that they keep their places among the case's lines.
    auto remake = [this](flumo_item& joined, const noted_line& noted) {
        const auto made = signal_lines.find(joined.get_key_as_string());
        if (made == signal_lines.end()) {
            return;
        }
        flumo_sig_line& line = made->second;
        rename_sig_line(line, noted.name);
        line.set_disused(noted.disused);
        take_free_sig_line_key(line, noted.key);
    };
    const int successor_points = successor.get_number_of_connnect_points();
    if (physical) {
        for (int point = 1; point <= std::min(obsolete_points, successor_points); ++point) {
            const auto index = static_cast<std::size_t>(point - 1);
            if (point_nodes[index] != nullptr) {
                connect(successor, point, *point_nodes[index]);
            }
            for (const noted_line& sensor : sensor_lines[index]) {
                remake(connect(successor, point, *sensor.other_end, sensor.other_point), sensor);
            }
        }
    }
    auto own_point = [&](const noted_line& noted) {
        return physical ? successor_points + 1 : noted.own_point;
    };
    for (const noted_line& noted : outgoing) {
        remake(connect(successor, own_point(noted), *noted.other_end, noted.other_point), noted);
    }
    for (const noted_line& noted : incoming) {
        remake(connect(*noted.other_end, noted.other_point, successor, own_point(noted)), noted);
    }
}
