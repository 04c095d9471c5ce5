// The per-type lookups of the definition database. Apart from the kind tests
// and the type-name lookup, every answer is read from the open file.
#include <algorithm>
#include <stdexcept>

#include "definitions/definition_records.h"
#include "definitions/flumo_definitions.h"

namespace {

const std::string unit_table = "UNIT_TABLE";

// The input field letters of cells 1 to count, a blank field as " ".
std::vector<std::string> read_field_letters(vexis_file& file, const std::string& group, int count) {
    // The range 1 to count covers one cell per input record, so letter i of the result belongs to
    // record i + 1 in the file's numbering.
    std::vector<std::string> letters = read_texts(file, group, "Comp_sp_inp_fld", 1, count, 1);
    for (std::string& letter : letters) {
        letter = std::string(1, first_character(letter));
    }
    return letters;
}

} // namespace

bool flumo_definitions::is_physical_sort(std::string key) const {
    return lists.phys_sorts.count(key) > 0;
}

bool flumo_definitions::is_control_class(std::string key) const {
    return lists.ctrl_classes.count(key) > 0;
}

bool flumo_definitions::is_node_class(std::string key) const {
    return lists.node_classes.count(key) > 0;
}

// The maps are searched in the order physical, node, control, so a name present in several yields
// the key of the first. An unknown name gives an empty text, not an exception.
std::string flumo_definitions::type_name_to_key(std::string type_name) const {
    for (const auto* keys : {&lists.phys_type_keys, &lists.node_type_keys, &lists.ctrl_type_keys}) {
        const auto found = keys->find(type_name);
        if (found != keys->end()) {
            return found->second;
        }
    }
    return "";
}

// Node is tested before control and control before physical, which decides the group if a key
// stands in more than one list. A key in none of them gives an empty group name, which the callers
// below pass on to the reader unchanged.
std::string flumo_definitions::mask_group(const std::string& key) const {
    if (is_node_class(key)) {
        return key + "_NOD";
    }
    if (is_control_class(key)) {
        return key + "_CTR";
    }
    if (is_physical_sort(key)) {
        return key + "_GEN";
    }
    return "";
}

std::string flumo_definitions::get_default_mask(std::string key) {
    return read_first_text(def_file, mask_group(key), "Default_mask", 10);
}

// The mask is treated as a set of letters: position does not matter but case does. A mask "PX"
// answers yes for both 'P' and 'X', and no for 'x'.
bool flumo_definitions::default_mask_contains(std::string key, char letter) {
    return get_default_mask(key).find(letter) != std::string::npos;
}

bool flumo_definitions::is_obsolete(std::string key) {
    return default_mask_contains(key, 'X');
}

bool flumo_definitions::has_default_mask_p(std::string key) {
    return default_mask_contains(key, 'P');
}

bool flumo_definitions::has_default_mask_s(std::string key) {
    return default_mask_contains(key, 'S');
}

std::string flumo_definitions::get_convert2key(std::string key) {
    return read_first_text(def_file, mask_group(key), "Convert2key", 8);
}

// The kind of the key is not checked here. The suffix alone selects the group, so a caller must
// use the getter that fits the kind of its key.
std::string flumo_definitions::read_gen_text(const std::string& key, const std::string& suffix,
                                             const std::string& element, int width) {
    return read_first_text(def_file, key + suffix, element, width);
}

std::string flumo_definitions::get_phys_class_name(std::string key) {
    return read_gen_text(key, "_GEN", "Class_name", 8);
}

std::string flumo_definitions::get_ctrl_class_name(std::string key) {
    return read_gen_text(key, "_CTR", "Class_name", 8);
}

std::string flumo_definitions::get_node_class_name(std::string key) {
    return read_gen_text(key, "_NOD", "Class_name", 8);
}

std::string flumo_definitions::get_phys_type_name(std::string key) {
    return read_gen_text(key, "_GEN", "Type_name", 48);
}

std::string flumo_definitions::get_ctrl_type_name(std::string key) {
    return read_gen_text(key, "_CTR", "Type_name", 48);
}

std::string flumo_definitions::get_node_type_name(std::string key) {
    return read_gen_text(key, "_NOD", "Type_name", 48);
}

std::string flumo_definitions::get_phys_name_prefix(std::string key) {
    return read_gen_text(key, "_GEN", "Name_prefix", 8);
}

std::string flumo_definitions::get_ctrl_name_prefix(std::string key) {
    return read_gen_text(key, "_CTR", "Name_prefix", 8);
}

std::string flumo_definitions::get_node_name_prefix(std::string key) {
    return read_gen_text(key, "_NOD", "Name_prefix", 8);
}

std::string flumo_definitions::get_comp_type(std::string key) {
    return read_gen_text(key, "_GEN", "Comp_type", 8);
}

std::string flumo_definitions::get_node_core_quant(std::string key) {
    return read_gen_text(key, "_NOD", "Node_core_quant", 8);
}

int flumo_definitions::get_h_node_count(std::string key) {
    return checked_count(read_first_int(def_file, key + "_GEN", "H_node_count"), max_connect_points,
                         "H_node_count", type_owner(key));
}

// Only the code -1 counts as controllable; 0 and positive codes give false.
bool flumo_definitions::is_controllable(std::string key) {
    return read_first_int(def_file, key + "_GEN", "Comp_contrl_code") == -1;
}

// The range 1 to 1 asks for the first cell only, so a list of several names comes from the values
// inside that one cell. The channel getters below read in the same way.
std::vector<std::string> flumo_definitions::get_glob_core_quant(std::string key) {
    return read_texts(def_file, key + "_GEN", "Glob_core_quant", 1, 1, 8, max_connect_points);
}

std::vector<std::string> flumo_definitions::get_input_channel_types(std::string key) {
    return read_texts(def_file, key + "_CTR", "Chanl_in_type", 1, 1, 8, max_channels);
}

std::vector<std::string> flumo_definitions::get_output_channel_types(std::string key) {
    return read_texts(def_file, key + "_CTR", "Chanl_out_type", 1, 1, 8, max_channels);
}

std::vector<int> flumo_definitions::get_max_input_channels(std::string key) {
    return read_ints(def_file, key + "_CTR", "Chanl_in_maxsign", 1, 1, max_channels);
}

std::vector<int> flumo_definitions::get_min_input_channels(std::string key) {
    return read_ints(def_file, key + "_CTR", "Chanl_in_minsign", 1, 1, max_channels);
}

// The single count is wrapped in a vector of one entry, unlike the two getters above, whose
// entries come straight from the element.
std::vector<int> flumo_definitions::get_num_input_channels(std::string key) {
    return {checked_count(read_first_int(def_file, key + "_CTR", "N_input_chanl"), max_channels,
                          "N_input_chanl", type_owner(key))};
}

std::vector<int> flumo_definitions::get_num_output_channels(std::string key) {
    return {checked_count(read_first_int(def_file, key + "_CTR", "N_output_chanl"), max_channels,
                          "N_output_chanl", type_owner(key))};
}

// The first answer for a key is kept in ctrl_input_types, an empty text included, and later calls
// do not reach the file. If the read throws, nothing is stored and the next call tries again.
std::string flumo_definitions::get_ctrl_input_type(std::string key) {
    const auto known = ctrl_input_types.find(key);
    if (known != ctrl_input_types.end()) {
        return known->second;
    }
    const std::string type = read_gen_text(key, "_GEN", "Ctrl_input_type", 8);
    ctrl_input_types.emplace(key, type);
    return type;
}

// The length of the result depends on the kind: three counts for a physical type, one for a
// control or node type, none for an unknown key. Physical is tested first here, whereas mask_group
// tests it last.
std::vector<int> flumo_definitions::get_spec_counts(std::string key) {
    const std::string owner = type_owner(key);
    if (is_physical_sort(key)) {
        const std::string his = key + "_HIS";
        const std::string hcs = key + "_HCS";
        // The order of the entries is what tells the counts apart. The first two are attributes of
        // the HIS group, the third belongs to the HCS group, and braces evaluate them left to
        // right, so the first bad count is the one reported.
        return {checked_count(def_file.get_int_attribute(his, "N_his_com"), max_input_records,
                              "N_his_com", owner),
                checked_count(def_file.get_int_attribute(his, "N_his_ope"), max_input_records,
                              "N_his_ope", owner),
                read_record_count(def_file, hcs, "N_hydr_calc_spec", owner)};
    }
    if (is_control_class(key)) {
        return {checked_count(read_first_int(def_file, key + "_CTR", "N_cis"), max_input_records,
                              "N_cis", owner)};
    }
    if (is_node_class(key)) {
        return {checked_count(read_first_int(def_file, key + "_NOD", "N_nis"), max_input_records,
                              "N_nis", owner)};
    }
    return {};
}

std::vector<std::string> flumo_definitions::get_input_field_letters(std::string key) {
    std::string group;
    std::string attribute;
    if (is_control_class(key)) {
        group = key + "_CTR";
        attribute = "N_ctr_specs";
    } else if (is_node_class(key)) {
        group = key + "_NOD";
        attribute = "N_hydr_inp_specs";
    } else {
        throw std::invalid_argument(key + " is not a control component or node");
    }
    const int count =
        read_record_count(def_file, group, attribute, type_owner(key), max_input_records);
    std::vector<std::string> letters = read_field_letters(def_file, group, count);
    // Pads the list to a fixed length so that a caller can index any position below
    // max_input_records. With 3 records, entries 0 to 2 come from the file and the rest are " ".
    letters.resize(max_input_records, " ");
    return letters;
}

void flumo_definitions::get_ctrl_input_field_letters(std::string key,
                                                     std::vector<std::string>& out) {
    if (!is_control_class(key)) {
        throw std::invalid_argument(key + " is not a control component");
    }
    const std::string group = key + "_CTR";
    // At least one cell is read, so a count of 0 still asks for cell 1. The result is not padded
    // to the maximum as it is in get_input_field_letters.
    const int count = std::max(
        1, read_record_count(def_file, group, "N_ctr_specs", type_owner(key), max_input_records));
    out = read_field_letters(def_file, group, count);
}

// Builds the list once per key and returns a copy of the stored one on later calls. A key that is
// neither physical nor node leaves the symbols empty, so only quantities without a symbol are
// listed.
std::vector<std::string> flumo_definitions::get_sensor_quantities(std::string key) {
    if (const auto found = sensor_quantities.find(key); found != sensor_quantities.end()) {
        return found->second;
    }
    std::string symbols;
    if (is_physical_sort(key)) {
        symbols = read_gen_text(key, "_GEN", "Glob_outp_quant", 16);
    } else if (is_node_class(key)) {
        symbols = read_gen_text(key, "_NOD", "Node_outp_quant", 16);
    }
    std::vector<std::string> names;
    for (const quantity_record& quantity : read_global_quantities(def_file)) {
        // With the symbols "AB", a quantity with symbol "B" is kept and one with "C" is dropped.
        // "Composition" is left out even when its symbol is listed.
        const bool measurable =
            quantity.symbol.empty() || symbols.find(quantity.symbol) != std::string::npos;
        if (measurable && quantity.name != "Composition") {
            names.push_back(quantity.name);
        }
    }
    return sensor_quantities.emplace(key, std::move(names)).first->second;
}

// The result is keyed by dimension and then by description. The three lists are parallel: entry i
// of each describes the same unit. If a dimension and description pair repeats, the last factor
// wins.
std::map<std::string, std::map<std::string, float>> flumo_definitions::read_unit_factors() {
    const int count = read_record_count(def_file, unit_table, "N_avail_units", unit_table);
    const auto descriptions = read_texts(def_file, unit_table, "Unit_descr", 1, count, 16);
    const auto dimensions = read_texts(def_file, unit_table, "Unit_dimension", 1, count, 12);
    const auto factors = read_floats(def_file, unit_table, "Unit_factor", 1, count);
    std::map<std::string, std::map<std::string, float>> result;
    for (size_t i = 0; i < descriptions.size(); ++i) {
        result[dimensions[i]][descriptions[i]] = factors[i];
    }
    return result;
}

// Joins two tables on the unit key: the unit table gives each key a description, and the group
// gives each dimension a key. The result maps dimension to description.
std::map<std::string, std::string> flumo_definitions::get_unit_descriptions(std::string group) {
    const int units = read_record_count(def_file, unit_table, "N_avail_units", unit_table);
    const auto descriptions = read_texts(def_file, unit_table, "Unit_descr", 1, units, 16);
    const auto unit_keys = read_texts(def_file, unit_table, "Unit_key", 1, units, 8);
    std::map<std::string, std::string> first_description_of_key;
    for (size_t i = 0; i < unit_keys.size(); ++i) {
        // emplace leaves an existing entry alone, so a key found in rows 2 and 5 keeps the
        // description of row 2.
        first_description_of_key.emplace(unit_keys[i], descriptions[i]);
    }

    // The attribute has the same name as in the unit table, but here it counts the entries of the
    // given group.
    const int entries = read_record_count(def_file, group, "N_avail_units", "unit system " + group);
    const auto dimensions = read_texts(def_file, group, "Unit_dimension", 1, entries, 12);
    const auto keys = read_texts(def_file, group, "Unit_key", 1, entries, 8);
    std::map<std::string, std::string> result;
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto known = first_description_of_key.find(keys[i]);
        if (known == first_description_of_key.end()) {
            // This call must not return, because the iterator is at the end and is dereferenced
            // below.
            throw_bad_definition("unit system " + group,
                                 "names the unknown unit key " + keys[i] + " for " + dimensions[i]);
        }
        // If the group lists a dimension twice, the first entry stays.
        result.emplace(dimensions[i], known->second);
    }
    return result;
}
