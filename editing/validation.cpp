// Read-only checks a caller runs before a computation: the joints that are
// still missing, and the inputs that still lack a value. Disused items are
// passed over.
#include <map>
#include <string>
#include <vector>

#include "model/flumo_model.h"

// Both checks walk the physical components, the control components and the nodes, and gather their
// findings in a map from an item's complete name spec to what it lacks. An item that lacks nothing
// gets no entry, so an empty map means that nothing was found. The two keep no state between
// calls.
std::map<std::string, std::vector<int>> flumo_model::validate_connectivity() {
    std::map<std::string, std::vector<int>> missing;
    auto note = [&missing](const flumo_item& item, std::vector<int> points) {
        if (!points.empty()) {
            // If two items had the same name spec, emplace would keep the first one's list and
            // drop the later one.
            missing.emplace(item.get_complete_name_spec(), std::move(points));
        }
    };
    for (auto& [key, component] : physical_components) {
        if (component.is_disused()) {
            continue;
        }
        std::vector<int> free_points;
        // Points count from 1: with three points and only point 2 joined, the list becomes {1, 3}.
        for (int point = 1; point <= component.get_number_of_connnect_points(); ++point) {
            if (!component.is_node_connected(point)) {
                free_points.push_back(point);
            }
        }
        note(component, free_points);
    }
    for (auto& [key, node] : nodes) {
        if (!node.is_disused() && node.get_connected_components().empty()) {
            // A node has no numbered points here, so the single 0, which no component's list can
            // contain, stands for a node without components.
            note(node, {0});
        }
    }
    for (auto& [key, component] : control_components) {
        if (component.is_disused()) {
            continue;
        }
        std::vector<int> free_channels;
        for (int channel = 1; channel <= component.get_num_input_channels(); ++channel) {
            // A sensor that sits on a node measures it through channel 1.
            const bool on_node = channel == 1 && component.is_node_connected(1);
            // A channel whose minimum is 0 is optional and is never listed.
            if (component.get_min_input_channels(channel) > 0 &&
                !component.is_sigline_connected(channel, true) && !on_node) {
                free_channels.push_back(channel);
            }
        }
        note(component, free_channels);
    }
    return missing;
}

std::map<std::string, std::vector<std::string>> flumo_model::validate_model_input() {
    std::map<std::string, std::vector<std::string>> missing;
    // Read once, so that every item is checked against the same view mask.
    const int view_mask = get_view_mask();
    auto check = [&](flumo_item& item) {
        if (item.is_disused()) {
            return;
        }
        std::vector<std::string> descriptions = item.validate_input(view_mask);
        if (!descriptions.empty()) {
            missing.emplace(item.get_complete_name_spec(), std::move(descriptions));
        }
    };
    for (auto& [key, component] : physical_components) {
        check(component);
    }
    for (auto& [key, component] : control_components) {
        check(component);
    }
    for (auto& [key, node] : nodes) {
        check(node);
    }
    return missing;
}
