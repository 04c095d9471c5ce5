// The model's read-only questions: lists of items, look-ups by complete name
// spec, by key and by keyword, existence tests and the output time axis.
#include <stdexcept>

#include "items/flumo_refusal.h"
#include "items/stored_name_form.h"
#include "model/flumo_model.h"

namespace {

// Appends the map's item pointers, in the order in_key_order gives them, behind whatever result
// already holds, so that calls for several maps join their lists. The second parameter is taken
// from the map's mapped_type, so callers never spell it out.
template <typename Map, typename Item = typename Map::mapped_type>
void append_items(Map& items, std::vector<Item*>& result) {
    const std::vector<Item*>& in_order = items.in_key_order();
    result.insert(result.end(), in_order.begin(), in_order.end());
}

// Returns one spec per item in the same order, so position i of the names belongs to position i of
// the items. The pointers are dereferenced without a test and must not be null.
template <typename Item>
std::vector<std::string> complete_name_specs(const std::vector<Item*>& items) {
    std::vector<std::string> specs;
    specs.reserve(items.size());
    for (Item* item : items) {
        specs.push_back(item->get_complete_name_spec());
    }
    return specs;
}

const std::string missing_item_text = "does not exist in FlumoModel object";

} // namespace

// Two runs joined, not one merged order: the physical components in key order, then the control
// components in theirs.
std::vector<flumo_component*> flumo_model::get_all_components() {
    std::vector<flumo_component*> result;
    result.reserve(physical_components.size() + control_components.size());
    append_items(physical_components, result);
    append_items(control_components, result);
    return result;
}

std::vector<std::string> flumo_model::get_all_components_str() {
    return complete_name_specs(get_all_components());
}

// Scans the physical components only and keeps their key order; a control component never appears
// here.
std::vector<flumo_component*> flumo_model::get_all_pipes() {
    const std::vector<flumo_component*>& components = physical_components.in_key_order();
    std::vector<flumo_component*> result;
    result.reserve(components.size());
    // The items lie apart: reading their types some steps ahead overlaps
    // their cache misses.
    constexpr std::size_t ahead = 8;
    for (std::size_t i = 0; i < components.size(); ++i) {
        // The bound keeps the look-ahead inside the list. With 10 components, only i = 0 and i = 1
        // prefetch, for items 8 and 9; the first eight are read without a prefetch.
        if (i + ahead < components.size()) {
            components[i + ahead]->prefetch_type();
        }
        if (components[i]->is_pipe()) {
            result.push_back(components[i]);
        }
    }
    return result;
}

std::vector<flumo_node*> flumo_model::get_all_nodes() {
    std::vector<flumo_node*> result;
    result.reserve(nodes.size());
    append_items(nodes, result);
    return result;
}

std::vector<std::string> flumo_model::get_all_nodes_str() {
    return complete_name_specs(get_all_nodes());
}

std::vector<flumo_sig_line*> flumo_model::get_all_signal_lines() {
    std::vector<flumo_sig_line*> result;
    result.reserve(signal_lines.size());
    append_items(signal_lines, result);
    return result;
}

std::vector<std::string> flumo_model::get_all_signal_lines_str() {
    return complete_name_specs(get_all_signal_lines());
}

std::vector<flumo_component*> flumo_model::get_components_with_keyword(std::string keyword) {
    // Physical components only: route tracing relies on it.
    return physical_components.with_keyword(keyword);
}

// Names physical components only, because it builds on get_components_with_keyword.
std::vector<std::string> flumo_model::get_components_name_with_keyword(std::string keyword) {
    return complete_name_specs(get_components_with_keyword(keyword));
}

std::vector<flumo_node*> flumo_model::get_nodes_with_keyword(std::string keyword) {
    return nodes.with_keyword(keyword);
}

std::vector<std::string> flumo_model::get_node_names_with_keyword(std::string keyword) {
    return complete_name_specs(get_nodes_with_keyword(keyword));
}

std::vector<flumo_sig_line*> flumo_model::get_signal_lines_with_keyword(std::string keyword) {
    return signal_lines.with_keyword(keyword);
}

std::vector<std::string> flumo_model::get_signal_line_names_with_keyword(std::string keyword) {
    return complete_name_specs(get_signal_lines_with_keyword(keyword));
}

// The name index is asked first, so where several physical components share a spec, the one it
// holds wins over an earlier one in key order. A control component is reached only when no
// physical one answers to the spec. The result refers to the model's own item, not to a copy.
flumo_component& flumo_model::get_component(const std::string& spec) {
    if (flumo_component* named = physical_components.name_entry_of(spec)) {
        return *named;
    }
    // Else the first component of the spec in key order, physical ones first,
    // as the item maps index them.
    if (flumo_component* physical = physical_components.first_with_spec(spec)) {
        return *physical;
    }
    if (flumo_component* control = control_components.first_with_spec(spec)) {
        return *control;
    }
    throw flumo_refusal<std::invalid_argument>(spec + missing_item_text);
}

// Asks the name index alone, without the key-order search that get_component falls back on. A node
// left out of that index is therefore refused here even though node_exists finds its spec.
flumo_node& flumo_model::get_node(const std::string& spec) {
    if (flumo_node* named = nodes.name_entry_of(spec)) {
        return *named;
    }
    throw flumo_refusal<std::invalid_argument>(spec + missing_item_text);
}

// Signal lines are looked up by spec in key order, so of several lines with one spec the first is
// returned.
flumo_sig_line& flumo_model::get_signal_line(const std::string& spec) {
    if (flumo_sig_line* line = signal_lines.first_with_spec(spec)) {
        return *line;
    }
    throw flumo_refusal<std::invalid_argument>(spec + " not found");
}

// Compares keys, not addresses: a component object that is not held by this model still counts as
// existing when its key is in either map.
bool flumo_model::component_exists(flumo_component& component) {
    const std::string key = component.get_key_as_string();
    return physical_components.contains(key) || control_components.contains(key);
}

bool flumo_model::component_exists(const std::string& spec) {
    return physical_components.has_spec(spec) || control_components.has_spec(spec);
}

bool flumo_model::node_exists(flumo_node& node) {
    return nodes.contains(node.get_key_as_string());
}

bool flumo_model::node_exists(const std::string& spec) {
    // Every node counts, also one that the name index leaves out.
    return nodes.has_spec(spec);
}

// Takes a key, not a name spec, and searches the physical components only, so the key of a control
// component throws as well. Unlike the operator of std::map, it never inserts.
flumo_component& flumo_model::operator[](const std::string& key) {
    // An unknown key would make a default component, which is refused; the
    // map is left as it was.
    if (auto found = physical_components.find(key); found != physical_components.end()) {
        return found->second;
    }
    throw std::runtime_error("Invalid call to default constructor of flumo_component");
}

// Iteration covers the physical components only; a loop that needs the control components too must
// use get_all_components.
flumo_model::iterator flumo_model::begin() {
    return physical_components.begin();
}

flumo_model::iterator flumo_model::end() {
    return physical_components.end();
}

// Returns end() for an unknown key and for a key that only a control component has.
flumo_model::iterator flumo_model::find(const std::string& key) {
    return physical_components.find(key);
}

// An empty axis is taken to mean that no output was loaded, and it throws instead of returning an
// empty list. The caller gets a copy, so changing it leaves the model's axis alone.
std::vector<float> flumo_model::get_time_steps() {
    if (time_steps.empty()) {
        throw std::runtime_error("Output data not loaded");
    }
    return time_steps;
}

// Position of the first match, counted from 0, or -1 when there is none: "b" in {"a", "b", "b"}
// gives 1.
int flumo_model::get_key_index_array(std::vector<std::string> keys, std::string key) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Positions of all matches in rising order, empty when there is none: "b" in {"a", "b", "b"} gives
// {1, 2}.
std::vector<int> flumo_model::get_key_indices_array(std::vector<std::string> keys,
                                                    std::string key) {
    std::vector<int> positions;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) {
            positions.push_back(static_cast<int>(i));
        }
    }
    return positions;
}
