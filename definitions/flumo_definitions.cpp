/*
 * Creates the process-wide definitions object and fills its type lists from the definition file. A
 * load finds and opens the file, runs the class, table and column readers on a local type_lists,
 * and moves the result into the object once all of them have succeeded. Each reader takes its
 * record count from a group attribute and then fetches whole elements. After a successful load
 * def_file stays open, because later queries read from it.
 */
#include "definitions/flumo_definitions.h"

#include <utility>

#include "definitions/definition_file_name.h"
#include "definitions/definition_records.h"

namespace {

const std::string unloaded_name = "./flumodef.dat";

flumo_definitions* definitions_instance = nullptr;

// Closes the file after a failed load; a failure to close must not hide the
// failure of the load.
void close_quietly(vexis_file& file) {
    // A load that fails in open also ends up here, so there may be nothing to close.
    if (!file.is_open()) {
        return;
    }
    try {
        file.close();
    } catch (const std::exception&) {
    }
}

// The two values of a two-value element of one cell.
template <typename Value>
std::vector<Value> pair_of(const std::vector<Value>& values, size_t cell) {
    // Cells count from 0 here: cell 3 takes entries 6 and 7. The vector must have been read with
    // two values per cell.
    return {values[2 * cell], values[2 * cell + 1]};
}

} // namespace

// The object comes back unloaded from the first call, so load has to be called on it separately.
// Later calls return the same pointer.
flumo_definitions* get_definitions() {
    if (definitions_instance == nullptr) {
        definitions_instance = new flumo_definitions();
    }
    return definitions_instance;
}

flumo_definitions::flumo_definitions()
    : max_species(20), loaded(false), def_file(unloaded_name), bin_dir(unloaded_name) {}

void flumo_definitions::load(std::string directory) {
    // A later call with another directory is ignored and bin_dir keeps its value. After a failed
    // load the flag is still false, so the load can be tried again.
    if (loaded) {
        return;
    }
    bin_dir = with_trailing_separator(directory);
    std::string path = find_definition_file(bin_dir);
    // When the search finds nothing, the default name is still set, so the attempt goes on to open
    // within the try block.
    if (path.empty()) {
        path = bin_dir + "FlumoDef.dat";
    }
    // def_file is reused from one attempt to the next, so it is closed before it gets a new path.
    close_quietly(def_file);
    def_file.set_file(path);
    // The readers fill this local copy, so an exception halfway leaves the object's own lists as
    // they were.
    type_lists read;
    try {
        def_file.open('r');
        read_class_lists(read);
        read_table_types(read);
        read_column_types(read.numcolumn_types, "NUMCOLUMN_TYPES", true);
        read_column_types(read.charcolumn_types, "CHARCOLUMN_TYPES", false);
    } catch (...) {
        close_quietly(def_file);
        throw;
    }
    // The flag is set last, so it is never true while the lists are incomplete.
    lists = std::move(read);
    loaded = true;
}

std::string flumo_definitions::get_bin_directory() const {
    return bin_dir;
}

int flumo_definitions::get_element_size(std::string element) {
    return def_file.get_element_size(element);
}

// Physical types are listed in two levels, classes that each hold sorts, while control and node
// classes are types themselves. For each type its display name is read from its own group, the key
// plus a suffix such as "_GEN", to map that name back to the key.
void flumo_definitions::read_class_lists(type_lists& read) {
    const std::string physical_group = "H_COMP_AVAILABLE";
    const int classes =
        read_record_count(def_file, physical_group, "N_avail_H_class", "physical class list");
    const auto class_names = read_texts(def_file, physical_group, "Class_name", 1, classes, 8);
    const auto sort_counts = read_ints(def_file, physical_group, "N_sorts", 1, classes);
    for (int cell = 1; cell <= classes; ++cell) {
        const int used = checked_count(sort_counts[cell - 1], max_class_sorts, "N_sorts",
                                       "physical class " + class_names[cell - 1]);
        // Reads one cell with room for max_class_sorts texts; only the first N_sorts of them are
        // used, which is why the count is checked against that limit first.
        const auto sorts =
            read_texts(def_file, physical_group, "Class_sorts", cell, cell, 8, max_class_sorts);
        for (int i = 0; i < used; ++i) {
            const std::string& sort = sorts[i];
            read.phys_sorts.insert(sort);
            // If two sorts share a type name, the later one takes over the name, though both stay
            // in phys_sorts.
            read.phys_type_keys[read_first_text(def_file, sort + "_GEN", "Type_name", 48)] = sort;
        }
    }

    // The set and the map are references to members of the caller's type_lists, so filling them
    // through a const kind_list still changes the caller's lists.
    struct kind_list {
        std::string group;
        std::string attribute;
        std::string suffix;
        std::set<std::string>& classes;
        std::map<std::string, std::string>& type_keys;
    };
    const kind_list kinds[] = {
        {"C_COMP_AVAILABLE", "N_avail_C_class", "_CTR", read.ctrl_classes, read.ctrl_type_keys},
        {"H_NODE_AVAILABLE", "N_avail_N_class", "_NOD", read.node_classes, read.node_type_keys},
    };
    for (const kind_list& kind : kinds) {
        const int count = read_record_count(def_file, kind.group, kind.attribute, kind.group);
        for (const std::string& name :
             read_texts(def_file, kind.group, "Class_name", 1, count, 8)) {
            kind.classes.insert(name);
            kind.type_keys[read_first_text(def_file, name + kind.suffix, "Type_name", 48)] = name;
        }
    }
}

void flumo_definitions::read_table_types(type_lists& read) {
    const std::string group = "TABLE_TYPES";
    const int count = read_record_count(def_file, group, "N_table_types", group);
    const auto keys = read_texts(def_file, group, "Table_type_key", 1, count, 8);
    const auto descriptions = read_texts(def_file, group, "Table_descr", 1, count, 16, 2);
    const auto max_points = read_ints(def_file, group, "Max_points_req", 1, count);
    const auto min_points = read_ints(def_file, group, "Min_points_req", 1, count);
    const auto max_values = read_floats(def_file, group, "Max_value2", 1, count, 2);
    const auto min_values = read_floats(def_file, group, "Min_value2", 1, count, 2);
    const auto units = read_texts(def_file, group, "Table_unit_dim", 1, count, 12, 2);
    for (size_t cell = 0; cell < keys.size(); ++cell) {
        // The values go in by position, in the field order of tabcol_type_def, with minima before
        // maxima. A table has one point limit for both columns, so it is entered twice: a minimum
        // of 2 becomes {2, 2}. A repeated key replaces the earlier entry.
        read.table_types[keys[cell]] = {pair_of(descriptions, cell),
                                        pair_of(units, cell),
                                        pair_of(min_values, cell),
                                        pair_of(max_values, cell),
                                        {min_points[cell], min_points[cell]},
                                        {max_points[cell], max_points[cell]}};
    }
}

void flumo_definitions::read_column_types(std::map<std::string, tabcol_type_def>& types,
                                          const std::string& group, bool numeric) {
    const int count = read_record_count(def_file, group, "N_column_types", group);
    const auto keys = read_texts(def_file, group, "Column_type_key", 1, count, 8);
    const auto descriptions = read_texts(def_file, group, "Column_descr", 1, count, 16);
    const auto max_points = read_ints(def_file, group, "Max_points_req", 1, count);
    const auto min_points = read_ints(def_file, group, "Min_points_req", 1, count);
    // Text columns have no value limits and no unit.
    const int limited = numeric ? count : 0;
    const auto max_values = read_floats(def_file, group, "Max_value", 1, limited);
    const auto min_values = read_floats(def_file, group, "Min_value", 1, limited);
    const auto units = read_texts(def_file, group, "Column_unit_dim", 1, limited, 12);
    for (size_t cell = 0; cell < keys.size(); ++cell) {
        types[keys[cell]] = {{descriptions[cell]},
                             {numeric ? units[cell] : ""},
                             {numeric ? min_values[cell] : 0.0f},
                             {numeric ? max_values[cell] : 0.0f},
                             {min_points[cell]},
                             {max_points[cell]}};
    }
}
