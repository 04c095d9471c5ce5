// Adding items to a case: physical and control components and nodes by type
// or as copies of another model's items, and signal lines for the connection
// rules. Every refusal that can be known beforehand comes before the model
// changes; a later one takes the new item out again.
#include <algorithm>
#include <stdexcept>

#include "definitions/flumo_definitions.h"
#include "editing/item_key_text.h"
#include "items/flumo_refusal.h"
#include "items/stored_name_form.h"
#include "model/case_file_layout.h"
#include "model/flumo_model.h"
#include "model/mode_option_table.h"

namespace {

// Puts new items into the model's maps and returns a reference to the stored item. The overloads
// that take a type draw a key with seq_counter, copy a prototype or construct a line, and set
// number, name, position and flags. The overloads that take a name or a source call these first
// and then rename, re-key or fill the stored item. Key text, item number and seq_counter have to
// agree, so the number is read from the counter straight after the draw.
const std::string multi_species_tank = "Multi species supplier tank";

// Runs the item's own check of a name, so that a name it refuses is refused
// before the model changes, with the item's own text.
void check_name_accepted(const std::string& name) {
    // The probe is a throwaway line that never enters the model; what counts is whether its setter
    // throws.
    flumo_sig_line probe;
    probe.set_name(name);
}

// Runs the item's own check of a position, before the model changes.
void check_position_accepted(const std::vector<float>& position) {
    flumo_sig_line probe;
    probe.set_position(position);
}

// The key number that a copy may take over from its source: a real key.
bool is_drawable_key(int key) {
    // A source key that is zero, negative or too large is not taken over, and the copy keeps the
    // number drawn for it.
    return key >= 1 && key <= case_layout::max_key_number;
}

} // namespace

std::string flumo_model::default_item_name(const std::string& name_prefix, int number,
                                           const std::string& key) {
    // With the prefix "Signal" and number 12 the first try is "S12", looked up as "Signal S12"; if
    // that is taken, "S13" follows. The number in the name can therefore differ from the key
    // number. An empty prefix gives a name of digits alone.
    const std::string first = name_prefix.substr(0, 1);
    for (int candidate = number;; ++candidate) {
        std::string name = first + std::to_string(candidate);
        if (!check_name(name_prefix + " " + name, key)) {
            return name;
        }
    }
}

std::string flumo_model::copied_item_name(const flumo_item& source, const flumo_item& copy) {
    const std::string key = copy.get_key_as_string();
    const std::string source_spec = source.get_complete_name_spec();
    // The source's name is kept when the copy already has the same full name or when nobody uses
    // it.
    if (source_spec == copy.get_complete_name_spec() || !check_name(source_spec, key)) {
        return source.get_name();
    }
    // The suffix is put on the base each time, not on the last candidate: "P1" gives "P1_0", then
    // "P1_1", and not "P1_0_1".
    std::string base = source.get_name();
    std::string previous = source_spec;
    for (int suffix = 0;; ++suffix) {
        // The first round measures the full name with its prefix, later rounds the bare candidate.
        // The cut comes before the suffix is added, so a base of 130 characters becomes 125 and
        // the candidate with "_0" has 127. A base shorter than the cut stays as it is.
        if (previous.size() >= 126) {
            base = base.substr(0, 125);
        }
        std::string candidate = base + "_" + std::to_string(suffix);
        if (!check_name(copy.get_name_prefix() + " " + candidate, key)) {
            return candidate;
        }
        previous = candidate;
    }
}

std::string flumo_model::component_type_key(const std::string& type_name) {
    const std::string type_key = definitions->type_name_to_key(type_name);
    // Asked before the kind check, so an obsolete type gets its own message. A node type fails the
    // check below, since it is neither physical nor control.
    if (is_obsolete_type(type_key)) {
        throw flumo_refusal<std::invalid_argument>(type_name + " is obsolete component");
    }
    if (!definitions->is_physical_sort(type_key) && !definitions->is_control_class(type_key)) {
        throw flumo_refusal<std::invalid_argument>(type_name + " is not a Flumo component");
    }
    return type_key;
}

flumo_component& flumo_model::add_component(std::string type_name, std::vector<float> position) {
    const std::string type_key = component_type_key(type_name);
    if (definitions->is_physical_sort(type_key)) {
        return add_physical_component(type_key, type_name, position);
    }
    // component_type_key lets only physical and control types through, so a type that is not
    // physical is a control type here.
    return add_control_component(type_key, type_name, position);
}

flumo_component& flumo_model::add_physical_component(const std::string& type_key,
                                                     const std::string& type_name,
                                                     const std::vector<float>& position) {
    return_memory_of_destroyed_items();
    const bool adds_species = type_name == multi_species_tank;
    // This type brings one more species into the case, so with the count already at max_species it
    // is refused before anything is changed.
    if (adds_species && number_of_species + 1 > max_species) {
        throw std::runtime_error(
            "Number of different species is greater than the maximum which is " +
            std::to_string(max_species));
    }
    check_position_accepted(position);
    // Prefix and prototype are fetched before the key is drawn, so a type that the definitions
    // refuse uses up no number and leaves no entry behind.
    const std::string name_prefix =
        type_name_prefix(case_layout::key_letter::physical_component, type_key);
    const flumo_component& prototype = definitions->get_component_prototype(type_key);

    const std::string key = get_unique_key(
        &physical_components, case_layout::key_letter::physical_component, seq_counter);
    // Has to follow the draw directly: another draw in between would give the component a number
    // that does not match its key.
    const int number = seq_counter;
    const std::string name = default_item_name(name_prefix, number, key);
    // emplace copies the prototype, so the changes below stay in this component and do not reach
    // the one shared by all components of the type.
    flumo_component& component = physical_components.emplace(key, prototype).first->second;
    component.set_comp_key(number);
    component.set_name(name);
    component.set_new(true);
    component.set_modified(true);
    component.set_position(position);
    if (adds_species) {
        ++number_of_species;
    }
    ++num_phys_comps;
    // As every component read from a case: it answers by the case's species.
    component.set_number_of_species(&number_of_species);
    for (auto& [description, property] : component) {
        property.set_unit_factor(property.unit_factor_in(unit_factors, current_units),
                                 *parts_settings);
        // Only the input specifications are marked as modified. A table has a flag of its own,
        // which is set along with that of its property.
        if (property.get_property_type() == HIS) {
            property.set_modified(true);
            if (property.has_table()) {
                property.get_table().set_modified(true);
            }
        }
    }
    // Done once key number and name are set, because the entry is taken from the component itself.
    physical_components.take_name_entry(component);
    return component;
}

flumo_component& flumo_model::add_control_component(const std::string& type_key,
                                                    const std::string& type_name,
                                                    const std::vector<float>& position) {
    return_memory_of_destroyed_items();
    check_position_accepted(position);
    // The first control component switches the case to control use.
    if (get_property(std::string(mode_names::control)).get_scalar_float() == 0.0f) {
        // Runs only while the control mode is 0. Later control components skip it, so they do not
        // overwrite mode settings changed in the meantime.
        get_property(std::string(mode_names::engineering)).set_scalar(0.0f);
        get_property(std::string(mode_names::transient)).set_scalar(1.0f);
        get_property(std::string(mode_names::control)).set_scalar(1.0f);
        get_property(std::string(mode_names::cavitation)).set_scalar(1.0f);
    }
    const std::string name_prefix =
        type_name_prefix(case_layout::key_letter::control_component, type_key);
    const flumo_component& type_template = control_type_template(type_key, type_name, name_prefix);

    const std::string key = get_unique_key(&control_components,
                                           case_layout::key_letter::control_component, seq_counter);
    const int number = seq_counter;
    const std::string name = default_item_name(name_prefix, number, key);
    // Built as a local copy and moved into the map when number, name and position are set. A
    // setter that throws thus leaves no half-made entry and no raised count.
    flumo_component made = type_template;
    made.set_comp_key(number);
    made.set_name(name);
    made.set_new(true);
    made.set_position(position);
    made.set_modified(true);
    flumo_component& component = control_components.emplace(key, std::move(made)).first->second;
    ++num_ctrl_comps;
    for (auto& [description, property] : component) {
        property.set_unit_factor(property.unit_factor_in(unit_factors, current_units),
                                 *parts_settings);
        if (property.get_property_type() == CIS) {
            // Inputs with the letter 'C' start at 1 in a new control component, whatever value the
            // template held.
            if (property.get_property_spec_inp_fld() == 'C') {
                property.set_scalar(1.0f);
            }
            property.set_modified(true);
        }
    }
    return component;
}

flumo_component& flumo_model::add_component(std::string type_name, std::vector<float> position,
                                            std::string name) {
    check_name_accepted(name);
    flumo_component& component = add_component(type_name, position);
    // The full name can be tested only now, because prefix and key are read from the new
    // component. Until the rename it bears its default name.
    if (check_name(component.get_name_prefix() + " " + name, component.get_key_as_string())) {
        take_out_component(component);
        throw flumo_refusal<std::invalid_argument>("Component with name " + name +
                                                   " already exists");
    }
    if (holds_physical(component)) {
        rename_physical(component, name);
    } else {
        rename_control(component, name);
    }
    return component;
}

flumo_component& flumo_model::add_component(flumo_component* source, std::vector<float> position) {
    if (source == nullptr) {
        throw std::invalid_argument("No component given to copy");
    }
    // The copy starts as an ordinary new component of the source's type with a drawn key and a
    // default name; both may be replaced below.
    flumo_component& component = add_component(source->get_type_name(), position);
    const bool physical = holds_physical(component);
    ctrl_comp_map& kind_map = physical ? physical_components : control_components;
    try {
        const std::string source_key = source->get_key_as_string();
        // The source's key is taken over if it is in range, differs from the drawn one and is free
        // in the map of this kind. A copy within the same model keeps the drawn key, since the
        // source still holds its own.
        if (is_drawable_key(source->get_key()) && source_key != component.get_key_as_string() &&
            !kind_map.contains(source_key)) {
            // The old key text is needed to find the entry, so extract comes before set_comp_key,
            // and the new text is read after it. The entry moves without copying the component, so
            // the reference stays valid.
            auto entry = kind_map.extract(component.get_key_as_string());
            component.set_comp_key(source->get_key());
            entry.key() = component.get_key_as_string();
            kind_map.insert(std::move(entry));
            // The number is used now in this case: the counter must not hand
            // it out again.
            seq_counter = std::max(seq_counter, source->get_key());
        }
        // Chosen after the key change, because the name check is given the copy's current key.
        const std::string name = copied_item_name(*source, component);
        component.copy_input(*source);
        if (physical) {
            rename_physical(component, name);
        } else {
            rename_control(component, name);
        }
    } catch (...) {
        // The new component is already in the model here, so it is removed before the original
        // exception is passed on.
        take_out_component(component);
        throw;
    }
    return component;
}

flumo_node& flumo_model::add_node(std::string type_name, std::vector<float> position) {
    return_memory_of_destroyed_items();
    const std::string type_key = definitions->type_name_to_key(type_name);
    if (is_obsolete_type(type_key)) {
        throw flumo_refusal<std::invalid_argument>(type_name + " is obsolete component");
    }
    // Read before the key is drawn: a type that is not a node type is refused
    // here by the database, and no number is used up.
    check_position_accepted(position);
    const std::string name_prefix = type_name_prefix(case_layout::key_letter::node, type_key);
    const flumo_node& prototype = definitions->get_node_prototype(type_key);

    const std::string key = get_unique_key(&nodes, case_layout::key_letter::node, seq_counter);
    // The counter still holds the number just drawn for this node.
    const int number = seq_counter;
    const std::string name = default_item_name(name_prefix, number, key);
    // The map gets a copy; the prototype stays as it is for the next node of this type.
    flumo_node& node = nodes.emplace(key, prototype).first->second;
    node.set_comp_key(number);
    node.set_name(name);
    node.set_new(true);
    node.set_modified(true);
    node.set_position(position);
    for (auto& [description, property] : node) {
        // The factors a node read from the case has.
        property.set_unit_factor(property.unit_factor_in(unit_factors, current_units),
                                 *parts_settings);
        if (property.get_property_type() == NIS) {
            // As with control components, inputs with the letter 'C' start at 1 instead of the
            // prototype's value.
            if (property.get_property_spec_inp_fld() == 'C') {
                property.set_scalar(1.0f);
            }
            property.set_modified(true);
        }
    }
    nodes.take_name_entry(node);
    ++num_nodes;
    return node;
}

flumo_node& flumo_model::add_node(flumo_node* source, std::vector<float> position) {
    return_memory_of_destroyed_items();
    if (source == nullptr) {
        throw std::invalid_argument("No node given to copy");
    }
    flumo_node& node = add_node(source->get_type_name(), position);
    try {
        const std::string source_key = source->get_key_as_string();
        // The same three conditions as for components, tested against the nodes alone.
        if (is_drawable_key(source->get_key()) && source_key != node.get_key_as_string() &&
            !nodes.contains(source_key)) {
            auto entry = nodes.extract(node.get_key_as_string());
            node.set_comp_key(source->get_key());
            entry.key() = node.get_key_as_string();
            nodes.insert(std::move(entry));
            // max keeps the counter from going back. If 12 was drawn and the source has key 7, it
            // stays at 12; with source key 40 it rises to 40, so that number is not drawn again.
            seq_counter = std::max(seq_counter, source->get_key());
        }
        const std::string name = copied_item_name(*source, node);
        // The name was worked out for the key the node has now, so the renaming follows the key
        // change.
        rename_node(node, name);
        node.copy_input(*source);
    } catch (...) {
        // Removes the added node if naming or copying the input fails; the caller still gets the
        // original exception.
        take_out_node(node);
        throw;
    }
    return node;
}

flumo_sig_line& flumo_model::add_sigline(std::string signal_type, std::vector<float> position) {
    return_memory_of_destroyed_items();
    // The key is drawn against sig_line_keys rather than signal_lines, so it has to be entered
    // there as well, or a later draw could not see that it is in use.
    const std::string key =
        get_unique_key(&sig_line_keys, case_layout::key_letter::signal_line, seq_counter);
    enter_sig_line_key(key);
    const int number = seq_counter;
    const std::string name = default_item_name("Signal", number, key);
    // Number and name are given at construction, unlike the other items, which start from a
    // prototype.
    flumo_sig_line made(number, name);
    made.set_signal_line_type(signal_type);
    made.set_new(true);
    made.set_modified(true);
    made.set_position(position);
    // The finished line is moved in under the drawn key, and the count is raised only after that.
    flumo_sig_line& line = signal_lines.emplace(key, std::move(made)).first->second;
    ++num_sig_lines;
    return line;
}
