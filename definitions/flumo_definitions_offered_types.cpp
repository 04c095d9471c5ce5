// The type names offered for new items: every type of the class lists whose
// default mask holds none of the letters 'X' (obsolete), 'P' and 'S', in the
// order of the definition file. Read anew on every call.
#include "definitions/definition_records.h"
#include "definitions/flumo_definitions.h"

#include <string>
#include <vector>

bool flumo_definitions::is_offered(const std::string& key) {
    // The tests run from left to right and stop at the first that rules the type out.
    return !is_obsolete(key) && !has_default_mask_p(key) && !has_default_mask_s(key);
}

// Goes back to the file instead of using the loaded phys_sorts, because a std::set would give the
// keys in sorted order. The file must therefore be open from an earlier load. A sort listed twice
// is also offered twice.
std::vector<std::string> flumo_definitions::get_possible_phys_comp_type() {
    const std::string group = "H_COMP_AVAILABLE";
    const int classes =
        read_record_count(def_file, group, "N_avail_H_class", "physical class list");
    const auto sort_counts = read_ints(def_file, group, "N_sorts", 1, classes);
    std::vector<std::string> offered;
    for (int cell = 1; cell <= classes; ++cell) {
        // Class names are not read here, so an error names the class by its cell number, counted
        // from 1.
        const int used = checked_count(sort_counts[cell - 1], max_class_sorts, "N_sorts",
                                       "physical class " + std::to_string(cell));
        const auto sorts =
            read_texts(def_file, group, "Class_sorts", cell, cell, 8, max_class_sorts);
        for (int i = 0; i < used; ++i) {
            if (is_offered(sorts[i])) {
                offered.push_back(get_phys_type_name(sorts[i]));
            }
        }
    }
    return offered;
}

// Control and node lists differ only in group, count attribute and name reader, so the reader is
// passed as a member function pointer. It is called only for types that are offered.
std::vector<std::string> flumo_definitions::offered_class_type_names(
    const std::string& group, const std::string& attribute,
    std::string (flumo_definitions::*type_name_of)(std::string)) {
    const int count = read_record_count(def_file, group, attribute, group);
    std::vector<std::string> offered;
    for (const std::string& key : read_texts(def_file, group, "Class_name", 1, count, 8)) {
        if (is_offered(key)) {
            // The parentheses are needed because a call binds tighter than the ->* operator.
            offered.push_back((this->*type_name_of)(key));
        }
    }
    return offered;
}

std::vector<std::string> flumo_definitions::get_possible_ctrl_comp_type() {
    return offered_class_type_names("C_COMP_AVAILABLE", "N_avail_C_class",
                                    &flumo_definitions::get_ctrl_type_name);
}

std::vector<std::string> flumo_definitions::get_possible_node_type() {
    return offered_class_type_names("H_NODE_AVAILABLE", "N_avail_N_class",
                                    &flumo_definitions::get_node_type_name);
}
