// The joint-integrity checker for tests that change a network: it lists
// every way in which the model's bookkeeping disagrees with itself.
//   - both sides of every joint agree (component and node, component and
//     signal line);
//   - no pointer leads outside the model: every node, component and line an
//     item points at is the very object the model holds under its key;
//   - the indexes match the containers (name indexes, signal-line keys);
//   - the counts match the containers.
// Use: EXPECT_THAT(joint_integrity_problems(model), ::testing::IsEmpty());
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "items/stored_name_form.h"
#include "tests/model/model_test_access.h"

namespace joint_integrity_detail {

// Looks the item up under its own key text and then compares addresses. Two models made from the
// same template can both hold an H0000007, and the address tells them apart. A null pointer counts
// as not held, so callers report it as lying outside the model. Any other pointer is read for its
// key and must therefore still lead to a live or retired object.
template <typename Map, typename Item> bool map_holds(Map& items, const Item* item) {
    if (item == nullptr) {
        return false;
    }
    const auto found = items.find(item->get_key_as_string());
    return found != items.end() && &found->second == item;
}

// Collects texts instead of asserting, so that one run shows the disagreements together and the
// caller decides what to do with them. The list grows with each run and is not cleared, hence a
// new checker for every check.
struct checker {
    flumo_model_test_access state;
    std::vector<std::string> problems;

    explicit checker(flumo_model& model) : state(model) {}

    void note(const std::string& text) { problems.push_back(text); }

    // A node's list and a line's ends hold plain component pointers that do not tell which
    // container the component is in, so both are tried.
    bool holds_component(const flumo_component* component) {
        return map_holds(state.physical_components(), component) ||
               map_holds(state.control_components(), component);
    }

    // Points at which a component may store nodes and lines.
    static int node_points(flumo_component& component) {
        // A component that reports no connect points is still asked about point 1, so a node
        // stored there does not go unnoticed.
        return std::max(component.get_number_of_connnect_points(), 1);
    }
    static int line_points(flumo_component& component, bool input_side) {
        // A physical component takes signal lines at one point more than it has for nodes: a pipe
        // with points 1 and 2 has its control connect point at 3, so 1 to 3 are asked on both
        // sides. A control component has separate channel counts for input and output.
        if (component.get_item_type() == physical) {
            return component.get_number_of_connnect_points() + 1;
        }
        return input_side ? component.get_num_input_channels()
                          : component.get_num_output_channels();
    }

    static std::vector<flumo_sig_line*> stored_lines(flumo_component& component, int point,
                                                     bool input_side) {
        // A free point is turned into an empty list here, so that get_connected_sigline is called
        // just for points that report a line.
        if (!component.is_sigline_connected(point, input_side)) {
            return {};
        }
        return component.get_connected_sigline(point, input_side);
    }

    // Walks from the component outwards. What is stored at a point must belong to this model and
    // must point back at the component; check_node and check_line_end walk the same joints from
    // the other side, so a joint known to one side alone is found whichever side it is.
    void check_component(flumo_component& component) {
        const std::string name = component.get_complete_name_spec();
        // Points are numbered from 1, so the loop includes the upper bound.
        for (int point = 1; point <= node_points(component); ++point) {
            if (!component.is_node_connected(point)) {
                continue;
            }
            flumo_node* node = &component.get_connected_node(point);
            // Ownership is settled first. For a node of another model the text says so and the
            // point is left, because asking whether that node lists the component would add a
            // second text for the same cause.
            if (!map_holds(state.nodes(), node)) {
                note(name + " point " + std::to_string(point) + ": node outside the model");
                continue;
            }
            const auto listed = node->get_connected_components();
            // std::find compares pointers, so a different component with an equal name or key does
            // not pass for this one.
            if (std::find(listed.begin(), listed.end(), &component) == listed.end()) {
                note(name + " point " + std::to_string(point) + ": node " +
                     node->get_complete_name_spec() + " does not list the component");
            }
        }
        for (bool input_side : {true, false}) {
            const std::string side = input_side ? " input " : " output ";
            for (int point = 1; point <= line_points(component, input_side); ++point) {
                for (flumo_sig_line* line : stored_lines(component, point, input_side)) {
                    const std::string where = name + side + std::to_string(point) + ": ";
                    if (!map_holds(state.signal_lines(), line)) {
                        note(where + "signal line outside the model");
                        continue;
                    }
                    // The component and the point number must both match. A line stored at point 2
                    // that names this component but point 1 is reported, as is one that names
                    // another component.
                    const bool agrees = input_side
                                            ? line->get_input_component() == &component &&
                                                  line->get_input_connection_point() == point
                                            : line->get_output_component() == &component &&
                                                  line->get_output_connection_point() == point;
                    if (!agrees) {
                        note(where + line->get_complete_name_spec() + " names another end");
                    }
                }
            }
        }
    }

    // The way back from check_component: a component the node lists must belong to the model and
    // hold this node.
    void check_node(flumo_node& node) {
        const std::string name = node.get_complete_name_spec();
        for (flumo_component* component : node.get_connected_components()) {
            if (!holds_component(component)) {
                note(name + ": lists a component outside the model");
                continue;
            }
            // The node's list gives components without point numbers, so the node may be at any of
            // the component's points, and one hit is enough.
            bool holds = false;
            for (int point = 1; point <= node_points(*component); ++point) {
                // The connected test stands before get_connected_node, so the node is fetched just
                // for a point that has one.
                holds = holds || (component->is_node_connected(point) &&
                                  &component->get_connected_node(point) == &node);
            }
            if (!holds) {
                note(name + ": lists " + component->get_complete_name_spec() +
                     ", which does not hold the node");
            }
        }
    }

    // Checks one end of a line against the component it names. The point comes from the line
    // itself, so a component that stores the line at another point or on the other side is
    // reported too.
    void check_line_end(flumo_sig_line& line, flumo_component* end, int point, bool input_side) {
        const std::string name = line.get_complete_name_spec();
        // A line in the model must have both ends. With a null end there is nothing more to ask,
        // so the check stops here.
        if (end == nullptr) {
            note(name + (input_side ? ": no destination" : ": no source"));
            return;
        }
        // Has to precede the look at the stored lines: an end of another model may well store the
        // line, and the joint would then appear to agree.
        if (!holds_component(end)) {
            note(name + ": an end outside the model");
            return;
        }
        const auto stored = stored_lines(*end, point, input_side);
        if (std::find(stored.begin(), stored.end(), &line) == stored.end()) {
            note(name + ": " + end->get_complete_name_spec() + " does not store the line");
        }
    }

    // The output component is the line's source and is checked on its output side; the input
    // component is the destination, checked on its input side.
    void check_line(flumo_sig_line& line) {
        check_line_end(line, line.get_output_component(), line.get_output_connection_point(),
                       false);
        check_line_end(line, line.get_input_component(), line.get_input_connection_point(), true);
    }

    // An item must be filed under the key it reports. map_holds depends on this, because it
    // searches by the item's own key: an item filed under another one would be called outside the
    // model.
    template <typename Map> void check_keys(Map& items, const std::string& kind) {
        for (auto& [key, item] : items) {
            if (key != item.get_key_as_string()) {
                note(kind + " under " + key + " has the key " + item.get_key_as_string());
            }
        }
    }

    // Compares a name index with its container in two steps: no spec may be entered twice, and the
    // spec of every item in the container must be found.
    template <typename Map, typename Index>
    void check_pointer_index(Map& items, const Index& index, const std::string& kind) {
        std::set<std::string> held;
        for (const auto& [spec, item] : index.entries()) {
            // insert reports false for a spec that is already in the set, which is how the second
            // entry of a pair is caught.
            if (!held.insert(spec).second) {
                note(kind + " index entry " + spec + " held by two items");
            }
        }
        for (auto& [key, item] : items) {
            // The index is asked in the stored form of the name, so the item's spec has to go
            // through the same conversion before the lookup.
            if (!index.contains(stored_name_form(item.get_complete_name_spec()))) {
                note(kind + " " + item.get_complete_name_spec() + " missing from its index");
            }
        }
    }

    // The map's own index by spec and by keyword answers as a walk over its
    // items in key order does.
    template <typename Map> void check_map_indexes(Map& items, const std::string& kind) {
        using item_type = typename Map::mapped_type;
        // Holds the expected answers, built without the indexes under test. emplace leaves an
        // existing entry alone, so of two items with the same spec under N0000003 and N0000008 the
        // first one met, N0000003, stays.
        std::map<std::string, item_type*> first_of_spec;
        std::map<std::string, std::vector<item_type*>> of_keyword;
        for (auto& [key, item] : items) {
            first_of_spec.emplace(stored_name_form(item.get_complete_name_spec()), &item);
            for (const std::string& keyword : item.get_keywords()) {
                auto& listed = of_keyword[keyword];
                // An item that names a keyword twice is listed once. Its keywords are read one
                // after another, so a repeat can only find the item itself at the end of the list,
                // and comparing with the last entry is enough.
                if (listed.empty() || listed.back() != &item) {
                    listed.push_back(&item);
                }
            }
        }
        for (const auto& [spec, first] : first_of_spec) {
            if (items.first_with_spec(spec) != first) {
                note(kind + " index by spec gives another item for " + spec);
            }
        }
        // The loop above asks for specs that exist, which an index answering yes to everything
        // would also pass; this asks for one that does not.
        if (items.has_spec("no such item spec")) {
            note(kind + " index by spec holds a spec that no item has");
        }
        for (const auto& [keyword, listed] : of_keyword) {
            // Vectors are compared with their order, so the right items in another order also
            // count as a disagreement.
            if (items.with_keyword(keyword) != listed) {
                note(kind + " index by keyword differs for " + keyword);
            }
        }
    }

    // Three records of the signal lines have to agree: the list of keys, the index that counts
    // them and the map of lines. The list is compared with the map in both directions, since
    // either may have an entry the other lacks.
    void check_sig_line_keys() {
        // Keeps how often a key is listed, not just whether it is. If the list holds one key
        // twice, the index must answer 2 for it.
        std::map<std::string, int> counted;
        for (const std::string& key : state.sig_line_keys()) {
            ++counted[key];
            if (!state.signal_lines().contains(key)) {
                note("sig_line_keys lists " + key + ", which is no signal line");
            }
        }
        for (const auto& [key, count] : counted) {
            if (state.sig_line_key_list().count(key) != static_cast<std::size_t>(count)) {
                note("the signal-line key index disagrees with sig_line_keys for " + key);
            }
        }
        for (auto& [key, line] : state.signal_lines()) {
            if (!counted.contains(key)) {
                note("signal line " + key + " missing from sig_line_keys");
            }
        }
    }

    void check_counts() {
        // Works in long, so that stored counts and container sizes, which are unsigned, can be
        // compared and printed the same way.
        auto compare = [this](const std::string& what, long count, long expected) {
            if (count != expected) {
                note(what + " is " + std::to_string(count) + ", expected " +
                     std::to_string(expected));
            }
        };
        compare("num_phys_comps", state.num_phys_comps(),
                static_cast<long>(state.physical_components().size()));
        compare("num_ctrl_comps", state.num_ctrl_comps(),
                static_cast<long>(state.control_components().size()));
        long tanks = 0;
        for (auto& [key, component] : state.physical_components()) {
            // The comparison yields 0 or 1, so the sum is the number of such tanks, and
            // number_of_species must equal it exactly.
            tanks += component.get_type_name() == "Multi species supplier tank";
        }
        compare("number_of_species", state.number_of_species(), tanks);
        // Deleting a node or a line does not lower these counts.
        if (state.num_nodes() < static_cast<long>(state.nodes().size())) {
            note("num_nodes is below the number of nodes");
        }
        // Hence a lower bound and not an equality: a count of 3 with 2 lines held passes, a count
        // of 1 with 2 held does not.
        if (state.num_sig_lines() < static_cast<long>(state.signal_lines().size())) {
            note("num_sig_lines is below the number of signal lines");
        }
    }

    // Goes through the joints first, from components, nodes and lines in turn, and then through
    // keys, indexes and counts. No step stops the ones after it, so a single broken joint can
    // appear in several texts, once from each side.
    void run() {
        for (auto& [key, component] : state.physical_components()) {
            check_component(component);
        }
        for (auto& [key, component] : state.control_components()) {
            check_component(component);
        }
        for (auto& [key, node] : state.nodes()) {
            check_node(node);
        }
        for (auto& [key, line] : state.signal_lines()) {
            check_line(line);
        }
        check_keys(state.physical_components(), "physical component");
        check_keys(state.control_components(), "control component");
        check_keys(state.nodes(), "node");
        check_keys(state.signal_lines(), "signal line");
        // The separate name indexes cover physical components and nodes; the indexes inside the
        // maps are checked for the four containers.
        check_pointer_index(state.physical_components(), state.phys_comp_index(), "physical");
        check_pointer_index(state.nodes(), state.node_index(), "node");
        check_map_indexes(state.physical_components(), "physical");
        check_map_indexes(state.control_components(), "control");
        check_map_indexes(state.nodes(), "node");
        check_map_indexes(state.signal_lines(), "signal line");
        check_sig_line_keys();
        check_counts();
    }
};

} // namespace joint_integrity_detail

// Every disagreement found, one text each; empty when the model is sound.
inline std::vector<std::string> joint_integrity_problems(flumo_model& model) {
    // Made anew for each call, so the texts of an earlier check do not return in this one.
    joint_integrity_detail::checker checker(model);
    checker.run();
    return checker.problems;
}
