/*
 * Puts a model on a copied sample case and places components and nodes straight into its
 * containers. A test writes an output, opens the model and only then adds items, because access()
 * needs the open model. Each add function stores the item under its key text, gives it the listed
 * properties and returns the stored item, whose key and properties then shape the index groups of
 * the next output.
 */
#include "output_fixture.h"

namespace {

void add_properties(flumo_item& item, const std::vector<output_property_spec>& properties) {
    for (const output_property_spec& spec : properties) {
        flumo_property& property = item[spec.description];
        property.set_description(spec.description);
        property.set_hyo_postfix(spec.postfix);
        // Set once the description and postfix are in place; index_rows later picks postfixes by
        // this type.
        property.settype();
        property.set_hos_index(spec.hos_index);
        property.set_number_of_elements(spec.elements);
        property.set_species_number(spec.species);
        property.set_connection_point(spec.connection_point);
    }
}

} // namespace

void output_fixture::SetUp() {
    model_fixture::SetUp();
    case_path = copy_of_template("case.hyi");
}

void output_fixture::TearDown() {
    // The model goes first, so that it does not outlive what the base fixture set up.
    model.reset();
    model_fixture::TearDown();
}

void output_fixture::open_model() {
    model = std::make_unique<flumo_model>(case_path, FLUMO_SAMPLE_BIN);
}

// Pads to eight characters, the width of a key in the file: 'H' and 12 give "H0000012". The key
// must be from 0 to 9999999, since with more digits the unsigned count of zeros would wrap.
std::string output_fixture::key_text(char letter, int key) {
    std::string digits = std::to_string(key);
    return std::string(1, letter) + std::string(7 - digits.size(), '0') + digits;
}

// A key must be used once per test: emplace hands back an item already stored under it, whose
// properties would then be written over.
flumo_component& output_fixture::add_physical(int key,
                                              const std::vector<output_property_spec>& properties,
                                              int num_elements) {
    const std::string name = "P" + std::to_string(key);
    auto& component =
        access()
            .physical_components()
            .emplace(key_text('H', key),
                     flumo_component(key, "PIPE", "PIPE1", "PIPE", name, physical, "PIPE", "Pipe"))
            .first->second;
    component.set_num_elements(num_elements);
    add_properties(component, properties);
    // Enters the stored component, not the temporary it was made from.
    access().phys_comp_index().enter(component);
    return component;
}

// Unlike the other two add functions, this one enters the item in no index.
flumo_component& output_fixture::add_control(int key,
                                             const std::vector<output_property_spec>& properties) {
    auto& component =
        access()
            .control_components()
            .emplace(key_text('C', key),
                     flumo_component(key, "Sensor", "SENSOR", "SENSOR", "S" + std::to_string(key),
                                     control, "", "Sensor"))
            .first->second;
    add_properties(component, properties);
    return component;
}

flumo_node& output_fixture::add_node(int key, const std::vector<output_property_spec>& properties) {
    auto& node =
        access()
            .nodes()
            .emplace(key_text('N', key), flumo_node(key, "Hydraulic node", "HNODE", "HNODE",
                                                    "N" + std::to_string(key), "Hydraulic node"))
            .first->second;
    add_properties(node, properties);
    access().node_index().enter(node);
    return node;
}

output_writer::first_rows_by_postfix output_fixture::index_rows(const flumo_item& item,
                                                                const std::string& postfix,
                                                                const std::vector<int>& rows) {
    output_writer::first_rows_by_postfix first_rows;
    for (const auto& [description, property] : item) {
        const flumo_property_types type = property.get_property_type();
        // Properties of other types have no rows in the output, so they get no list.
        if (type == GLO_QUANT || type == HOS || type == HOV || type == NOS || type == NOV) {
            first_rows[property.get_hyo_postfix()] = std::vector<int>(rows.size(), 0);
        }
    }
    // Comes after the loop, which has just filled this postfix with zeros if the item has it.
    first_rows[postfix] = rows;
    return first_rows;
}

// Runs after `fill` and before the writer closes. It goes by the flags alone, so a test that
// writes one of these groups must set its flag.
void output_fixture::write_missing_groups(output_writer::output_file_writer& writer,
                                          const output_contents& contents) {
    if (!contents.physical_index) {
        writer.write_physical_index({}, {});
    }
    if (!contents.node_index) {
        writer.write_node_index({}, {});
    }
    if (!contents.control_index) {
        writer.write_control_index({}, {}, {}, {});
    }
    if (!contents.steady_messages) {
        writer.write_messages("STEADY_MESSAGE", {});
    }
    if (!contents.unsteady_messages) {
        writer.write_messages("UNSTEADY_MESSAGE", {});
    }
}
