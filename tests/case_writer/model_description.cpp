/*
 * Renders a model as a map from item key to lines of text, so that two states of a model can be
 * compared with one equality. describe takes the components, nodes and signal lines in turn,
 * builds their lines with item_lines and describe_inputs, and adds entries for the globals and the
 * units. save_bookkeeping makes a map of the same shape from the cell numbers, keys and counters
 * that a save assigns. The lines of an entry are compared in order, so a changed order of
 * properties or columns counts as a difference too.
 */
#include "model_description.h"

#include <sstream>

#include "../model/model_test_access.h"
#include "items/flumo_sig_line.h"

namespace {

// The separator depends on the text so far, not on the position: {"main", "two words"} gives
// "main|two words", and an empty list gives an empty text.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : "|") + part;
    }
    return text;
}

// The comma depends on the index, so an empty first text keeps its place: {"", "a"} gives ",a".
// Floats are written with the stream's default of six significant digits; values that differ only
// beyond those give the same text.
template <class Value> std::string listed(const std::vector<Value>& values) {
    std::ostringstream text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        text << (i == 0 ? "" : ",") << values[i];
    }
    return text.str();
}

// Appends one line per column, such as "owner/column [unit] = 0.25,0.75". A column without rows
// still gets its line, with nothing after the equals sign, so a missing column and an empty one
// differ.
void describe_table(const flumo_table& table, const std::string& owner,
                    std::vector<std::string>& lines) {
    for (const std::string& column : table.get_descriptions()) {
        const std::string cells = table.is_string_column(column)
                                      ? listed(table.get_string_column(column))
                                      : listed(table.get_float_column(column));
        lines.push_back(owner + "/" + column + " [" + table.get_unit(column) + "] = " + cells);
    }
}

// Appends the properties of one input type and skips the others, which lets the caller pick the
// specifications that belong to the kind of item.
void describe_inputs(const flumo_item& item, flumo_property_types input_type,
                     std::vector<std::string>& lines) {
    for (const auto& [description, property] : item) {
        if (property.get_property_type() != input_type) {
            continue;
        }
        // A table property is described by its columns alone; the scalar reading below is not
        // reached for it.
        if (property.has_table()) {
            describe_table(property.get_table(), description, lines);
            continue;
        }
        // An unset property is written as "Length unset", without its number, so whatever value it
        // holds then cannot cause a difference. A set one reads "Length = 120".
        std::string line = description + (property.get_spec_status() ? " = " : " unset");
        if (property.get_spec_status()) {
            line += listed(std::vector<float>{property.get_scalar_float()});
        }
        // A choice shows both its number and the text it selects, so a number that points to
        // another entry after a reload is noticed.
        if (property.has_string() && property.get_spec_status()) {
            line += " (" + property.get_selected_item() + ")";
        }
        lines.push_back(line);
    }
}

std::vector<std::string> item_lines(const flumo_item& item, bool with_position) {
    std::vector<std::string> lines{"name " + item.get_complete_name_spec(),
                                   "comment " + item.get_comment(),
                                   "keywords " + joined(item.get_keywords()),
                                   "user " + item.get_user_name(),
                                   "date " + item.get_date_mod(),
                                   "disused " + std::to_string(item.is_disused())};
    // Signal lines leave this out: the case file keeps no position for them, so a reopened line
    // could not match.
    if (with_position) {
        lines.push_back("position " + listed(item.get_position()));
    }
    return lines;
}

// The input type also tells the kind of component: HIS stands for a physical one and adds the
// model, material and element lines. The last argument is the highest connection point to look at.
std::vector<std::string> component_lines(flumo_component& component, flumo_property_types inputs,
                                         int points) {
    std::vector<std::string> lines = item_lines(component, true);
    lines.push_back("reference " + component.get_ref_id());
    lines.push_back("sequence " + std::to_string(component.get_sequence_number()));
    lines.push_back("angle " + listed(std::vector<float>{component.get_angle_rad()}));
    if (inputs == HIS) {
        lines.push_back("model " + component.get_model_name());
        lines.push_back("material " + component.get_material_name());
        lines.push_back("elements " + std::to_string(component.get_num_elements()));
    }
    // Points count from 1. An unconnected point gives no line, so a lost joint shows as a missing
    // line.
    for (int point = 1; point <= points; ++point) {
        if (component.is_node_connected(point)) {
            lines.push_back("node at " + std::to_string(point) + ": " +
                            component.get_connected_node(point).get_key_as_string());
        }
    }
    describe_inputs(component, inputs, lines);
    return lines;
}

} // namespace

model_description describe(flumo_model& model) {
    model_description description;
    for (flumo_component* component : model.get_all_components()) {
        // A physical component is described with its HIS inputs and all its connection points, any
        // other with its CIS inputs and point 1, where a sensor is joined to the node it measures.
        const bool physical = component->get_item_type() == flumo_type::physical;
        description[component->get_key_as_string()] =
            component_lines(*component, physical ? HIS : CIS,
                            physical ? component->get_number_of_connnect_points() : 1);
    }
    for (flumo_node* node : model.get_all_nodes()) {
        std::vector<std::string> lines = item_lines(*node, true);
        lines.push_back("sequence " + std::to_string(node->get_sequence_number()));
        describe_inputs(*node, NIS, lines);
        description[node->get_key_as_string()] = lines;
    }
    for (flumo_sig_line* line : model.get_all_signal_lines()) {
        std::vector<std::string> lines = item_lines(*line, false);
        lines.push_back("type " + line->get_signal_line_type());
        // Both end components are dereferenced, so a signal line must be connected at both ends
        // before its model is described.
        lines.push_back("from " + line->get_output_component()->get_key_as_string() + " at " +
                        std::to_string(line->get_output_connection_point()));
        lines.push_back("to " + line->get_input_component()->get_key_as_string() + " at " +
                        std::to_string(line->get_input_connection_point()));
        description[line->get_key_as_string()] = lines;
    }
    std::vector<std::string> globals;
    for (flumo_property* property : model.get_all_properties()) {
        if (property->has_table()) {
            describe_table(property->get_table(), property->get_description(), globals);
        } else {
            globals.push_back(property->get_description() + " = " +
                              listed(std::vector<float>{property->get_scalar_float()}));
        }
    }
    description["globals"] = globals;
    std::vector<std::string> units;
    for (const std::vector<std::string>& pair : model.get_case_units()) {
        units.push_back(joined(pair));
    }
    description["units"] = units;
    return description;
}

model_description save_bookkeeping(flumo_model& model) {
    flumo_model_test_access state(model);
    model_description bookkeeping;
    // Shared by all item kinds. The cell number is passed in because only components supply one;
    // nodes and signal lines pass 0, which makes that line constant for them.
    auto item_entry = [&](flumo_item& item, int cell) {
        std::vector<std::string> lines{"new " + std::to_string(item.is_new()),
                                       "cell " + std::to_string(cell),
                                       "group index " + std::to_string(item.get_group_index()),
                                       "operational " + std::to_string(item.get_oper_index()),
                                       "common " + std::to_string(item.get_com_index())};
        // Iterating over the item as const reaches its tables through const access, so taking the
        // bookkeeping does not alter what it records.
        for (const auto& [description, property] : std::as_const(item)) {
            if (!property.has_table()) {
                continue;
            }
            const flumo_table& table = property.get_table();
            for (const std::string& column : table.get_descriptions()) {
                lines.push_back(description + "/" + column + " key " + table.get_key(column));
            }
        }
        bookkeeping[item.get_key_as_string()] = lines;
    };
    // The braced list of pointers compiles only while both component maps have the same type.
    for (auto* map : {&state.physical_components(), &state.control_components()}) {
        for (auto& [key, component] : *map) {
            item_entry(component, component.get_comp_num());
        }
    }
    for (auto& [key, node] : state.nodes()) {
        item_entry(node, 0);
    }
    for (auto& [key, line] : state.signal_lines()) {
        item_entry(line, 0);
    }
    std::vector<std::string> counters{"seq_counter " + std::to_string(state.seq_counter()),
                                      "deleted nodes " + listed(state.deleted_nodes())};
    // Each index record is written with its cell and the key that follows it, so a relinked chain
    // shows even if its first key is unchanged.
    for (const auto& [key, record] : state.table_index()) {
        counters.push_back("index " + key + " cell " + std::to_string(record.index) + " next " +
                           record.next_key);
    }
    bookkeeping["counters"] = counters;
    return bookkeeping;
}
