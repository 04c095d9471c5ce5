// What a case being upgraded carries from its old version beyond what
// copy_all_from_model copies: the items' places and descriptive data, the
// signal lines' names, a key counter above every key in use, the unit
// system, and the values of the global variables and the modes and options.
#include <algorithm>
#include <stdexcept>
#include <string>

#include "model/flumo_model.h"
#include "saving/item_descriptive_data.h"
#include "saving/table_column_copy.h"

namespace {

// A case-wide value of the rebuilt case takes the old case's value: its
// table columns, its scalar and its choice, each where the property has it.
void copy_case_value(flumo_property& target, flumo_property& source) {
    if (target.has_table() && source.has_table()) {
        copy_matching_columns(target.get_table(), std::as_const(source).get_table());
    }
    if (target.has_scalar() && source.has_scalar()) {
        target.set_scalar(source.get_scalar_float());
    }
    if (target.get_property_spec_inp_fld() == 'C' && source.get_property_spec_inp_fld() == 'C') {
        target.set_scalar(source.get_selected_item());
    }
}

// Every value the old case has of a name this case also has. A variable the
// newer template brings and the old case lacks keeps the template's value.
void copy_case_values(std::map<std::string, flumo_property>& target,
                      std::map<std::string, flumo_property>& source) {
    for (auto& [name, property] : target) {
        const auto found = source.find(name);
        if (found != source.end()) {
            copy_case_value(property, found->second);
            property.set_modified(true);
        }
    }
}

template <typename item_map>
void carry_items(item_map& target, item_map& source, int& highest_key) {
    for (auto& [key, original] : source) {
        const auto found = target.find(key);
        if (found == target.end()) {
            throw std::runtime_error(original.get_complete_name_spec() +
                                     " was not carried into the upgraded case");
        }
        found->second.set_position(original.get_position());
        copy_descriptive_data(found->second, original);
        highest_key = std::max(highest_key, found->second.get_key());
    }
}

} // namespace

void flumo_model::carry_case_values(flumo_model& old) {
    unit_group = old.unit_group;
    current_units = old.current_units;
    set_unit_factors();
    copy_case_values(global_variables, old.global_variables);
    copy_case_values(modes_and_options, old.modes_and_options);
    modified = true;
}

void flumo_model::carry_network_data(flumo_model& old) {
    int highest_key = std::max(seq_counter, old.seq_counter);
    carry_items(physical_components, old.physical_components, highest_key);
    carry_items(control_components, old.control_components, highest_key);
    carry_items(nodes, old.nodes, highest_key);
    carry_items(signal_lines, old.signal_lines, highest_key);
    for (auto& [key, original] : old.signal_lines) {
        flumo_sig_line& line = signal_lines.at(key);
        if (line.get_name() != original.get_name()) {
            rename_sig_line(line, original.get_name());
        }
    }
    seq_counter = highest_key;
}
