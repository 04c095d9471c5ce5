// The component's half of the connection bookkeeping: the node at each
// hydraulic connection point and the signal lines at each point or channel.
#include "items/flumo_component.h"

#include "items/flumo_node.h"
#include "items/flumo_sig_line.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The entry of the point in a list sorted by point, or where it would stand.
template <class Entries> auto point_entry(Entries& entries, int point) {
    // Relies on the entries being sorted by point. With points 1 and 3 stored, asking for 2 gives
    // the entry of 3, and asking for 4 gives end().
    return std::lower_bound(entries.begin(), entries.end(), point,
                            [](const auto& entry, int wanted) { return entry.first < wanted; });
}

// An exact match or end(): the neighbour that point_entry may return for a missing point must not
// be taken for a hit.
template <class Entries> auto find_point(Entries& entries, int point) {
    const auto entry = point_entry(entries, point);
    return entry != entries.end() && entry->first == point ? entry : entries.end();
}

} // namespace

// A physical component takes only an item of type node. A component of another type takes whatever
// node it is given, but only if its own class sort key is "SENSOR".
void flumo_component::connect(flumo_node& node, int point) {
    const bool accepted = get_item_type() == physical ? node.get_item_type() == flumo_type::node
                                                      : get_class_sort_key() == "SENSOR";
    if (!accepted) {
        throw std::invalid_argument("Invalid connection: " + get_complete_name_spec() + " and " +
                                    node.get_complete_name_spec());
    }
    // An occupied point keeps its node.
    const auto entry = point_entry(connected_nodes, point);
    // Inserting at the lower bound keeps the list sorted, which every later binary search needs.
    // With points 1 and 3 stored, point 2 goes in before 3.
    if (entry == connected_nodes.end() || entry->first != point) {
        connected_nodes.emplace(entry, point, &node);
    }
    set_modified(true);
}

void flumo_component::connect(flumo_sig_line& line, int point, bool input_side) {
    // Lines of one point keep the order they were added in.
    writable_sigline_side(input_side).add(point, &line);
    set_modified(true);
}

// Matches by key, not by address, and removes one entry only. A node connected at two points loses
// the lower one and keeps the other; a node found nowhere is refused.
void flumo_component::disconnect(flumo_node& node) {
    const int key = node.get_key();
    for (auto entry = connected_nodes.begin(); entry != connected_nodes.end(); ++entry) {
        if (entry->second->get_key() == key) {
            // The erase invalidates the loop's iterator, so the function has to return without
            // another step.
            connected_nodes.erase(entry);
            set_modified(true);
            return;
        }
    }
    throw std::invalid_argument("Node is not connected to this component");
}

// Looks for this very line object on both sides, input side first, and falls back to comparing
// keys only when neither side holds it. An exact match on the output side thus wins over a mere
// key match on the input side.
void flumo_component::disconnect(flumo_sig_line& line) {
    for (bool input_side : {true, false}) {
        if (sigline_side(input_side).holds(&line)) {
            writable_sigline_side(input_side).erase_first(&line);
            set_modified(true);
            return;
        }
    }
    const int key = line.get_key();
    for (bool input_side : {true, false}) {
        for (const auto& [place, stored] : sigline_side(input_side).entries()) {
            if (stored->get_key() == key) {
                writable_sigline_side(input_side).erase(place);
                set_modified(true);
                return;
            }
        }
    }
    throw std::invalid_argument("signal line " + line.get_complete_name_spec() +
                                " is not connected to this component");
}

// Unlike the overload that takes a node, a point without a node is no error here, and the
// component is marked modified either way.
void flumo_component::disconnect(int point) {
    const auto entry = find_point(connected_nodes, point);
    if (entry != connected_nodes.end()) {
        connected_nodes.erase(entry);
    }
    set_modified(true);
}

void flumo_component::disconnect(int point, bool input_side) {
    // Emptiness is asked through the read side, so an empty side is not requested for writing.
    if (!sigline_side(input_side).empty()) {
        writable_sigline_side(input_side).erase_point(point);
    }
    set_modified(true);
}

// Drops the bookkeeping without setting the modified flag. clear() alone would keep the vector's
// capacity, so shrink_to_fit() asks for that memory back.
void flumo_component::forget_joints() {
    connected_nodes.clear();
    connected_nodes.shrink_to_fit();
    siglines.clear();
}

bool flumo_component::is_node_connected(int point) const {
    return find_point(connected_nodes, point) != connected_nodes.end();
}

bool flumo_component::is_sigline_connected(int point, bool input_side) const {
    return sigline_side(input_side).holds_at(point);
}

bool flumo_component::stores_sigline(int point, bool input_side, const flumo_sig_line& line) const {
    return sigline_side(input_side).holds(point, &line);
}

// Only numbers above the point count get the first refusal: with two points, 2 passes and 3 is
// refused. A number that passes but has no node ends in the second refusal.
flumo_node& flumo_component::get_connected_node(int point) {
    if (point > get_number_of_connnect_points()) {
        throw std::invalid_argument(
            "Connect point number greater then number of connection points of component " +
            get_complete_name_spec());
    }
    const auto entry = find_point(connected_nodes, point);
    if (entry == connected_nodes.end()) {
        throw std::invalid_argument("No node connected to that connection point");
    }
    return *entry->second;
}

// Two kinds of nothing are told apart: a side without a single line gives an empty result, while a
// side that has lines, but none at this point, throws.
std::vector<flumo_sig_line*> flumo_component::get_connected_sigline(int point, bool input_side) {
    const auto& side = sigline_side(input_side);
    if (side.empty()) {
        return {};
    }
    std::vector<flumo_sig_line*> lines = side.at(point);
    if (lines.empty()) {
        throw std::invalid_argument("No signal lines connected to this connection point");
    }
    return lines;
}

// Compares complete names, so an item with the same prefix and name counts as a match even if it
// is another object. Nodes are searched first, then input lines, then output lines; the returned
// point does not tell which of them matched.
int flumo_component::get_connect_point(flumo_item& item) {
    const std::string spec = item.get_complete_name_spec();
    for (const auto& [point, node] : connected_nodes) {
        if (node->get_complete_name_spec() == spec) {
            return point;
        }
    }
    for (bool input_side : {true, false}) {
        for (const auto& [place, line] : sigline_side(input_side).entries()) {
            if (line->get_complete_name_spec() == spec) {
                return place.first;
            }
        }
    }
    throw std::runtime_error(spec + " not connected to component " + get_complete_name_spec());
}
