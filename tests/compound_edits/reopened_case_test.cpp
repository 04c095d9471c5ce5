// The compound edits and the runs on two fixtures: a network built in memory
// and never saved, and the same network saved and opened again. Both must
// give the same network, the same case file after a save, and a case file
// whose every key reference (a component's nodes, a sensor's link, a signal
// line's ends) names a live item of the case.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "compound_fixture.h"
#include "container/vexis_file.h"
#include "model/case_file_layout.h"

namespace {

namespace layout = case_layout;
namespace el = case_layout::elements;
namespace gr = case_layout::groups;

// Reads one text element of cells 1 to `cells` into a flat list, cell after cell. With an element
// count of 2, three cells give 6 texts, and the second text of cell 2 is at index 1 * 2 + 1 = 3.
// The loops below index by that rule.
std::vector<std::string> file_texts(vexis_file& file, const layout::group_def& group,
                                    const layout::element_def& element, int cells) {
    std::vector<std::string> texts(static_cast<std::size_t>(cells * element.count));
    // A group without cells gives an empty list and no read, so callers can loop over it without a
    // check of their own.
    if (cells > 0) {
        file.get_string_element(std::string(group.name), std::string(element.name), 1, cells, 1,
                                file.get_element_size(std::string(element.name)), texts);
    }
    return texts;
}

// Every key that the case file refers to and that no live cell holds, as
// "<group> cell <n>: <element> <key>".
std::vector<std::string> dangling_file_keys(const std::string& case_path) {
    vexis_file file(case_path);
    file.open('r');
    const std::string free_text(layout::free_key);
    const std::string unreferenced(layout::unreferenced_key);
    // Sets `cells` to the group's highest index before reading, as the count is needed again for
    // the other elements of that group. The list keeps the free cells too, so that index n still
    // belongs to cell n + 1.
    auto live_keys = [&](const layout::group_def& group, const layout::element_def& key,
                         int& cells) {
        cells = file.get_maxdim_index(std::string(group.name));
        return file_texts(file, group, key, cells);
    };
    int components = 0;
    int nodes = 0;
    int controls = 0;
    int lines = 0;
    const auto component_keys = live_keys(gr::h_components, el::h_comp_key, components);
    const auto node_keys = live_keys(gr::h_nodes, el::h_node_key, nodes);
    const auto control_keys = live_keys(gr::c_components, el::c_comp_key, controls);
    const auto line_keys = live_keys(gr::signal_lines, el::sig_line_key, lines);
    // Free cells hold the free text in these lists, so a plain search would find a reference that
    // is itself the free text. It is ruled out first.
    auto holds = [&](const std::vector<std::string>& keys, const std::string& key) {
        return key != free_text && std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    std::vector<std::string> dangling;
    auto note = [&](const layout::group_def& group, int cell, const layout::element_def& element,
                    const std::string& key) {
        dangling.push_back(std::string(group.name) + " cell " + std::to_string(cell) + ": " +
                           std::string(element.name) + " " + key);
    };

    const auto joints = file_texts(file, gr::h_components, el::h_node_keys, components);
    for (int cell = 0; cell < components; ++cell) {
        // What a free cell still holds in its other elements refers to nothing, so it is not
        // checked.
        if (component_keys[cell] == free_text) {
            continue;
        }
        for (int point = 0; point < el::h_node_keys.count; ++point) {
            const std::string& key = joints[cell * el::h_node_keys.count + point];
            // The unreferenced text and an empty text both mark a point without a node, which is
            // allowed. Other texts must name a live node.
            if (key != unreferenced && !key.empty() && !holds(node_keys, key)) {
                note(gr::h_components, cell + 1, el::h_node_keys, key);
            }
        }
    }
    // The physical component key element is read from the control group here, where it holds what
    // a sensor is linked to.
    const auto links = file_texts(file, gr::c_components, el::h_comp_key, controls);
    std::vector<int> link_kinds(static_cast<std::size_t>(controls));
    if (controls > 0) {
        file.get_int_element(std::string(gr::c_components.name),
                             std::string(el::c_comp_hcomp_con.name), 1, controls, 1, link_kinds);
    }
    for (int cell = 0; cell < controls; ++cell) {
        if (control_keys[cell] == free_text || links[cell].empty()) {
            continue;
        }
        // A link may name a node only when its kind is 1. With another kind, a live node's key is
        // reported unless a physical component has that key as well.
        const bool to_node = link_kinds[cell] == 1 && holds(node_keys, links[cell]);
        if (!to_node && !holds(component_keys, links[cell])) {
            note(gr::c_components, cell + 1, el::h_comp_key, links[cell]);
        }
    }
    const auto ends = file_texts(file, gr::signal_lines, el::c_comp_keys, lines);
    for (int cell = 0; cell < lines; ++cell) {
        if (line_keys[cell] == free_text) {
            continue;
        }
        // The fixed 2 must equal the count of the element, because file_texts spaces the cells by
        // that count.
        for (int end = 0; end < 2; ++end) {
            const std::string& key = ends[cell * 2 + end];
            // An end may be a physical or a control component. Unlike a pipe joint, an end has no
            // exception for an empty or unreferenced key, so a live line needs both ends.
            if (!holds(component_keys, key) && !holds(control_keys, key)) {
                note(gr::signal_lines, cell + 1, el::c_comp_keys, key);
            }
        }
    }
    file.close();
    return dangling;
}

// Gives the value with a leading space, so that callers can append one after the other. The table
// case comes first and does not ask for the specification status; an unspecified string or scalar
// gives an empty text.
std::string value_text(flumo_property& property) {
    if (property.has_table()) {
        std::string text;
        const flumo_table& table = std::as_const(property).get_table();
        for (const std::string& column : table.get_descriptions()) {
            // Columns without data and those of type 'S' are left out, because the rest are read
            // as floats.
            if (!table.has_data(column) || table.get_table_type(column) == 'S') {
                continue;
            }
            text += " " + column + "=";
            for (float value : table.get_float_column(column)) {
                text += std::to_string(value) + ",";
            }
        }
        return text;
    }
    if (!property.get_spec_status()) {
        return "";
    }
    if (property.has_string()) {
        return " " + property.get_description() + "=" + property.get_selected_item();
    }
    if (property.has_scalar()) {
        return " " + property.get_description() + "=" + std::to_string(property.get_scalar_float());
    }
    return "";
}

std::string inputs_of(flumo_item& item) {
    // A pipe's profile in "Length" mode follows its length; a save makes it.
    const bool derived_profile = item.contains_property("Geometry input") &&
                                 item.get_property("Geometry input").get_scalar_str() == "Length";
    std::string text;
    for (flumo_property* property : item.get_all_properties()) {
        // Only this one property is passed over. In "Length" mode, a difference in the profile
        // therefore does not show in network_text, while in the other modes it does.
        if (derived_profile && property->get_description() == "Profile") {
            continue;
        }
        // Properties that are not inputs are left out, so the results of a run do not enter the
        // comparison.
        if (property->is_input()) {
            text += value_text(*property);
        }
    }
    return text;
}

std::string key_of(const flumo_item* item) {
    return item == nullptr ? std::string("-") : item->get_key_as_string();
}

// The whole network as text, item by item in key order: keys, names, types,
// joints and input values.
std::string network_text(flumo_model& model) {
    flumo_model_test_access state(model);
    // Components, nodes and signal lines share one map, sorted by key, so the order in which the
    // containers hold them has no effect on the text. Two items with the same key would leave only
    // the later one's text.
    std::map<std::string, std::string> items;
    for (auto* kind : {&state.physical_components(), &state.control_components()}) {
        for (auto& [key, component] : *kind) {
            std::string text =
                component.get_complete_name_spec() + " [" + component.get_type_name() + "] nodes:";
            // A component that reports no connection points is still asked for point 1, so its
            // text shows a node key or "-" there.
            const int points = std::max(component.get_number_of_connnect_points(), 1);
            for (int point = 1; point <= points; ++point) {
                text += " " + (component.is_node_connected(point)
                                   ? component.get_connected_node(point).get_key_as_string()
                                   : std::string("-"));
            }
            text += inputs_of(component);
            items[key] = text;
        }
    }
    for (auto& [key, node] : state.nodes()) {
        std::vector<std::string> listed;
        for (flumo_component* component : node.get_connected_components()) {
            listed.push_back(component->get_key_as_string());
        }
        // The order of a node's list can depend on the order in which the connections were made or
        // read, which is no difference between networks.
        std::sort(listed.begin(), listed.end());
        std::string text = node.get_complete_name_spec() + " [" + node.get_type_name() + "]";
        for (const std::string& component : listed) {
            text += " " + component;
        }
        items[key] = text + inputs_of(node);
    }
    for (auto& [key, line] : state.signal_lines()) {
        items[key] = key_of(line.get_output_component()) + " " +
                     std::to_string(line.get_output_connection_point()) + " -> " +
                     key_of(line.get_input_component()) + " " +
                     std::to_string(line.get_input_connection_point()) + " " +
                     line.get_signal_line_type();
    }
    std::ostringstream text;
    // The number of species belongs to no item, so without this row a change in it would go
    // unnoticed.
    text << "species " << model.get_number_of_species() << "\n";
    for (const auto& [key, item] : items) {
        text << key << " " << item << "\n";
    }
    return text.str();
}

// The case's global variables, modes and options and units, which opening a
// case does not read yet.
void read_settings(flumo_model& model) {
    // The presence of this property tells that the general items are already there, so a repeated
    // call reads nothing.
    if (!model.has_property("Engineering mode")) {
        flumo_model_test_access(model).read_general_items();
    }
}

flumo_component& filled_pipe(flumo_model& model, const std::string& name, float length,
                             float diameter, float wave_speed) {
    flumo_component& pipe = model.add_component("Pipe", {0.0f, 0.0f}, name);
    pipe.get_property("Length").set_scalar(length);
    pipe.get_property("Inner diameter").set_scalar(diameter);
    pipe.get_property("Wave speed mode").set_scalar(std::string("Specified"));
    pipe.get_property("Specified wave speed").set_scalar(wave_speed);
    return pipe;
}

// Node - Pipe A - node - Pipe B - node - Pipe C - node; a sensor measures
// A at its point 1, one measures B along its length at 50 m, one measures C
// at its point 2 and one sits on the node between B and C.
void build_chain(flumo_model& model) {
    // Both fixtures are built by this same sequence of calls. Items draw their keys from a
    // counter, so another order in one of them would give other keys and make the texts differ.
    model.switch_to_transient_mode();
    flumo_component& a = filled_pipe(model, "A", 100.0f, 0.5f, 1000.0f);
    flumo_component& b = filled_pipe(model, "B", 300.0f, 0.4f, 500.0f);
    flumo_component& c = filled_pipe(model, "C", 200.0f, 0.3f, 800.0f);
    model.connect(a, 1, model.add_node("Hydraulic node", {0.0f, 0.0f}));
    model.connect(a, 2, b, 1);
    // Connecting two pipe ends returns the node that joins them. The cast to flumo_node is not
    // checked at run time and relies on that.
    flumo_node& middle = static_cast<flumo_node&>(model.connect(b, 2, c, 1));
    middle.get_property("Elevation").set_scalar(4.0f);
    model.connect(c, 2, model.add_node("Hydraulic node", {0.0f, 0.0f}));
    // Points 1 and 2 are the pipe's ends, and 3 stands for a place along its length. Only the
    // sensor on B therefore gets a location other than 0.
    const std::vector<std::pair<flumo_component*, int>> measured = {{&a, 1}, {&b, 3}, {&c, 2}};
    for (const auto& [pipe, point] : measured) {
        flumo_component& sensor =
            model.add_component("Sensor", {0.0f, 0.0f}, "On " + pipe->get_name());
        model.connect(*pipe, point, sensor, 1);
        sensor.get_property("Meas location").set_scalar(point == 3 ? 50.0f : 0.0f);
    }
    model.connect(model.add_component("Sensor", {0.0f, 0.0f}, "On middle"), 1, middle);
}

struct edit_case {
    const char* name;
    // Called once for each of the two models, so it has to look up its items in the model it is
    // given and keep no references between calls.
    std::function<void(flumo_model&)> edit;
    // The edit saves the case itself (a run saves what it computes from).
    bool saves = false;
};

const edit_case edit_cases[] = {
    {"merge_pipes",
     [](flumo_model& m) {
         // Both pipes carry a sensor, so the links and signal lines of the pipe that goes come
         // under the check for dangling keys.
         m.merge_pipes(m.get_component("Pipe A"), m.get_component("Pipe B"), 1);
     }},
    {"merge_nodes",
     [](flumo_model& m) {
         flumo_component& a = m.get_component("Pipe A");
         // Both nodes are fetched before the disconnect, since a free point has no node to return.
         // After it, the kept node has no pipe left and gets its connection from the merge alone.
         flumo_node& kept = a.get_connected_node(1);
         flumo_component& c = m.get_component("Pipe C");
         flumo_node& removed = c.get_connected_node(2);
         m.disconnect(a, 1);
         m.merge_nodes(kept, removed);
     }},
    {"split_pipe",
     [](flumo_model& m) {
         // The heights of the ends, which a save takes from the nodes.
         flumo_component& b = m.get_component("Pipe B");
         b.get_property("Profile").get_table().set_float_column("Height", {0.0f, 4.0f});
         // The cut at 120 m leaves parts of 120 m and 180 m, with the sensor's 50 m inside the
         // first. The height at the cut is 4 * 120 / 300 = 1.6.
         m.split_pipe(b, 120.0f);
     }},
    {"retype_pipe_to_multi_species_tank",
     [](flumo_model& m) { m.change_comp_type("Pipe C", "Multi species supplier tank"); }},
    {"retype_measured_pipes",
     [](flumo_model& m) {
         // Each of these pipes is measured at one of its ends, so the retyped components must
         // still be valid targets for the sensors' links.
         m.change_comp_type("Pipe A", "Control valve");
         m.change_comp_type("Pipe C", "Tee piece");
     }},
    {"retype_sensor_and_node",
     [](flumo_model& m) {
         m.change_comp_type("Sensor On B", "Sensor");
         const std::string middle =
             m.get_component("Pipe B").get_connected_node(2).get_complete_name_spec();
         m.change_node_type(middle, "Hydraulic node");
     }},
    {"delete_items",
     [](flumo_model& m) {
         // The sensor on B goes before its pipe. The sensor on A goes after the node at its
         // measured point was deleted, so both orders are covered.
         flumo_node& start = m.get_component("Pipe A").get_connected_node(1);
         m.delete_component(m.get_component("Sensor On B"));
         m.delete_component(m.get_component("Pipe B"));
         m.delete_node(start);
         m.delete_component(m.get_component("Sensor On A"));
     }},
    {"copy_a_model_into_it",
     [](flumo_model& m) {
         const std::string path = m.get_case_path();
         // Replaces the four characters of the extension, so "reopened.hyi" gives
         // "reopened_source.hyi". The name follows the model's own case, which keeps the sources
         // of the two models apart.
         const std::string copy_path = path.substr(0, path.size() - 4) + "_source.hyi";
         std::filesystem::copy_file(std::string(FLUMO_SAMPLE_BIN) + "untitled.hyi", copy_path,
                                    std::filesystem::copy_options::overwrite_existing);
         // The source model is destroyed when the edit ends, so the copied items must not depend
         // on it afterwards. It holds the same names as the target, which makes every copied
         // component meet a name already in use.
         flumo_model source(copy_path, FLUMO_SAMPLE_BIN);
         read_settings(source);
         build_chain(source);
         m.copy_all_from_model(source, 0.0f, 500.0f);
     }},
    {"steady_run_after_node_and_sensor_inputs_changed",
     [](flumo_model& m) {
         // Without signal lines: a saved line counts as changed at every
         // later save.
         for (const char* sensor : {"Sensor On A", "Sensor On B", "Sensor On C"}) {
             m.delete_component(m.get_component(sensor));
         }
         // Saving first makes the two inputs below the only changes since the last save, and the
         // run has to notice them by itself.
         m.save_model_input();
         m.get_component("Pipe C").get_connected_node(1).get_property("Elevation").set_scalar(9.5f);
         m.get_component("Sensor On middle").get_property("Meas location").set_scalar(75.0f);
         m.run_steady();
     },
     true},
};

} // namespace

class reopened_case_test : public compound_fixture,
                           public ::testing::WithParamInterface<edit_case> {
  protected:
    // The chain built in `model`, never saved, and the same chain built in
    // a case of its own, saved and opened again.
    void build_both() {
        // Only the reopened network is ever saved here. `model` stays as built until the test
        // edits it, which is the difference that the test is about.
        build_chain(*model);
        reopened = open_case("reopened.hyi");
        read_settings(*reopened);
        build_chain(*reopened);
        reopened->save_model_input();
        // The path is copied before the model is destroyed, and the model is destroyed before the
        // case is opened again, so that two models never have the file at once.
        const std::string path = reopened->get_case_path();
        reopened.reset();
        reopened = std::make_unique<flumo_model>(path, FLUMO_SAMPLE_BIN);
        read_settings(*reopened);
        // A save draws key numbers for specification cells and table
        // chains: the built network counts on from the same number, so that
        // the items an edit makes get the same keys in both.
        access().seq_counter() = flumo_model_test_access(*reopened).seq_counter();
    }
    void TearDown() override {
        reopened.reset();
        compound_fixture::TearDown();
    }

    std::unique_ptr<flumo_model> reopened;
};

TEST_P(reopened_case_test, built_and_reopened_networks_give_the_same_result) {
    const edit_case& c = GetParam();
    build_both();
    // Without equal networks at the start, a difference after the edit could not be put down to
    // the edit, so the test stops here.
    ASSERT_EQ(network_text(*reopened), network_text(*model));

    for (flumo_model* edited : {model.get(), reopened.get()}) {
        SCOPED_TRACE(edited == model.get() ? "built in memory" : "saved and reopened");
        // A refused edit may leave a model partly changed, and the comparisons after it would then
        // say nothing.
        ASSERT_EQ(refusal_of([&] { c.edit(*edited); }), "none");
        EXPECT_THAT(joint_integrity_problems(*edited), ::testing::IsEmpty());
        EXPECT_TRUE(matches_reopened(*edited, FLUMO_SAMPLE_BIN, !c.saves));
    }
    // Taken from the network built in memory, this text is the reference for the reopened one and
    // for both saved cases.
    const std::string edited = network_text(*model);
    EXPECT_EQ(network_text(*reopened), edited);

    for (flumo_model* saved : {model.get(), reopened.get()}) {
        SCOPED_TRACE(saved == model.get() ? "built in memory" : "saved and reopened");
        // A case whose edit saves is checked as the edit left its file. A further save here could
        // hide an input that the run did not write.
        if (!c.saves) {
            saved->save_model_input();
        }
        EXPECT_THAT(dangling_file_keys(saved->get_case_path()), ::testing::IsEmpty());
        // What the case file holds now is what the model holds.
        flumo_model again(saved->get_case_path(), FLUMO_SAMPLE_BIN);
        read_settings(again);
        EXPECT_EQ(network_text(again), edited);
    }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(compound_edits_and_runs, reopened_case_test,
                         ::testing::ValuesIn(edit_cases),
                         [](const auto& info) { return std::string(info.param.name); });
