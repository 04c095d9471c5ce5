// Property templates of control types and node types; none of these sets is
// kept here (merged node sets are kept by get_property_templates).
#include <stdexcept>
#include <utility>

#include "definitions/definition_records.h"
#include "definitions/flumo_definitions.h"

// When two records share a description, the later one replaces the earlier. The index is the
// record's position in the file, not the size of the map: if records 0 and 2 have the same
// description, the surviving template carries index 2 and index 0 is not used.
flumo_property_map flumo_definitions::build_later_wins_inputs(
    const std::string& key, const std::string& group, const std::string& attribute, char spec_code,
    const std::string& postfix, flumo_property_types type, bool set_output_index) {
    const int count =
        read_record_count(def_file, group, attribute, type_owner(key), max_input_records);
    flumo_property_map templates;
    const auto records = read_input_records(def_file, group, count, false, type_owner(key));
    for (size_t i = 0; i < records.size(); ++i) {
        const int index = static_cast<int>(i);
        // The reference points at the entry inside the map, whether it was inserted or
        // overwritten, so the steps below change the stored template and not a temporary copy.
        flumo_property& stored =
            templates
                .insert_or_assign(records[i].description,
                                  template_from_input(records[i], index, spec_code, postfix, type))
                .first->second;
        if (set_output_index) {
            stored.set_hos_index(index);
        }
        add_input_details(stored, records[i], index, 'C', key);
    }
    return templates;
}

flumo_property_map flumo_definitions::build_ctrl_input_templates(std::string key) {
    return build_later_wins_inputs(key, key + "_CTR", "N_ctr_specs", 'C', "CIS", CIS, true);
}

flumo_property_map flumo_definitions::build_ctrl_output_templates(std::string key) {
    const int channels = checked_count(read_first_int(def_file, key + "_CTR", "N_output_chanl"),
                                       max_channels, "N_output_chanl", type_owner(key));
    flumo_property_map templates;
    // The index is raised before each use, so the first template gets 0. With two channels it
    // stands at 1 when it is handed to the output templates below.
    int index = -1;
    for (int i = 1; i <= channels; ++i) {
        // The description is also the map key, so several channels need distinct ones: two
        // channels give "Output channel 1" and "Output channel 2", while a single channel goes
        // unnumbered.
        const std::string description =
            channels == 1 ? "Output channel" : "Output channel " + std::to_string(i);
        templates.insert_or_assign(
            description, flumo_property(++index, description, '0', 'R', "CHANNEL", "dimless",
                                        GLO_QUANT, "OC", 0.0f, 0.0f, 0.0f, "", 0, ' ', 0));
    }
    add_output_templates(templates, key + "_COS", "N_ctr_out_specs", "COS", COS, index, key, true);
    add_output_templates(templates, key + "_COV", "N_ctr_out_specs", "COV", COV, index, key, true);
    return templates;
}

flumo_property_map flumo_definitions::build_node_input_templates(std::string key) {
    return build_later_wins_inputs(key, key + "_NOD", "N_hydr_inp_specs", '0', "NIS", NIS, false);
}

// Each character of the text is looked up as one quantity symbol, and a single unknown symbol
// abandons the whole set with an exception. Global quantities come first, then the two groups of
// output specs.
flumo_property_map flumo_definitions::build_node_output_templates(std::string key) {
    const std::string symbols = read_first_text(def_file, key + "_NOD", "Node_outp_quant", 16);
    const auto quantities = read_global_quantities(def_file);
    flumo_property_map templates;
    int index = -1;
    for (char symbol : symbols) {
        const quantity_record* quantity = find_quantity(quantities, symbol);
        if (quantity == nullptr) {
            throw std::out_of_range(std::string("Cannot find ") + symbol +
                                    " in node output quantity list");
        }
        // The map is keyed by quantity name. If a name comes up twice, the later template stays,
        // and the index still advances for both.
        templates.insert_or_assign(quantity->name,
                                   quantity_template(++index, quantity->name, *quantity, symbol));
    }
    add_output_templates(templates, key + "_NOS", "N_hydr_out_specs", "NOS", NOS, index, key, true);
    add_output_templates(templates, key + "_NOV", "N_hydr_out_specs", "NOV", NOV, index, key, true);
    return templates;
}
