// One open case: the case input file, its output file, the network read from
// them (physical components, control components, nodes, signal lines), the
// case's global variables, modes and options, unit system, table index and
// output buffers, and every operation on them: loading, queries, saving,
// editing, computation runs and the reading of results.
//
// Ownership. The model owns each item through a std::shared_ptr of its own
// (shared_item_map), in ordered maps keyed by the key text, so items keep
// their addresses while they are in the model and iterate in key order. A
// reference to an item, to one of its properties or to a property's table is
// valid while the model holds the item. What the model lets go of (an item
// deleted, merged away or retyped; the whole network, the global variables
// and the modes and options on initialize, reload_input, new_flumo_case and
// upgrade_model) goes one of two ways, by set_keep_let_go_items:
//   - kept (the default): the model keeps it until it is destroyed, so a
//     reference a caller still holds stays readable, and the model refuses
//     it from then on like an item of another model ("does not exist");
//   - not kept: it is freed at once, unless a caller shares its ownership:
//     shared_from_this() of an item, which also keeps the item's properties
//     and tables, or share_property() of a global variable or a mode or
//     option. A plain reference to it is then no longer valid.
// An item that outlives its place in the network (shared when the model let
// go of it or was destroyed) keeps its own values and properties, forgets
// its joints, and no longer refers to the model's species count. The Python
// module does not keep let-go items: each Python object of an item shares
// its ownership, and a property or table keeps its item's Python object.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "container/flumo_export.h"
#include "container/vexis_file.h"
#include "items/block_arena.h"
#include "items/flumo_class_tag.h"
#include "items/flumo_component.h"
#include "items/flumo_node.h"
#include "items/flumo_output_record.h"
#include "items/flumo_prop_template.h"
#include "items/flumo_property.h"
#include "items/flumo_sig_line.h"
#include "items/flumo_table.h"
#include "items/ordered_key_list.h"
#include "items/property_parts_setting.h"
#include "items/shared_item_map.h"
#include "model/tabcol_meta_record.h"

class flumo_definitions;
struct case_load_pass;
class output_binding_pass;
class replaced_file_pin;
class output_index_pass;
struct case_save_state;
struct table_chain_blocks;

class FLUMO_API flumo_model {
  public:
    inline static const std::string _object_name{flumo_class_names::model};
    static constexpr std::uint64_t class_tag = flumo_fnv1a_64(flumo_class_names::model);

    using phys_comp_map = shared_item_map<flumo_component>;
    using ctrl_comp_map = shared_item_map<flumo_component>;
    using node_map = shared_item_map<flumo_node>;
    using sig_line_map = shared_item_map<flumo_sig_line>;
    using iterator = phys_comp_map::iterator;

    // ----- Lifecycle, flags and plain accessors -----------------------------
    flumo_model(const std::string& case_path, const std::string& bin_dir);
    // A model cannot be copied or moved: its items point at one another and
    // at the model's own members, and its container files have one owner.
    // copy_all_from_model copies a network into another model.
    flumo_model(const flumo_model&) = delete;
    flumo_model& operator=(const flumo_model&) = delete;
    ~flumo_model();

    void initialize(std::string path);
    // Whether what the model lets go of is kept until the model is destroyed
    // (true, the default) or freed unless a caller shares it (see above).
    void set_keep_let_go_items(bool keep);
    bool keeps_let_go_items() const { return keep_let_go_items; }
    void close();
    bool is_modified();
    void set_modified(bool flag);
    std::string get_flumobin();
    std::string get_case_path();
    std::uint64_t flm_get_hash();
    int get_number_of_species() const;
    std::vector<std::string> get_possible_phys_comp_type();
    std::vector<std::string> get_possible_ctrl_comp_type();
    std::vector<std::string> get_possible_node_type();
    int get_element_size_def(std::string& element) const;
    int get_element_size_hyi(std::string& element);
    std::string get_flumo_version();

    // ----- Global variables and model-level properties ----------------------
    std::vector<float> get_globvar_hcs();
    int get_num_time_steps();
    flumo_property& get_property(std::string name);
    // The global variable or mode or option, as get_property finds it, with
    // shared ownership: it stays at its address after the model let go of it.
    std::shared_ptr<flumo_property> share_property(std::string name);
    bool has_property(std::string name);
    std::vector<flumo_property*> get_all_properties();
    std::vector<std::string> get_all_properties_string();
    void add_data_from_template(flumo_prop_template_map entries);
    void add_data_from_template_file(std::string path);

    // ----- Modes and options ------------------------------------------------
    void switch_to_engineering_mode();
    void switch_to_transient_mode();
    void switch_cavitation(bool on);
    void switch_control(bool on);

    // ----- Unit systems -----------------------------------------------------
    void switch_to_unit_SI();
    void switch_to_unit_UK();
    void switch_to_unit_US();
    void switch_to_unit_Flumo();
    void switch_to_unit_user();
    void set_unit(std::string dimension, std::string unit);
    std::vector<std::vector<std::string>> get_case_units();
    std::string get_current_dim(std::string dimension);
    std::vector<std::string> get_possible_dimensions(std::string dimension);

    // ----- New case from the template ---------------------------------------
    void new_flumo_case(std::string path);

    // ----- Queries ----------------------------------------------------------
    std::vector<flumo_component*> get_all_components();
    std::vector<std::string> get_all_components_str();
    std::vector<flumo_component*> get_all_pipes();
    std::vector<flumo_node*> get_all_nodes();
    std::vector<std::string> get_all_nodes_str();
    std::vector<flumo_sig_line*> get_all_signal_lines();
    std::vector<std::string> get_all_signal_lines_str();
    std::vector<flumo_component*> get_components_with_keyword(std::string keyword);
    std::vector<std::string> get_components_name_with_keyword(std::string keyword);
    std::vector<flumo_node*> get_nodes_with_keyword(std::string keyword);
    std::vector<std::string> get_node_names_with_keyword(std::string keyword);
    std::vector<flumo_sig_line*> get_signal_lines_with_keyword(std::string keyword);
    std::vector<std::string> get_signal_line_names_with_keyword(std::string keyword);
    flumo_component& get_component(const std::string& spec);
    // A count that grows with every change of the components that may change
    // what get_component gives for a spec: while it stays the same, so does
    // get_component's answer for each spec, refusals included.
    std::uint64_t component_lookup_changes() const {
        return physical_components.index_changes() + control_components.index_changes();
    }
    flumo_node& get_node(const std::string& spec);
    flumo_sig_line& get_signal_line(const std::string& spec);
    bool component_exists(flumo_component& component);
    bool component_exists(const std::string& spec);
    bool node_exists(flumo_node& node);
    bool node_exists(const std::string& spec);
    flumo_component& operator[](const std::string& key);
    iterator begin();
    iterator end();
    iterator find(const std::string& key);
    std::vector<float> get_time_steps();

    // ----- Reading a case ---------------------------------------------------
    std::string keywords2_list(std::vector<std::string> keywords);
    void reload_input();
    void load_steady_messages();
    void load_unsteady_messages();

    // ----- Saving and upgrading ---------------------------------------------
    void save_model_input();
    void upgrade_model();

    // ----- Editing ----------------------------------------------------------
    flumo_component& add_component(std::string type_name, std::vector<float> position);
    flumo_component& add_component(std::string type_name, std::vector<float> position,
                                   std::string name);
    flumo_component& add_component(flumo_component* source, std::vector<float> position);
    flumo_node& add_node(std::string type_name, std::vector<float> position);
    flumo_node& add_node(flumo_node* source, std::vector<float> position);
    bool sig_line_exists(flumo_sig_line& line);
    bool sig_line_exists(const std::string& spec);
    std::vector<std::string> split_keyword_list(std::string text);
    flumo_item& connect(flumo_component& c1, int p1, flumo_component& c2, int p2);
    void connect(flumo_component& component, int point, flumo_node& node);
    void disconnect(flumo_component& component, int point);
    void disconnect(flumo_component& component, int channel, bool input_side);
    void delete_component(flumo_component& component);
    void delete_node(flumo_node& node);
    void delete_sig_line(flumo_sig_line& line);
    void change_component_name(flumo_component& component, std::string name);
    void change_comp_type(std::string spec, std::string type_name);
    void change_node_type(std::string spec, std::string type_name);
    void merge_nodes(flumo_node& kept, flumo_node& removed);
    void merge_pipes(flumo_component& kept, flumo_component& removed, int option);
    flumo_node& split_pipe(flumo_component& pipe, float x);
    void copy_all_from_model(flumo_model& source, float dx, float dy);
    std::vector<flumo_component*> get_route(std::string keyword, std::vector<int>& directions);
    std::map<std::string, std::vector<int>> validate_connectivity();
    std::map<std::string, std::vector<std::string>> validate_model_input();

    // ----- Computation and results ------------------------------------------
    void run_steady();
    void run_unsteady();
    void reload_output();
    void read_prop_output(flumo_property& property);
    void read_component_output(flumo_component& component);
    void read_node_output(flumo_node& node);
    void re_calculate_hcs();

  private:
    // Gives tests access to the model's state.
    friend struct flumo_model_test_access;

    // ----- Lifecycle --------------------------------------------------------
    // Closes the files and empties everything a loaded case put into the
    // model, so that initialize can load a case afresh.
    void empty_model();
    // Lets go of every item of the four item maps.
    void retire_all_items();
    // Lets go of the whole sets of properties and leaves them empty. Every
    // set whose properties share_property may have handed out since the
    // last call must be among them.
    void
    retire_properties(std::initializer_list<std::map<std::string, flumo_property>*> property_sets);
    // Lets go of an item taken out of its map: into the retired lists while
    // let-go items are kept, otherwise freed unless shared.
    void let_go(phys_comp_map::node_type entry);
    void let_go(node_map::node_type entry);
    void let_go(sig_line_map::node_type entry);
    int GetFileVersion(const char* path, std::string& version);

    // ----- Global variables, modes and options, units -----------------------
    // With `tables`, the table chains are read through the value pass's blocks.
    void get_globvar_data(table_chain_blocks* tables = nullptr);
    bool glob_var_modified();
    void read_mode_and_options();
    std::map<std::string, flumo_property> make_mode_option_properties();
    int get_view_mask();
    // The units and the unit factors of the items' properties, the global
    // variables, modes and options.
    void read_general_items();
    // As read_general_items, in the value pass: after a first load's first
    // pass the units and the factors are in place already.
    void read_general_items(case_load_pass& pass);
    // The unit factors of the definition database and the units in use that
    // the case names.
    void read_unit_system();
    // The user's own units that the case names, in place of those in use.
    void read_user_units();
    void set_unit_factors();

    // ----- Queries ----------------------------------------------------------
    static int get_key_index_array(std::vector<std::string> keys, std::string key);
    static std::vector<int> get_key_indices_array(std::vector<std::string> keys, std::string key);

    // ----- Reading a case ---------------------------------------------------
    void read_physical_comp();
    void read_nodes();
    void read_control_comp();
    void read_signal_lines();
    // The value pass: after the first pass of a first load, or to read the
    // input values of the loaded items again.
    void read_values(bool after_first_pass);
    void read_phys_node_input(case_load_pass& pass);
    void read_phys_component_input(case_load_pass& pass);
    void read_ctrl_component_input(case_load_pass& pass);
    void reset_modified();
    void load_table();
    // With `tables`, the chains are read through the value pass's blocks.
    void read_table(flumo_table& table, table_chain_blocks* tables = nullptr);
    void load_table_data(flumo_table_data* column, std::string group, std::string element);
    // The values of a float column along its chain of xy table or number
    // column cells.
    std::vector<float> read_float_chain(const flumo_table_data& column, bool xy_table,
                                        table_chain_blocks* tables);
    std::vector<std::string> get_table_description(const std::string& key);
    void load_message(std::string group);

    // ----- Saving and upgrading ---------------------------------------------
    // The writers of a save: save_model_input owns the save's state on its
    // stack and hands it to each of them, and through them to save_table.
    bool save_new_phys_comp(case_save_state& state);
    void save_new_ctrl_comp(case_save_state& state, flumo_component& component);
    bool save_new_node(case_save_state& state);
    void save_new_sig_line(case_save_state& state, flumo_sig_line& line);
    void save_phys_comp_input(case_save_state& state);
    void save_ctrl_comp_input(case_save_state& state, flumo_component& component);
    void save_node_input(case_save_state& state, flumo_node& node);
    void save_sig_line_input(case_save_state& state, flumo_sig_line& line);
    void save_unit_system(case_save_state& state);
    void save_mode_and_options(case_save_state& state);
    void save_glob_vars(case_save_state& state);
    void save_table(case_save_state& state, flumo_table& table);
    void upgrade_hyi();
    void upgrade_components();
    std::vector<int> pars_date_time(std::string text);
    // Replaces one component of an obsolete type by its successor.
    void replace_obsolete_component(flumo_component& obsolete);
    // What a case rebuilt from the template takes from its old version: the
    // unit system and case-wide values, and, after the network was copied,
    // the items' places, descriptive data, line names and key counter.
    void carry_case_values(flumo_model& old);
    void carry_network_data(flumo_model& old);
    // Checks everything that a save writes and that can be checked before
    // its first write, and gathers the type facts the new items need.
    void check_before_save(case_save_state& state);
    // Takes the case file's write lock and refuses, rolling back, when the
    // file's change stamp is not `expected`: another writer saved the case
    // since this model read or last saved it.
    void lock_unchanged_case(int expected);
    // The refusal of a save whose case file another writer saved or
    // replaced since this model read or last saved it.
    std::runtime_error second_writer_refusal() const;
    // re_calculate_hcs for the components the save writes, or for every
    // one when the global values changed (they are all written then).
    void recalculate_written_hcs(case_save_state& state);
    // reset_modified after a save, over the items it wrote.
    void reset_written(case_save_state& state);
    // Everything a save writes into the case file, its checks first; true
    // when it gave or freed the cells of items.
    bool write_case(case_save_state& state);

    // ----- Editing ----------------------------------------------------------
    std::string get_unique_key(const phys_comp_map* items, char letter, int& counter);
    std::string get_unique_key(const node_map* items, char letter, int& counter);
    std::string get_unique_key(const std::map<std::string, tabcol_meta_record>* items, char letter,
                               int& counter);
    std::string get_unique_key(const std::map<std::string, int>* items, char letter, int& counter);
    std::string get_unique_key(std::vector<std::string> keys, char letter, int& counter);
    std::string get_unique_key(const ordered_key_list* keys, char letter, int& counter);
    std::string get_new_table_key(std::string description, flumo_table& table);
    bool check_name(const std::string& spec, const std::string& key);
    bool check_name(const std::string& spec);
    flumo_sig_line& add_sigline(std::string signal_type, std::vector<float> position);
    std::string to_lower(std::string text);
    flumo_node& connect_phys_comps(flumo_component& c1, int p1, flumo_component& c2, int p2);
    flumo_sig_line& connect_ctrl_comps(flumo_component& c1, int p1, flumo_component& c2, int p2);
    flumo_sig_line& connect_ctrl2phys_comps(flumo_component& c1, int p1, flumo_component& c2,
                                            int p2);
    flumo_item& connect_sensor(flumo_component& component, int point, flumo_component& sensor,
                               int sensor_point);
    void connect_sensor(flumo_node& node, flumo_component& sensor);

    // ----- Editing: identity, indexes and withdrawal ------------------------
    // Whether the item is the very object the model holds under its key (an
    // item of another model, or one the model let go of, is not).
    bool holds_physical(const flumo_component& component) const;
    bool holds_control(const flumo_component& component) const;
    bool holds_component(const flumo_component& component) const;
    bool holds_node(const flumo_node& node) const;
    bool holds_sig_line(const flumo_sig_line& line) const;
    // Upkeep of the key list of the signal lines (the item maps index their
    // items by spec and keyword themselves): appends the key text to
    // sig_line_keys; removes its first entry there.
    void enter_sig_line_key(const std::string& key);
    void leave_sig_line_key(const std::string& key);
    // Gives an item of the model a new name and moves its index entry; a
    // name the item refuses changes nothing.
    void rename_physical(flumo_component& component, const std::string& name);
    void rename_control(flumo_component& component, const std::string& name);
    void rename_node(flumo_node& node, const std::string& name);
    void rename_sig_line(flumo_sig_line& line, const std::string& name);
    // Moves an item whose joints are gone out of the maps, the name indexes
    // and the counts into the retired lists. Deleting records its number for
    // the save first; an item a refused operation had just added has no cell
    // and is only taken out.
    void take_out_component(flumo_component& component);
    void take_out_node(flumo_node& node);
    // Frees every point of the component that holds the node; the node
    // forgets the component.
    void release_node(flumo_component& component, flumo_node& node);
    // Checks both ends of a new signal line of the type, then makes the line
    // and records it on both ends.
    flumo_sig_line& add_linked_line(const std::string& line_type, flumo_component& source,
                                    int source_point, flumo_component& destination,
                                    int destination_point);
    // Facts of a type that adding asks for often, read from the definition
    // database once per model: whether the type is obsolete, the name prefix
    // of a physical ('H'), control ('C') or node ('N') type, and the core
    // quantity of a node type by type name.
    bool is_obsolete_type(const std::string& type_key);
    std::string type_name_prefix(char kind_letter, const std::string& type_key);
    std::string node_type_core_quant(const std::string& type_name);
    // A control component of the type as adding makes it before it has a
    // key and a name: its properties and channels, built from the definition
    // database once per model and type.
    const flumo_component& control_type_template(const std::string& type_key,
                                                 const std::string& type_name,
                                                 const std::string& name_prefix);
    // The type key of a component type name; refuses an obsolete type and a
    // type that is not a component type.
    std::string component_type_key(const std::string& type_name);
    // Adding by type, after the type was found and not obsolete.
    flumo_component& add_physical_component(const std::string& type_key,
                                            const std::string& type_name,
                                            const std::vector<float>& position);
    flumo_component& add_control_component(const std::string& type_key,
                                           const std::string& type_name,
                                           const std::vector<float>& position);
    // The first character of the prefix and the first number from `number`
    // on whose complete name spec is free (tested with the item's key text).
    std::string default_item_name(const std::string& name_prefix, int number,
                                  const std::string& key);
    // The name a copy from another model takes: the source's name, or the
    // first free one of its "_0", "_1", ... variants.
    std::string copied_item_name(const flumo_item& source, const flumo_item& copy);
    // Moves a signal line of the model to another key number, in the map, the
    // key list and the indexes; its joints stay.
    void rekey_sig_line(flumo_sig_line& line, int key);
    // rekey_sig_line when the number is a valid key number that no other
    // line holds or is listed under; otherwise nothing changes.
    void take_free_sig_line_key(flumo_sig_line& line, int key);

    // ----- Computation and results ------------------------------------------
    void reload_component_indices();
    // Sums the rows of one block of species quantities over the physical
    // components into species_block_size, and returns the sum.
    long long count_species_block_rows();
    // What reload_component_indices and then reload_output do, in one walk
    // over the items: each item's rows are found and its outputs bound.
    void reindex_and_reload_output();
    // reload_output, with each item indexed by `indexing`, when given,
    // before its outputs are bound.
    void rebind_output(output_index_pass* indexing);
    // Runs of the computation programs: whether the case file lacks a change
    // the program must see, the steady status the programs leave in the case
    // file, and one program run with the case files closed around it.
    bool has_unsaved_inputs();
    int read_steady_status();
    void close_case_files();
    // Opens the output file of a case being loaded and reads its indices and
    // messages; an output that cannot be read is reported on standard output
    // and the case is left as one without output.
    void load_output_state();
    // After a load: opens the case files again, so that the container
    // library lets go of the pages and decoded blocks that the load's reads
    // left it holding, and gives the heap's free pages back to the system.
    void release_load_buffers();
    // Empties the output cache, which ends every binding into it, and lets
    // go of the records' handle on the output file; gives their memory back
    // to the system unless the records of a new output take it at once.
    void release_output_records(bool give_memory_back = true);
    // After the output file was deleted or replaced: a pin of the file that
    // is gone goes with the records that still read it, or to the
    // background when none do; one of a file still in place is let go.
    void keep_with_output_records(replaced_file_pin&& pin);
    // The binding of output properties to their records, in one pass over
    // one or many items.
    void bind_component_output(flumo_component& component, output_binding_pass& pass);
    void bind_node_output(flumo_node& node, output_binding_pass& pass);
    void bind_prop_output(flumo_property& property, output_binding_pass& pass);
    // The record of a postfix, made and kept in the cache when it is not
    // yet; null when the output holds no rows for it.
    const std::shared_ptr<const flumo_output_record>* output_record_of(const std::string& postfix,
                                                                       bool single_value);
    // Before items are added: once many items were destroyed since the heap
    // last gave its free pages back, gives them back, so that the new items
    // take the memory the destroyed ones left instead of pages the system
    // had taken back, while the memory they left stays in use.
    void return_memory_of_destroyed_items();
    // Takes from the items the messages that the last load of the message
    // group gave them.
    void forget_loaded_messages(const std::string& group);
    // Opens the case file again after a program ran on it.
    void reopen_after_run();
    void run_program(const std::string& program_name);

    // ----- State ------------------------------------------------------------
    std::string unreferenced_key = "Unrefrnc";
    std::uint64_t hash = class_tag;
    std::string flumobin;
    bool is_loaded = false;
    bool modified = false;
    flumo_definitions* definitions = nullptr;
    vexis_file input_file;
    vexis_file output_file;
    int num_phys_comps = 0;
    int num_ctrl_comps = 0;
    int num_nodes = 0;
    int num_sig_lines = 0;
    int seq_counter = 0;
    std::vector<std::string> node_type_names;
    std::map<std::string, flumo_property> global_variables;
    std::map<std::string, flumo_property> modes_and_options;
    node_map nodes;
    ctrl_comp_map control_components;
    phys_comp_map physical_components;
    sig_line_map signal_lines;
    // The key texts of the signal lines in the order they came into the
    // model; a removal costs O(log n) and keeps the order of the others.
    ordered_key_list sig_line_keys;
    // What is_obsolete_type, type_name_prefix and node_type_core_quant read.
    std::map<std::string, bool> obsolete_types;
    std::map<std::string, std::string> type_name_prefixes;
    std::map<std::string, std::string> node_core_quants;
    // What control_type_template built, by type key.
    std::map<std::string, flumo_component> control_type_templates;
    std::vector<int> deleted_nodes;
    std::vector<int> deleted_ctrl_comps;
    std::vector<int> deleted_phys_comps;
    std::vector<int> deleted_sig_lines;
    flumo_unit_tables unit_factors;
    flumo_units_in_use current_units;
    // The parts that the unit factors of added items and the element counts
    // set by saves, recalculations and loads of this model made of shared
    // parts, so that the items that take one setting keep sharing. Owned by
    // the model and made again when it is emptied: the blocks that it keeps
    // alive go with the case.
    std::unique_ptr<property_parts_setting::remembered_settings> parts_settings =
        std::make_unique<property_parts_setting::remembered_settings>();
    std::string unit_group;
    bool tables_loaded = false;
    bool numcolumns_loaded = false;
    bool charcolumns_loaded = false;
    int num_tables = 0;
    int num_numcolumns = 0;
    int num_charcolumns = 0;
    std::map<std::string, tabcol_meta_record> table_index;
    // Shared so that properties can hold weak handles into a record.
    std::map<std::string, std::shared_ptr<const flumo_output_record>> output_cache;
    // The handle on the output file that the records in the cache read
    // their tiles through; made with the first record of a loading.
    std::shared_ptr<class output_rows_file> output_rows;
    std::vector<float> time_steps;
    // A loader reads its message group only while its flag is set. A
    // computation run sets the flag again before calling the loader: a load
    // replaces the messages that the group's previous load gave, which are
    // kept here per group with the item each went to.
    bool steady_messages_pending = true;
    bool unsteady_messages_pending = true;
    std::map<std::string, std::vector<std::pair<std::weak_ptr<flumo_item>, flumo_message>>>
        loaded_messages;
    bool is_new_case = false;
    int num_time_steps = 0;
    int number_of_species = 0;
    int max_species = 0;
    int species_block_size = 0;
    // The output file at the case's path could not be read when the case
    // was loaded or after a failed run: the output readers take the case as
    // one without output, and say why.
    bool output_unreadable = false;
    std::string output_failure;
    // The case file's change stamp as this model last read or saved it.
    int case_stamp = 0;
    // The process's count of destroyed items when the heap last gave its
    // free pages back.
    std::uint64_t destroyed_items_at_trim = 0;
    // Whether let-go items are kept until the model is destroyed.
    bool keep_let_go_items = true;
    // Items taken out of the model while they are kept. Map node handles
    // keep an item where it was.
    std::list<phys_comp_map::node_type> retired_components;
    std::list<node_map::node_type> retired_nodes;
    std::list<sig_line_map::node_type> retired_sig_lines;
    // The owner of the global variables and modes and options that the
    // model let go of, which share_property hands out shares of: a moved map
    // keeps its entries in place. A model that does not keep let-go items
    // starts a new owner after each letting go, so the last one frees them.
    struct let_go_property_sets {
        std::list<std::map<std::string, flumo_property>> sets;
    };
    std::shared_ptr<let_go_property_sets> retired_properties =
        std::make_shared<let_go_property_sets>();
};
