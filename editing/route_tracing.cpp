// Tracing a pipeline route: the physical components that carry a keyword,
// as one ordered chain from one end to the other, with each component's
// direction along the chain (+1 entered at its point 1, -1 entered at
// another point, 0 for a branch piece). The model is only read.
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "items/flumo_refusal.h"
#include "model/flumo_model.h"

namespace {

const std::string supplier_type = "SUPPLIER";

bool is_branch_piece(const flumo_component& component) {
    const std::string type = component.get_physcomp_type();
    return type == "TEE" || type == "CROSS";
}

// A table of lists by name spec, in the order the names were first entered.
class insertion_ordered_table {
  public:
    std::vector<std::string>& entry(const std::string& spec) {
        const auto [found, added] = positions.emplace(spec, entries.size());
        if (added) {
            entries.emplace_back(spec, std::vector<std::string>());
        }
        return entries[found->second].second;
    }
    bool contains(const std::string& spec) const { return positions.contains(spec); }
    // The list of a name spec; an absent one has an empty list.
    const std::vector<std::string>& list(const std::string& spec) const {
        static const std::vector<std::string> none;
        const auto found = positions.find(spec);
        return found == positions.end() ? none : entries[found->second].second;
    }
    const std::vector<std::pair<std::string, std::vector<std::string>>>& in_order() const {
        return entries;
    }

  private:
    std::map<std::string, std::size_t> positions;
    std::vector<std::pair<std::string, std::vector<std::string>>> entries;
};

// The names visited, in order, with a quick membership test.
class visit_list {
  public:
    void add(const std::string& spec) {
        order.push_back(spec);
        seen.insert(spec);
    }
    bool has(const std::string& spec) const { return seen.contains(spec); }
    const std::string& last() const { return order.back(); }

  private:
    std::vector<std::string> order;
    std::set<std::string> seen;
};

[[noreturn]] void refuse_route(const std::string& keyword) {
    throw flumo_refusal<std::runtime_error>("No route possible with keyword " + keyword);
}

} // namespace

std::vector<flumo_component*> flumo_model::get_route(std::string keyword,
                                                     std::vector<int>& directions) {
    std::vector<flumo_component*> tagged;
    for (flumo_component* component : get_components_with_keyword(keyword)) {
        if (holds_physical(*component)) {
            tagged.push_back(component);
        }
    }
    if (tagged.empty()) {
        throw flumo_refusal<std::invalid_argument>("No components with keyword " + keyword);
    }

    insertion_ordered_table node_table;
    insertion_ordered_table component_table;
    int ends = 0;
    for (flumo_component* component : tagged) {
        const std::string spec = component->get_complete_name_spec();
        std::vector<std::string>& component_nodes = component_table.entry(spec);
        for (int point = 1; point <= component->get_number_of_connnect_points(); ++point) {
            flumo_node& node = component->get_connected_node(point);
            const std::string node_spec = node.get_complete_name_spec();
            component_nodes.push_back(node_spec);
            if (component->get_physcomp_type() == supplier_type) {
                ++ends;
            }
            if (node_table.contains(node_spec)) {
                std::vector<std::string>& entered = node_table.entry(node_spec);
                entered.push_back(spec);
                ends += entered.size() % 2 == 1 ? 1 : -1;
            } else if (!is_branch_piece(*component)) {
                node_table.entry(node_spec).push_back(spec);
                ++ends;
            } else {
                for (flumo_component* listed : node.get_connected_components()) {
                    if (listed->get_complete_name_spec() != spec && listed->has_keyword(keyword)) {
                        node_table.entry(node_spec).push_back(spec);
                        ++ends;
                    }
                }
            }
        }
    }
    if (ends != 0 && ends != 2) {
        refuse_route(keyword);
    }

    // The start: a chain end (a node entered by one component, else a
    // supplier), or for a ring the first tagged component.
    std::string start;
    std::string start_node;
    int start_direction = 1;
    if (ends == 2) {
        for (const auto& [node_spec, entered] : node_table.in_order()) {
            if (entered.size() == 1) {
                start = entered.front();
                start_node = node_spec;
                start_direction = component_table.list(start).front() == node_spec ? 1 : -1;
                break;
            }
        }
        if (start.empty()) {
            for (const auto& [spec, component_nodes] : component_table.in_order()) {
                if (get_component(spec).get_physcomp_type() == supplier_type &&
                    !component_nodes.empty()) {
                    start = spec;
                    start_node = component_nodes.front();
                    break;
                }
            }
        }
    } else {
        const auto& [spec, component_nodes] = component_table.in_order().front();
        if (!component_nodes.empty()) {
            start = spec;
            start_node = component_nodes.front();
        }
    }
    if (start.empty()) {
        refuse_route(keyword);
    }

    std::vector<flumo_component*> route{&get_component(start)};
    std::vector<int> route_directions{start_direction};
    visit_list visited_nodes;
    visit_list visited_components;
    visited_nodes.add(start_node);
    visited_components.add(start);
    for (std::size_t step = 0; step < component_table.in_order().size(); ++step) {
        for (const std::string& node_spec : component_table.list(visited_components.last())) {
            if (!visited_nodes.has(node_spec)) {
                visited_nodes.add(node_spec);
                break;
            }
        }
        for (const std::string& spec : node_table.list(visited_nodes.last())) {
            if (visited_components.has(spec)) {
                continue;
            }
            flumo_component& next = get_component(spec);
            visited_components.add(spec);
            route.push_back(&next);
            route_directions.push_back(
                is_branch_piece(next)
                    ? 0
                    : (next.get_connect_point(get_node(visited_nodes.last())) == 1 ? 1 : -1));
            break;
        }
    }
    // Tagged components the walk never reached lie off the chain: they do
    // not form one route with it.
    if (route.size() != component_table.in_order().size()) {
        refuse_route(keyword);
    }
    directions.insert(directions.end(), route_directions.begin(), route_directions.end());
    return route;
}
