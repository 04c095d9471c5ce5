/*
 * Builds the in-memory network of a case from two container files, the case file and the
 * definitions file, and looks up its components and properties by handle or by name. The read
 * function puts a general component with the time values first, then the physical and then the
 * control components, each with the properties its type defines. Handles are positions: components
 * count from 0 and properties from 1, so the order of adding is part of what callers see. Apart
 * from the times and the element counts, the values are made up from the handles.
 */
#include "engine_network.h"

#include <stdexcept>

#include "engine_container_reader.h"

void engine_component::add_property(const std::string& description, double value) {
    properties.push_back(description);
    values.push_back(value);
    // Taken after push_back, so the size is the handle of the property just added, and the first
    // one gets 1. For a repeated description emplace keeps the earlier handle; the later property
    // can still be reached by its number.
    property_handles.emplace(description, static_cast<int>(properties.size()));
}

bool engine_component::has_property(int handle) const {
    // The lower bound is tested first, since a negative handle cast to an unsigned type would
    // become a huge number.
    return handle >= 1 && static_cast<std::size_t>(handle) <= properties.size();
}

int engine_component::property_handle(const std::string& description) const {
    const auto found = property_handles.find(description);
    return found == property_handles.end() ? -1 : found->second;
}

int engine_network::component_handle(const std::string& name_prefix,
                                     const std::string& name) const {
    const auto found = handles_by_name.find({name_prefix, name});
    return found == handles_by_name.end() ? -1 : found->second;
}

bool engine_network::has_component(int handle) const {
    return handle >= 0 && static_cast<std::size_t>(handle) < components.size();
}

void engine_network::add_component(engine_component component) {
    const int handle = static_cast<int>(components.size());
    // Two components with the same prefix and name both get a handle, but the name leads to the
    // first. The key is copied before the component is moved away on the next line.
    handles_by_name.emplace(std::make_pair(component.name_prefix, component.name), handle);
    components.push_back(std::move(component));
}

namespace {

// The value of a global variable: the last value of its element.
double global_value(engine_container_reader& file, const std::string& element) {
    const std::vector<float> values = file.reals("CALC_CONTR_DATA", element, 1);
    if (values.empty()) {
        throw std::runtime_error("CALC_CONTR_DATA/" + element + " holds no value");
    }
    return values.back();
}

// The descriptions of the first `count` records of a definition group.
std::vector<std::string> record_descriptions(engine_container_reader& file,
                                             const std::string& group, int count) {
    // The count comes from attributes of the file, so it is held against the cells the group
    // really has before any text is read. A count of 0 passes and gives an empty list.
    if (count < 0 || count > file.cell_count(group)) {
        throw std::runtime_error(group + " claims " + std::to_string(count) +
                                 " records but holds " + std::to_string(file.cell_count(group)));
    }
    return file.texts(group, "Spec_descr", count);
}

std::vector<std::string> record_descriptions(engine_container_reader& file,
                                             const std::string& group,
                                             const std::string& count_attribute) {
    return record_descriptions(file, group, file.attribute(group, count_attribute));
}

// The name prefix and property descriptions of one type.
struct engine_type {
    std::string name_prefix;
    std::vector<std::string> properties;
};

// Collects the properties in the order input, calculated, output. That order fixes the property
// handles: with 4 inputs and 2 calculated specifications, the first output specification gets
// handle 7.
engine_type physical_type(engine_container_reader& definitions, const std::string& key) {
    engine_type type;
    type.name_prefix = definitions.texts(key + "_GEN", "Name_prefix", 1).at(0);
    const std::string inputs = key + "_HIS";
    // The two counts are added because both kinds of input share one group, and the sum is what
    // gets checked against the cells of that group.
    type.properties = record_descriptions(definitions, inputs,
                                          definitions.attribute(inputs, "N_his_com") +
                                              definitions.attribute(inputs, "N_his_ope"));
    for (const auto& [suffix, attribute] :
         {std::pair{"_HCS", "N_hydr_calc_spec"}, std::pair{"_HOS", "N_hydr_out_specs"}}) {
        for (auto& description : record_descriptions(definitions, key + suffix, attribute)) {
            type.properties.push_back(std::move(description));
        }
    }
    return type;
}

// Control types follow the same scheme with two groups: the main group gives the prefix and the
// first properties, and the output specifications are numbered after them.
engine_type control_type(engine_container_reader& definitions, const std::string& key) {
    engine_type type;
    const std::string main_group = key + "_CTR";
    type.name_prefix = definitions.texts(main_group, "Name_prefix", 1).at(0);
    type.properties = record_descriptions(definitions, main_group, "N_ctr_specs");
    for (auto& description : record_descriptions(definitions, key + "_COS", "N_ctr_out_specs")) {
        type.properties.push_back(std::move(description));
    }
    return type;
}

// One component of a group: its type key, name and element count.
struct engine_cell {
    std::string type_key;
    std::string name;
    int element_count = 0;
};

std::vector<engine_cell> item_cells(engine_container_reader& file, const std::string& group,
                                    const std::string& key_element, const std::string& type_element,
                                    bool with_elements) {
    const int count = file.cell_count(group);
    const auto keys = file.texts(group, key_element, count);
    const auto types = file.texts(group, type_element, count);
    const auto names = file.texts(group, "Name", count);
    // Groups without element counts get zeros, so the loop below can treat both kinds alike.
    const auto element_counts = with_elements ? file.integers(group, "N_elements", count)
                                              : std::vector<int>(keys.size(), 0);
    // The integers come back flat, with all values of each cell in a row. With two values per
    // cell, index i would no longer belong to cell i.
    if (element_counts.size() != keys.size()) {
        throw std::runtime_error(group + "/N_elements holds more than one value per cell");
    }
    std::vector<engine_cell> cells;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Cells whose key is "Free" hold no component. They are skipped here, so handles run on
        // without gaps and differ from the cell numbers of the file.
        if (keys[i] != "Free") {
            cells.push_back({types[i], names[i], element_counts[i]});
        }
    }
    return cells;
}

} // namespace

engine_network engine_network::read(const std::string& case_file,
                                    const std::string& definitions_file) {
    engine_container_reader input(case_file);
    engine_container_reader definitions(definitions_file);
    engine_network network;

    // The general component must be added first: that gives it handle 0. Its four properties get
    // handles 1 to 4 in the order below.
    engine_component general{general_name, general_name, {}, {}, {}};
    const double start = global_value(input, "Start_time");
    general.add_property("Start time", start);
    general.add_property("End time", global_value(input, "End_time"));
    general.add_property("Time step", global_value(input, "Time_step"));
    // Starts equal to the start time, and the unsteady calls move it on from there.
    general.add_property("Current time", start);
    network.add_component(std::move(general));

    // Types are read once each; the maps keep the look-ups at log n.
    std::map<std::string, engine_type> physical_types;
    // Kept apart from the physical types because a key is read from different groups for each
    // kind; in one map, a key used by both would return the wrong property list.
    std::map<std::string, engine_type> control_types;
    const auto add_cells = [&](const std::vector<engine_cell>& cells, bool physical) {
        auto& known = physical ? physical_types : control_types;
        for (const engine_cell& cell : cells) {
            auto type = known.find(cell.type_key);
            if (type == known.end()) {
                type =
                    known
                        .emplace(cell.type_key, physical ? physical_type(definitions, cell.type_key)
                                                         : control_type(definitions, cell.type_key))
                        .first;
            }
            // The handle that add_component will give this component, needed beforehand because
            // the values are made from it.
            const int handle = static_cast<int>(network.components.size());
            engine_component component{type->second.name_prefix, cell.name, {}, {}, {}};
            for (const std::string& description : type->second.properties) {
                const int property = static_cast<int>(component.properties.size()) + 1;
                // Each value shows where it belongs: property 3 of component 2 holds 2003. The
                // element count property holds the real count from the case file instead, since
                // the length of a vector is worked out from it.
                component.add_property(description, description == element_count_property
                                                        ? double(cell.element_count)
                                                        : 1000.0 * handle + property);
            }
            network.add_component(std::move(component));
        }
    };
    // Physical components go in before control components. With 5 physical ones, these have
    // handles 1 to 5 and the first control component has 6.
    add_cells(item_cells(input, "H_COMPONENTS", "H_comp_key", "Class_sort_key", true), true);
    add_cells(item_cells(input, "C_COMPONENTS", "C_comp_key", "Class_name", false), false);
    return network;
}
