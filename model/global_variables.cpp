// The case's global variables, read from the case file, and the model-level
// properties: the global variables and the modes and options together.
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "items/flumo_helper_functions.h"
#include "items/flumo_refusal.h"
#include "model/case_element_reader.h"
#include "model/case_file_paths.h"
#include "model/flumo_model.h"
#include "model/global_variable_table.h"
#include "model/mode_option_table.h"

namespace {

// Fills the model's global variables by walking the global variable table, then answers lookups
// across both property maps, global variables and modes and options. Loading comes first: the
// lookups throw for a name neither map holds, and the derived results, such as the solver-style
// value list and the step count, are built from those lookups. Templates change only properties
// that already exist. The constant here marks a scalar without a usable value, which the step
// count refuses to calculate with.
constexpr float no_value = -999.0f;
constexpr const char* global_variable_postfix = "GLOV";

// Input field codes of the global variables.
constexpr char scalar_field = 'R';
constexpr char choice_field = 'C';
constexpr char number_column_field = 'N';
// Specification code of the table variable's columns.
constexpr char table_column_spec_code = 'r';

// Copies the row's string views into owned strings; a row without choices gives an empty list.
std::vector<std::string> choice_list(const globvar_def& row) {
    return {row.choices.begin(), row.choices.end()};
}

// Goes through get_property, so it finds modes as well as global variables and throws on an
// unknown name.
float scalar_of(flumo_model& model, std::string_view name) {
    return model.get_property(std::string(name)).get_scalar_float();
}

} // namespace

// Builds a new property for each row and offers it to the map at the end. On a repeated call,
// scalar and choice values are read again but dropped in favour of the stored ones, while table
// columns are updated in place.
void flumo_model::get_globvar_data(table_chain_blocks* tables) {
    for (const globvar_def& row : global_variable_table) {
        const std::string name(row.display_name);
        flumo_property fresh;
        fresh.set_hyo_postfix(global_variable_postfix);
        fresh.settype();
        switch (row.value_type) {
        case globvar_value_type::real:
            fresh.set_scalar(case_element_reader::last_float(input_file, *row.group, *row.element));
            fresh.set_property_spec_inp_fld(scalar_field);
            if (!row.unit_dimension.empty()) {
                fresh.set_unit_dim(std::string(row.unit_dimension));
                fresh.set_unit_factor(fresh.unit_factor_in(unit_factors, current_units),
                                      *parts_settings);
            }
            break;
        case globvar_value_type::integer:
            // Integer variables take no unit, whatever their row names.
            fresh.set_scalar(static_cast<float>(
                case_element_reader::last_int(input_file, *row.group, *row.element)));
            fresh.set_property_spec_inp_fld(scalar_field);
            break;
        case globvar_value_type::choice:
            fresh.set_scalar(static_cast<float>(
                case_element_reader::last_int(input_file, *row.group, *row.element)));
            fresh.set_property_spec_inp_fld(choice_field);
            // The stored scalar counts from 1 in this list: 2 for "Rheology type" means "Slurry",
            // which is at index 1.
            fresh.set_list(choice_list(row));
            break;
        case globvar_value_type::table: {
            auto existing = global_variables.find(name);
            // The table rows share one name. On a first load the "Temperature" row fills the new
            // property, which is then stored, and the "Density" row and those after it find it
            // here and add their columns to the same table. Without this lookup their columns
            // would be lost with the discarded property.
            flumo_property& target = existing != global_variables.end() ? existing->second : fresh;
            target.set_property_spec_inp_fld(number_column_field);
            const std::string key =
                case_element_reader::last_text(input_file, *row.group, *row.element);
            flumo_table& table = target.get_table();
            const std::string description(row.column_description);
            if (table.has_description(description)) {
                // A reload only points the column at the file's chain again.
                table.set_key(description, key);
            } else {
                // The column is its own related column: the table writer
                // gives every column of its related list the chain's key.
                table.add_column(description, std::string(row.unit_dimension), key,
                                 number_column_field, 1, 0, description, table_column_spec_code);
            }
            // Runs once per table row, after that row's key is in place, so the call sees the
            // current key.
            read_table(table, tables);
            break;
        }
        }
        fresh.set_description(name);
        // A variable the model holds already keeps its property and value.
        global_variables.try_emplace(name, std::move(fresh));
    }
}

// The position of each value matters, so the zeros must stay to keep the later ones in place: bulk
// modulus is at index 7 and the transient mode at index 8.
std::vector<float> flumo_model::get_globvar_hcs() {
    return {scalar_of(*this, "Density"),
            scalar_of(*this, "Gravitational acceleration"),
            0.0f,
            scalar_of(*this, "Time step"),
            0.0f,
            0.0f,
            0.0f,
            scalar_of(*this, "Bulk modulus"),
            scalar_of(*this, mode_names::transient)};
}

// Looks at global variables only; a changed mode or option does not count.
bool flumo_model::glob_var_modified() {
    for (const auto& [name, variable] : global_variables) {
        if (variable.is_modified()) {
            return true;
        }
    }
    return false;
}

int flumo_model::get_num_time_steps() {
    const float simulation_time = scalar_of(*this, "Simulation time");
    const float time_step = scalar_of(*this, "Time step");
    const float output_increment = scalar_of(*this, "Output increment");
    // Zero is ruled out for both divisors, but a simulation time of 0 passes and gives 1 step.
    if (time_step == 0.0f || output_increment == 0.0f || time_step == no_value ||
        output_increment == no_value || simulation_time == no_value) {
        throw std::runtime_error("The number of time steps needs a simulation time, a time step "
                                 "and an output increment other than 0");
    }
    // Single precision throughout, divided left to right.
    const float steps = std::floor(simulation_time / time_step / output_increment) + 1.0f;
    // The upper test uses >= because the largest int rounds up to 2147483648 as a float, which no
    // longer fits an int. Casting a value outside the range, or a NaN, would be undefined
    // behaviour.
    if (!std::isfinite(steps) || steps < static_cast<float>(std::numeric_limits<int>::min()) ||
        steps >= static_cast<float>(std::numeric_limits<int>::max())) {
        throw std::runtime_error("The number of time steps is too large: simulation time " +
                                 std::to_string(simulation_time) + ", time step " +
                                 std::to_string(time_step) + ", output increment " +
                                 std::to_string(output_increment));
    }
    // For example, time 10, step 0.5 and increment 3 give 20, then 6.67, floored to 6, plus 1
    // makes 7.
    return static_cast<int>(steps);
}

// Global variables are searched first, so they win if a mode has the same name. The reference is
// to the stored property, so edits through it change the model.
flumo_property& flumo_model::get_property(std::string name) {
    if (auto variable = global_variables.find(name); variable != global_variables.end()) {
        return variable->second;
    }
    if (auto mode = modes_and_options.find(name); mode != modes_and_options.end()) {
        return mode->second;
    }
    throw flumo_refusal<std::invalid_argument>(name + " does not exist in FlumoModel object");
}

std::shared_ptr<flumo_property> flumo_model::share_property(std::string name) {
    // The aliasing constructor shares ownership of retired_properties while pointing at the
    // property inside the map. Releasing the result therefore never deletes the property itself.
    return std::shared_ptr<flumo_property>(retired_properties, &get_property(std::move(name)));
}

// Searches the same maps as get_property, so true means that call will find the name.
bool flumo_model::has_property(std::string name) {
    return global_variables.find(name) != global_variables.end() ||
           modes_and_options.find(name) != modes_and_options.end();
}

// The pointers refer to entries inside the maps and dangle once an entry is erased.
std::vector<flumo_property*> flumo_model::get_all_properties() {
    std::vector<flumo_property*> all;
    all.reserve(global_variables.size() + modes_and_options.size());
    for (auto* group : {&global_variables, &modes_and_options}) {
        for (auto& [name, property] : *group) {
            all.push_back(&property);
        }
    }
    return all;
}

// Walks the maps in the same order as get_all_properties, so the two results line up by index
// while the maps stay unchanged.
std::vector<std::string> flumo_model::get_all_properties_string() {
    std::vector<std::string> names;
    names.reserve(global_variables.size() + modes_and_options.size());
    for (auto* group : {&global_variables, &modes_and_options}) {
        for (auto& [name, property] : *group) {
            names.push_back(name);
        }
    }
    return names;
}

void flumo_model::add_data_from_template(flumo_prop_template_map entries) {
    for (auto& entry : entries) {
        // Names the model lacks are skipped; without this test get_property would throw and leave
        // the remaining entries unapplied.
        if (has_property(entry.first)) {
            get_property(entry.first).set_value_from_template(entry);
        }
    }
}

void flumo_model::add_data_from_template_file(std::string path) {
    // Checked before loading, so a path refused with an exception is never opened.
    refuse_nul_in_path(path, "template path");
    add_data_from_template(flumo_helper_functions::load_template(path));
}
