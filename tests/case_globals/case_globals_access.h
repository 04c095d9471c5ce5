// Access to the model's global variables, modes and options, units and table
// index for the tests of this area.
#pragma once

#include "model/flumo_model.h"

// Passes calls through to a model and hands out its containers by reference, so a change made
// through them changes the model itself. It keeps only a reference: the model must outlive it, and
// a temporary made for one call does as well as a named one.
struct flumo_model_test_access {
    explicit flumo_model_test_access(flumo_model& model) : model(model) {}

    void read_general_items() { model.read_general_items(); }
    void read_table(flumo_table& table) { model.read_table(table); }
    void load_table() { model.load_table(); }
    std::vector<std::string> get_table_description(const std::string& key) {
        return model.get_table_description(key);
    }
    int get_view_mask() { return model.get_view_mask(); }
    // Returned by value: adding or removing entries here leaves modes_and_options() as it is.
    std::map<std::string, flumo_property> make_mode_option_properties() {
        return model.make_mode_option_properties();
    }
    bool glob_var_modified() { return model.glob_var_modified(); }

    std::map<std::string, flumo_property>& global_variables() { return model.global_variables; }
    std::map<std::string, flumo_property>& modes_and_options() { return model.modes_and_options; }
    std::map<std::string, tabcol_meta_record>& table_index() { return model.table_index; }
    // The counts are copies taken at the call; ask again after a load.
    int num_tables() const { return model.num_tables; }
    int num_numcolumns() const { return model.num_numcolumns; }
    int num_charcolumns() const { return model.num_charcolumns; }
    // True only once the tables, the number columns and the text columns are all loaded.
    bool all_table_groups_loaded() const {
        return model.tables_loaded && model.numcolumns_loaded && model.charcolumns_loaded;
    }
    flumo_unit_tables& unit_factors() { return model.unit_factors; }
    flumo_units_in_use& current_units() { return model.current_units; }
    std::string& unit_group() { return model.unit_group; }
    flumo_model::phys_comp_map& physical_components() { return model.physical_components; }
    flumo_model::ctrl_comp_map& control_components() { return model.control_components; }
    flumo_model::node_map& nodes() { return model.nodes; }

  private:
    flumo_model& model;
};
