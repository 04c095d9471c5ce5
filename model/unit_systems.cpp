// The unit system of a case: read with the start of the value pass, switched
// between the fixed systems and the user's own, and pushed into the unit
// factors of every item's properties.
#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "definitions/flumo_definitions.h"
#include "items/flumo_refusal.h"
#include "model/case_element_reader.h"
#include "model/case_file_layout.h"
#include "model/case_load_pass.h"
#include "model/flumo_model.h"
#include "model/unit_factor_cache.h"

namespace {

namespace unit_system_names {
// The names double as the text stored in a case's unit group element and as the keys under which
// the definitions hold each system's units, so they have to match both exactly.
const std::string si = "UNIT_GROUP_SI";
const std::string uk = "UNIT_GROUP_UK";
const std::string us = "UNIT_GROUP_US";
const std::string flumo = "UNIT_GROUP_HY";
const std::string user = "UNIT_GROUP_USER";
} // namespace unit_system_names

// An unknown dimension gives false here, where units_of throws for it, so that a pair read from a
// case file can be passed over without ending the load.
bool is_known_unit(const flumo_unit_tables& tables, const std::string& dimension,
                   const std::string& unit) {
    auto units = tables.find(dimension);
    return units != tables.end() && units->second.find(unit) != units->second.end();
}

// The reference points into the tables passed in, so it holds only as long as they are not
// reloaded.
const std::map<std::string, float>& units_of(const flumo_unit_tables& tables,
                                             const std::string& dimension) {
    auto units = tables.find(dimension);
    if (units == tables.end()) {
        throw flumo_refusal<std::invalid_argument>(dimension + " does not exist");
    }
    return units->second;
}

// The units of one of the database's systems, in place of those in use.
void use_fixed_unit_system(flumo_definitions& definitions, const std::string& system,
                           std::string& unit_group, flumo_units_in_use& current_units) {
    // The whole set is replaced, which drops units chosen singly before. It comes ahead of the
    // name, so a lookup that throws leaves both the old units and the old name in place.
    current_units = definitions.get_unit_descriptions(system);
    unit_group = system;
}

} // namespace

// The units come first because set_unit_factors works from the unit_factors and current_units that
// read_unit_system fills.
void flumo_model::read_general_items() {
    read_unit_system();
    set_unit_factors();
    get_globvar_data();
    read_mode_and_options();
}

void flumo_model::read_unit_system() {
    unit_factors = definitions->read_unit_factors();
    unit_group = case_element_reader::last_text(input_file, case_layout::groups::case_information,
                                                case_layout::elements::unit_group);
    // The user's system is a base set with the case's own choices laid over it, so it takes its
    // own path; any other name is looked up in the definitions as the file gives it.
    if (unit_group == unit_system_names::user) {
        read_user_units();
    } else {
        current_units = definitions->get_unit_descriptions(unit_group);
    }
}

void flumo_model::read_general_items(case_load_pass& pass) {
    // A first load read the unit system before its first pass, which gave
    // the items their factors.
    if (!pass.after_first_pass) {
        read_unit_system();
        set_unit_factors();
    }
    get_globvar_data(&pass.tables);
    read_mode_and_options();
}

void flumo_model::switch_to_unit_SI() {
    use_fixed_unit_system(*definitions, unit_system_names::si, unit_group, current_units);
    set_unit_factors();
}

void flumo_model::switch_to_unit_UK() {
    use_fixed_unit_system(*definitions, unit_system_names::uk, unit_group, current_units);
    set_unit_factors();
}

void flumo_model::switch_to_unit_US() {
    use_fixed_unit_system(*definitions, unit_system_names::us, unit_group, current_units);
    set_unit_factors();
}

void flumo_model::switch_to_unit_Flumo() {
    use_fixed_unit_system(*definitions, unit_system_names::flumo, unit_group, current_units);
    set_unit_factors();
}

// Unlike the fixed systems, this reads the case's lists again and lays them over the units in use.
// After a switch to US, a dimension the lists leave out stays in its US unit.
void flumo_model::switch_to_unit_user() {
    read_user_units();
    set_unit_factors();
}

void flumo_model::read_user_units() {
    unit_group = unit_system_names::user;
    const auto& info = case_layout::groups::case_information;
    const std::vector<std::string> units = case_element_reader::read_texts(
        input_file, info, case_layout::elements::user_unit_descr, 1, 1);
    const std::vector<std::string> dimensions = case_element_reader::read_texts(
        input_file, info, case_layout::elements::user_unit_dims, 1, 1);
    // An empty first unit counts as no list in the case: the units then come from the definitions,
    // in place of those in use.
    if (units.front().empty()) {
        current_units = definitions->get_unit_descriptions(unit_group);
    } else {
        // Dimensions the lists do not name keep the unit they had. A pair the
        // unit tables do not know is passed over: its factor would be 0.
        const std::size_t pairs = std::min(units.size(), dimensions.size());
        for (std::size_t i = 0; i < pairs; ++i) {
            if (!units[i].empty() && is_known_unit(unit_factors, dimensions[i], units[i])) {
                current_units.insert_or_assign(dimensions[i], units[i]);
            }
        }
    }
}

// Both names are checked before anything changes, so a refusal leaves units and factors as they
// were. One changed unit is enough to make the whole system count as the user's.
void flumo_model::set_unit(std::string dimension, std::string unit) {
    const auto& units = units_of(unit_factors, dimension);
    if (units.find(unit) == units.end()) {
        throw flumo_refusal<std::invalid_argument>(unit + " does not exist for " + dimension);
    }
    current_units.insert_or_assign(dimension, unit);
    unit_group = unit_system_names::user;
    set_unit_factors();
}

// Has to run after each change of current_units or unit_factors, since the properties hold factors
// of their own. The cache is made anew on each call because it remembers factors by dimension
// alone and would keep those of the former units.
void flumo_model::set_unit_factors() {
    unit_factor_cache factors(unit_factors, current_units);
    auto apply_to = [&factors](auto& items) {
        for (auto& [key, item] : items) {
            // Counting starts again at 0 for each item, so that a position means the same property
            // in all items of one type and the cache's first guess mostly fits.
            std::size_t position = 0;
            item.for_each_property_unordered(
                [&](flumo_property& property) { factors.apply(property, position++); });
        }
    };
    apply_to(physical_components);
    apply_to(control_components);
    apply_to(nodes);
}

std::vector<std::vector<std::string>> flumo_model::get_case_units() {
    std::vector<std::vector<std::string>> pairs;
    pairs.reserve(current_units.size());
    for (const auto& [dimension, unit] : current_units) {
        pairs.push_back({dimension, unit});
    }
    return pairs;
}

std::string flumo_model::get_current_dim(std::string dimension) {
    // Called for its exception alone: an unknown dimension is refused, while a known one without a
    // unit gives an empty text below.
    units_of(unit_factors, dimension);
    // A known dimension without a unit in use has none; nothing is added for it.
    auto unit = current_units.find(dimension);
    return unit == current_units.end() ? std::string() : unit->second;
}

// Gives the names of the dimension's units in the sorted order of the map, and refuses an unknown
// dimension through units_of.
std::vector<std::string> flumo_model::get_possible_dimensions(std::string dimension) {
    std::vector<std::string> units;
    for (const auto& [unit, factor] : units_of(unit_factors, dimension)) {
        units.push_back(unit);
    }
    return units;
}
