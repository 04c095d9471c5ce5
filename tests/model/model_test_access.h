// Access to a model's state for the tests.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "items/stored_name_form.h"
#include "model/flumo_model.h"

// The model's name index of one kind of item, as the items of its map hold
// it: each spec's entry is held by at most one item.
template <class Map> struct name_index_view {
    using item_type = typename Map::mapped_type;
    // A reference to the model's own map: the view copies nothing and works out each answer from
    // the map at the time of the call. It must not be used after the model is gone.
    Map& items;

    // The holders in key order, with the specs they hold.
    std::vector<std::pair<std::string, item_type*>> entries() const {
        // The list is built afresh on each call and follows the map's keys, not the names. The
        // pointers lead to the items in the map, so they must not be used once an item has been
        // removed.
        std::vector<std::pair<std::string, item_type*>> held;
        for (auto& [key, item] : items) {
            // An item that does not hold its spec's entry is left out. If two items have the same
            // spec, at most one of them appears, and the list can be shorter than the map.
            if (Map::holds_name_entry(item)) {
                held.emplace_back(stored_name_form(item.get_complete_name_spec()), &item);
            }
        }
        return held;
    }
    // Counts holders, not items, by building the whole list, so each call walks the map.
    std::size_t size() const { return entries().size(); }
    bool contains(const std::string& spec) const { return items.name_entry_of(spec) != nullptr; }
    std::size_t count(const std::string& spec) const { return contains(spec) ? 1 : 0; }
    // Throws for a spec without an entry, as the at() of a standard map does, so a test fails with
    // the spec in the message instead of following a null pointer.
    item_type* at(const std::string& spec) const {
        if (item_type* holder = items.name_entry_of(spec)) {
            return holder;
        }
        throw std::out_of_range("no name entry for " + spec);
    }
    // The item takes its spec's entry unless another item holds it.
    void enter(item_type& item) const { items.take_name_entry(item); }
};

// Most accessors return references into the model, so a test can set up a state by assigning
// through them, with none of the model's own steps run in between. Those that return by value give
// a snapshot.
struct flumo_model_test_access {
    explicit flumo_model_test_access(flumo_model& model) : model(model) {}

    vexis_file& input_file() { return model.input_file; }
    vexis_file& output_file() { return model.output_file; }
    int& seq_counter() { return model.seq_counter; }
    // The global variables, modes and options and units of the case file.
    void read_general_items() { model.read_general_items(); }
    // Returned by value, unlike the flags below: a test can read it but not set it.
    bool is_loaded() { return model.is_loaded; }
    std::vector<std::string>& node_type_names() { return model.node_type_names; }
    int& number_of_species() { return model.number_of_species; }
    int& species_block_size() { return model.species_block_size; }
    int& num_phys_comps() { return model.num_phys_comps; }
    int& num_nodes() { return model.num_nodes; }
    std::vector<float>& time_steps() { return model.time_steps; }
    // Setting this to true makes the next load_steady_messages read the messages; a load that
    // succeeds sets it back to false.
    bool& steady_messages_pending() { return model.steady_messages_pending; }
    bool& tables_loaded() { return model.tables_loaded; }
    std::map<std::string, tabcol_meta_record>& table_index() { return model.table_index; }
    std::map<std::string, std::shared_ptr<const flumo_output_record>>& output_cache() {
        return model.output_cache;
    }
    std::vector<int>& deleted_nodes() { return model.deleted_nodes; }
    // The signal-line keys in list order, and the list itself.
    std::vector<std::string> sig_line_keys() { return model.sig_line_keys.to_vector(); }
    ordered_key_list& sig_line_key_list() { return model.sig_line_keys; }
    flumo_model::phys_comp_map& physical_components() { return model.physical_components; }
    flumo_model::ctrl_comp_map& control_components() { return model.control_components; }
    flumo_model::node_map& nodes() { return model.nodes; }
    flumo_model::sig_line_map& signal_lines() { return model.signal_lines; }
    name_index_view<flumo_model::phys_comp_map> phys_comp_index() {
        return {model.physical_components};
    }
    name_index_view<flumo_model::node_map> node_index() { return {model.nodes}; }
    int& num_ctrl_comps() { return model.num_ctrl_comps; }
    int& num_sig_lines() { return model.num_sig_lines; }
    int& max_species() { return model.max_species; }
    int& num_tables() { return model.num_tables; }
    std::vector<int>& deleted_phys_comps() { return model.deleted_phys_comps; }
    std::vector<int>& deleted_ctrl_comps() { return model.deleted_ctrl_comps; }
    std::vector<int>& deleted_sig_lines() { return model.deleted_sig_lines; }
    // Both overloads pass the model's own counter, the one seq_counter() exposes, so a test can
    // set it before asking for a key.
    std::string get_unique_key(const flumo_model::phys_comp_map* items, char letter) {
        return model.get_unique_key(items, letter, model.seq_counter);
    }
    std::string get_unique_key(std::vector<std::string> keys, char letter) {
        return model.get_unique_key(std::move(keys), letter, model.seq_counter);
    }
    std::string get_new_table_key(const std::string& description, flumo_table& table) {
        return model.get_new_table_key(description, table);
    }
    bool check_name(const std::string& spec, const std::string& key) {
        return model.check_name(spec, key);
    }
    std::string to_lower(const std::string& text) { return model.to_lower(text); }
    void reload_component_indices() { model.reload_component_indices(); }
    bool& unsteady_messages_pending() { return model.unsteady_messages_pending; }
    int& num_time_steps() { return model.num_time_steps; }

    // The result code is returned and the text goes into version, which the caller must have
    // constructed beforehand.
    int GetFileVersion(const char* path, std::string& version) {
        return model.GetFileVersion(path, version);
    }
    // Static, as is the model's function, so no model has to be opened. The arguments are taken by
    // value and moved on, which leaves the caller's vector as it was.
    static int get_key_index_array(std::vector<std::string> keys, std::string key) {
        return flumo_model::get_key_index_array(std::move(keys), std::move(key));
    }
    static std::vector<int> get_key_indices_array(std::vector<std::string> keys, std::string key) {
        return flumo_model::get_key_indices_array(std::move(keys), std::move(key));
    }

  private:
    // Held by reference, so the model must outlive this object.
    flumo_model& model;
};
