// The component definition database: the process-wide, read-only view of the
// bin directory's definition file.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "container/flumo_export.h"
#include "container/vexis_file.h"
#include "items/flumo_component.h"
#include "items/flumo_node.h"
#include "items/flumo_property.h"

struct input_record;
struct output_record;
struct quantity_record;

// One table or column type; every vector holds one entry per column (one for
// a column type, two for an x/y table type, first column first).
struct FLUMO_API tabcol_type_def {
    std::vector<std::string> descriptions;
    std::vector<std::string> unit_dims;
    std::vector<float> min_values;
    std::vector<float> max_values;
    std::vector<int> min_points;
    std::vector<int> max_points;
};

// Which component and node types exist, of which kind and under which type
// names, with their table and column types, read when the database is loaded;
// every other per-type datum is read from the open file when asked for.
class FLUMO_API flumo_definitions {
  public:
    flumo_definitions();

    // Loads the database from the bin directory; the first load that succeeds
    // wins for the rest of the object's life. A failed load changes no type
    // list and leaves the file closed.
    void load(std::string bin_dir);
    bool is_loaded() const { return loaded; }
    std::string get_bin_directory() const;
    int get_element_size(std::string element);

    // Kind tests and the type-name lookup (no file access).
    bool is_physical_sort(std::string key) const;
    bool is_control_class(std::string key) const;
    bool is_node_class(std::string key) const;
    std::string type_name_to_key(std::string type_name) const;

    // Default mask and replacement key, from the group of the key's kind
    // (node before control before physical).
    std::string get_default_mask(std::string key);
    bool default_mask_contains(std::string key, char letter);
    bool is_obsolete(std::string key);
    bool has_default_mask_p(std::string key);
    bool has_default_mask_s(std::string key);
    std::string get_convert2key(std::string key);

    // Readers of cell 1 of a type's group.
    std::string get_phys_class_name(std::string key);
    std::string get_ctrl_class_name(std::string key);
    std::string get_node_class_name(std::string key);
    std::string get_phys_type_name(std::string key);
    std::string get_ctrl_type_name(std::string key);
    std::string get_node_type_name(std::string key);
    std::string get_phys_name_prefix(std::string key);
    std::string get_ctrl_name_prefix(std::string key);
    std::string get_node_name_prefix(std::string key);
    std::string get_comp_type(std::string key);
    std::string get_node_core_quant(std::string key);
    int get_h_node_count(std::string key);
    bool is_controllable(std::string key);
    std::vector<std::string> get_glob_core_quant(std::string key);
    std::vector<std::string> get_input_channel_types(std::string key);
    std::vector<std::string> get_output_channel_types(std::string key);
    std::vector<int> get_max_input_channels(std::string key);
    std::vector<int> get_min_input_channels(std::string key);
    std::vector<int> get_num_input_channels(std::string key);
    std::vector<int> get_num_output_channels(std::string key);
    // Kept after the first answer for a key.
    std::string get_ctrl_input_type(std::string key);

    std::vector<int> get_spec_counts(std::string key);
    std::vector<std::string> get_input_field_letters(std::string key);
    void get_ctrl_input_field_letters(std::string key, std::vector<std::string>& out);
    std::vector<std::string> get_sensor_quantities(std::string key);

    // Unit dimension -> (unit description -> factor).
    std::map<std::string, std::map<std::string, float>> read_unit_factors();
    // Unit dimension -> unit description of one unit system.
    std::map<std::string, std::string> get_unit_descriptions(std::string group);

    // Property templates: what a new item of the type starts with. Physical
    // and node sets are built once and kept; control sets are built anew.
    flumo_property_map get_property_templates(std::string key);
    flumo_property_map build_phys_input_templates(std::string key);
    flumo_property_map build_calc_spec_templates(std::string key);
    flumo_property_map build_phys_output_templates(std::string key);
    flumo_property_map build_ctrl_input_templates(std::string key);
    flumo_property_map build_ctrl_output_templates(std::string key);
    flumo_property_map build_node_input_templates(std::string key);
    flumo_property_map build_node_output_templates(std::string key);

    // Prototypes: one component or node per type key, built on the first
    // request and kept in place for the rest of the process.
    flumo_component& get_component_prototype(std::string key);
    flumo_node& get_node_prototype(std::string key);

    // Type names offered for new items, in the order of the definition file.
    std::vector<std::string> get_possible_phys_comp_type();
    std::vector<std::string> get_possible_ctrl_comp_type();
    std::vector<std::string> get_possible_node_type();

    // Number of species of the quantity "Composition".
    int max_species;

  private:
    // The type lists, read by a load before they become the object's own.
    struct type_lists {
        std::set<std::string> phys_sorts;
        std::set<std::string> node_classes;
        std::set<std::string> ctrl_classes;
        std::map<std::string, std::string> phys_type_keys;
        std::map<std::string, std::string> node_type_keys;
        std::map<std::string, std::string> ctrl_type_keys;
        std::map<std::string, tabcol_type_def> table_types;
        std::map<std::string, tabcol_type_def> numcolumn_types;
        std::map<std::string, tabcol_type_def> charcolumn_types;
    };

    void read_class_lists(type_lists& read);
    void read_table_types(type_lists& read);
    // Numeric column types with their value limits and unit, or text ones.
    void read_column_types(std::map<std::string, tabcol_type_def>& types, const std::string& group,
                           bool numeric);

    // Group of a key's general data by kind (node, control, physical); empty
    // for a key of no kind.
    std::string mask_group(const std::string& key) const;
    std::string read_gen_text(const std::string& key, const std::string& suffix,
                              const std::string& element, int width);

    // The physical input and output sets, read from the file.
    flumo_property_map read_phys_inputs(const std::string& key);
    flumo_property_map read_phys_outputs(const std::string& key);
    // Input record to template: the property itself, then its choice list or
    // its table columns (also applied to a kept template of the same name).
    static flumo_property template_from_input(const input_record& record, int index, char spec_code,
                                              const std::string& postfix,
                                              flumo_property_types type);
    void add_input_details(flumo_property& property, const input_record& record, int index,
                           char column_spec_code, const std::string& key) const;
    void add_columns(flumo_table& table, const tabcol_type_def& type, char table_type, int index,
                     char spec_code) const;
    // Output record to template.
    static flumo_property template_from_output(const output_record& record, int index,
                                               const std::string& postfix,
                                               flumo_property_types type);
    // Templates of the input records of a control or node type; a later record
    // of a description replaces the earlier one.
    flumo_property_map build_later_wins_inputs(const std::string& key, const std::string& group,
                                               const std::string& attribute, char spec_code,
                                               const std::string& postfix,
                                               flumo_property_types type, bool set_output_index);
    // Templates of the output records of one group, numbered on from index;
    // with set_output_index each also takes its position in the group.
    void add_output_templates(flumo_property_map& templates, const std::string& group,
                              const std::string& attribute, const std::string& postfix,
                              flumo_property_types type, int& index, const std::string& key,
                              bool set_output_index);
    // A connect-point, pipe-wide or node quantity.
    static flumo_property quantity_template(int index, const std::string& description,
                                            const quantity_record& quantity, char symbol);
    // Refuses calculated specifications and outputs whose indexes lie beyond
    // the number of such templates that the merged set holds.
    static void check_output_indexes(const flumo_property_map& templates, const std::string& key);

    // A type is offered unless its mask marks it obsolete, 'P' or 'S'.
    bool is_offered(const std::string& key);
    // The offered types of a control or node class list.
    std::vector<std::string>
    offered_class_type_names(const std::string& group, const std::string& attribute,
                             std::string (flumo_definitions::*type_name_of)(std::string));

    bool loaded;
    vexis_file def_file;
    // Filled by a load, all at once.
    type_lists lists;
    std::map<std::string, std::string> ctrl_input_types;
    std::map<std::string, flumo_property_map> phys_input_templates;
    std::map<std::string, flumo_property_map> phys_output_templates;
    std::map<std::string, flumo_property_map> phys_templates;
    std::map<std::string, flumo_property_map> node_templates;
    std::map<std::string, flumo_component> component_prototypes;
    std::map<std::string, flumo_node> node_prototypes;
    // What get_sensor_quantities read, by type key: every sensor connected or
    // read asks for the list of the item it measures.
    std::map<std::string, std::vector<std::string>> sensor_quantities;
    std::string bin_dir;
};

// The one definition database of the process, created unloaded on first use.
FLUMO_API flumo_definitions* get_definitions();
