// The second pass of reading a case: the items that the first pass made
// take their descriptive texts, their input values, choices and tables from
// their cells, physical components and sensors are linked to their nodes, and
// the modified flags are cleared. The pass may run again on a loaded model to
// re-read the input values from the file.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "model/case_element_reader.h"
#include "model/case_file_layout.h"
#include "model/case_load_pass.h"
#include "model/element_blocks.h"
#include "model/flumo_model.h"
#include "model/item_slot_cells.h"

namespace {

namespace layout = case_layout;
namespace elements = case_layout::elements;
using case_element_reader::read_layout_floats;
using case_element_reader::read_layout_ints;
using case_element_reader::read_layout_stored_texts;
using case_element_reader::read_layout_texts;
using case_element_reader::stored_texts;

const std::string action_table = "Action table";
const std::string pipe_element_count = "Pipe element count";
const std::string pipe_profile = "Profile";
const std::string sensor_class = "SENSOR";

std::runtime_error refused_reload(const std::string& reason) {
    return std::runtime_error(
        "reload_input: " + reason +
        " since the case was saved; save the case before reloading its input");
}

// The node of the model that a key text names, or null.
flumo_node* node_named(flumo_model::node_map& nodes, const std::string& key) {
    const auto found = nodes.find(key);
    return found == nodes.end() ? nullptr : &found->second;
}

// The node at a connection point of the component, or null.
flumo_node* node_at(flumo_component& component, int point) {
    if (point > component.get_number_of_connnect_points() || !component.is_node_connected(point)) {
        return nullptr;
    }
    return &component.get_connected_node(point);
}

// The node that a control component's cell links to its point 1, or null.
flumo_node* linked_node(flumo_model::node_map& nodes, const std::string& key, int link) {
    return link == 1 ? node_named(nodes, key) : nullptr;
}

// The 0-based cell of a control component: its stored number, which must be
// a cell of the group that holds its key.
int control_cell(const flumo_component& component, const std::vector<std::string>& keys) {
    const int cell = component.get_comp_num();
    if (cell < 0 || static_cast<std::size_t>(cell) >= keys.size() ||
        keys[static_cast<std::size_t>(cell)] != component.get_key_as_string()) {
        throw std::invalid_argument("Component doesn't exist in case: " +
                                    component.get_key_as_string());
    }
    return cell;
}

// A pipe's element count from its calculated specification: 0 when there
// is none (no value, or one below 0 such as the no-value marker), so that
// the count of the cell is taken; a count that an int cannot hold is refused.
int element_count_of(const flumo_property& property, const std::string& owner) {
    if (!property.get_spec_status()) {
        return 0;
    }
    const float count = std::trunc(property.get_scalar_float());
    if (std::isnan(count) || count < 0.0f) {
        return 0;
    }
    if (count > static_cast<float>(std::numeric_limits<int>::max() / 2)) {
        throw std::runtime_error(owner + ": the pipe element count " +
                                 std::to_string(property.get_scalar_float()) +
                                 " is not a number of elements");
    }
    return static_cast<int>(count);
}

// The physical groups' cells: the component keys with their operational and
// common cell keys.
struct physical_cell_keys {
    int component_count;
    int operational_count;
    int common_count;
    // As the file stores them: one block of fields for each.
    stored_texts component_keys;
    stored_texts component_oper_keys;
    stored_texts oper_keys;
    stored_texts oper_comm_keys;
    stored_texts comm_keys;
    // Made when first needed unless component_cells_made: where the first
    // pass of a load has refused two cells of one key already.
    case_element_reader::key_cells component_cells;
    bool component_cells_made = false;
    case_element_reader::key_cells oper_cells;
    case_element_reader::key_cells comm_cells;
};

// With index_components, the component cells are indexed by key at once,
// which refuses a key that two of them hold.
physical_cell_keys read_physical_cell_keys(vexis_file& file, bool index_components) {
    const layout::group_def& components = layout::groups::h_components;
    const layout::group_def& operational = layout::groups::h_ope_spec_val;
    const layout::group_def& common = layout::groups::h_com_spec_val;
    physical_cell_keys keys{};
    keys.component_count = case_element_reader::item_cell_count(file, components);
    keys.operational_count = case_element_reader::item_cell_count(file, operational);
    keys.common_count = case_element_reader::item_cell_count(file, common);
    if (keys.component_count > 0) {
        read_layout_stored_texts(file, components, elements::h_comp_key, 1, keys.component_count,
                                 keys.component_keys);
        read_layout_stored_texts(file, components, elements::spec_oper_key, 1, keys.component_count,
                                 keys.component_oper_keys);
    }
    if (keys.operational_count > 0) {
        read_layout_stored_texts(file, operational, elements::spec_oper_key, 1,
                                 keys.operational_count, keys.oper_keys);
        read_layout_stored_texts(file, operational, elements::spec_comm_key, 1,
                                 keys.operational_count, keys.oper_comm_keys);
    }
    if (keys.common_count > 0) {
        read_layout_stored_texts(file, common, elements::spec_comm_key, 1, keys.common_count,
                                 keys.comm_keys);
    }
    if (index_components) {
        keys.component_cells = case_element_reader::cells_by_key(keys.component_keys, components);
        keys.component_cells_made = true;
    }
    keys.oper_cells = case_element_reader::cells_by_key(keys.oper_keys, operational);
    keys.comm_cells = case_element_reader::cells_by_key(keys.comm_keys, common);
    return keys;
}

// The 1-based specification cell that holds the key: the guessed cell when
// it holds it, else the cell found by key. A key that no cell holds is refused.
int spec_cell_of(std::string_view key, int guess, case_element_reader::key_list cell_keys,
                 const case_element_reader::key_cells& cells, const layout::group_def& group,
                 const std::string& owner) {
    const int cell = case_element_reader::cell_of_key(key, guess - 1, cell_keys, cells);
    if (cell < 0) {
        throw std::runtime_error(owner + ": its specification cell " + std::string(key) +
                                 " is not in " + std::string(group.name));
    }
    return cell + 1;
}

// The component's 0-based cell among the component cells; the cell it was
// read from is tried first.
int component_cell(physical_cell_keys& keys, const flumo_component& component) {
    const std::string key = component.get_key_as_string();
    const int guess = component.get_group_index();
    if (!keys.component_cells_made &&
        !case_element_reader::holds_key(keys.component_keys, guess, key)) {
        keys.component_cells =
            case_element_reader::cells_by_key(keys.component_keys, layout::groups::h_components);
        keys.component_cells_made = true;
    }
    const int cell =
        case_element_reader::cell_of_key(key, guess, keys.component_keys, keys.component_cells);
    if (cell < 0) {
        throw std::invalid_argument(
            "Component doesn't exist in case: " + component.get_complete_name_spec() + " - " + key);
    }
    return cell;
}

// The input properties of a node or control component, from the slots of
// its own cell: scalars by their status, tables along the chains whose keys
// the slots hold.
// The unit factors of every property are set too when `factors` is given.
template <typename ReadTable>
void read_own_cell_slots(flumo_item& item, flumo_property_types kind, int cell,
                         const spec_cell_view& slots, unit_factor_cache* factors,
                         ReadTable read_table) {
    const std::string owner = item.get_complete_name_spec();
    std::size_t position = 0;
    item.for_each_property_in_order([&](const std::string&, flumo_property& property) {
        if (factors != nullptr) {
            factors->apply(property, position);
        }
        ++position;
        if (property.get_property_type() != kind) {
            return;
        }
        property.set_group_index(cell);
        if (is_scalar_slot(property)) {
            read_scalar_slot(property, slots, owner);
            return;
        }
        flumo_table& table = property.get_table();
        read_column_keys(
            table, [&slots](char) -> const spec_cell_view& { return slots; }, owner);
        read_table(table);
    });
}

// Clears the modified flags of an item whose input was just read, while its
// properties are still in the cache: the pass over every item at the end of
// the read then finds it unchanged and does not walk its properties again,
// unless a later step of the read changed one of them.
void clear_flags_while_at_hand(flumo_item& item) {
    item.reset_modified();
}

// Items are found by the cells the last save gave them: a reload refuses an
// item without a cell, and links the file does not hold yet, as they would
// be read from cells that are not theirs.
void refuse_new_items(const flumo_model::phys_comp_map& physical,
                      const flumo_model::ctrl_comp_map& controls,
                      const flumo_model::node_map& nodes, const flumo_model::sig_line_map& lines) {
    auto refuse_new = [](const auto& items) {
        for (const auto& [key, item] : items) {
            if (item.is_new()) {
                throw refused_reload(item.get_complete_name_spec() + " was added");
            }
        }
    };
    refuse_new(physical);
    refuse_new(controls);
    refuse_new(nodes);
    refuse_new(lines);
}

void refuse_changed_component_nodes(vexis_file& file, flumo_model::phys_comp_map& physical,
                                    flumo_model::node_map& nodes) {
    const layout::group_def& components = layout::groups::h_components;
    const int component_count = case_element_reader::item_cell_count(file, components);
    if (physical.empty() || component_count <= 0) {
        return;
    }
    const auto keys = read_layout_texts(file, components, elements::h_comp_key, 1, component_count);
    const auto node_keys =
        read_layout_texts(file, components, elements::h_node_keys, 1, component_count);
    const auto cells = case_element_reader::cells_by_key(keys, components);
    for (auto& [key, component] : physical) {
        const int cell =
            case_element_reader::cell_of_key(key, component.get_group_index(), keys, cells);
        if (cell < 0) {
            continue; // refused by the read itself
        }
        for (int point = 1; point <= layout::node_key_count; ++point) {
            const auto at = static_cast<std::size_t>(cell) * layout::node_key_count +
                            static_cast<std::size_t>(point - 1);
            if (node_named(nodes, node_keys[at]) != node_at(component, point)) {
                throw refused_reload("the nodes of " + component.get_complete_name_spec() +
                                     " were changed");
            }
        }
    }
}

void refuse_changed_control_nodes(vexis_file& file, flumo_model::ctrl_comp_map& controls,
                                  flumo_model::node_map& nodes) {
    const layout::group_def& group = layout::groups::c_components;
    const int control_count = case_element_reader::item_cell_count(file, group);
    if (controls.empty() || control_count <= 0) {
        return;
    }
    const auto keys = read_layout_texts(file, group, elements::c_comp_key, 1, control_count);
    const auto linked_keys = read_layout_texts(file, group, elements::h_comp_key, 1, control_count);
    const auto links = read_layout_ints(file, group, elements::c_comp_hcomp_con, 1, control_count);
    for (auto& [key, component] : controls) {
        const auto c = static_cast<std::size_t>(control_cell(component, keys));
        if (linked_node(nodes, linked_keys[c], links[c]) != node_at(component, 1)) {
            throw refused_reload("the node of " + component.get_complete_name_spec() +
                                 " was changed");
        }
    }
}

// The ints or floats of an element of the physical component cells; none
// when the group has no cells.
template <typename Value>
std::vector<Value> component_values(vexis_file& file, const layout::element_def& element,
                                    int count) {
    if (count <= 0) {
        return {};
    }
    if constexpr (std::is_same_v<Value, float>) {
        return read_layout_floats(file, layout::groups::h_components, element, 1, count);
    } else {
        return read_layout_ints(file, layout::groups::h_components, element, 1, count);
    }
}

// What the value pass reads of the physical component cells, apart from
// their keys and slots, in the order of the members: the texts a block of
// cells at a time, as the walk in key order mostly asks for them in cell
// order.
struct component_cell_data {
    component_cell_data(vexis_file& file, int count)
        : action_keys(file, group, elements::org_act_tbl_key, count),
          use_action_table(component_values<int>(file, elements::use_action_table, count)),
          comments(file, group, elements::comment, count),
          user_names(file, group, elements::user_name, count),
          dates(file, group, elements::date_time_modify, count),
          model_names(file, group, elements::model_name, count),
          reference_ids(file, group, elements::reference_id, count),
          material_names(file, group, elements::material_name, count),
          sequence(component_values<int>(file, elements::sort_sequence, count)),
          angles(component_values<float>(file, elements::rotate_angle, count)),
          flipped(component_values<int>(file, elements::flip_horizontal, count)),
          node_keys(file, group, elements::h_node_keys, count),
          element_counts(component_values<int>(file, elements::n_elements, count)) {}

    // The descriptive data of the component at the 0-based cell.
    void set_texts(flumo_component& component, std::size_t at) {
        component.set_comment(std::string(comments.text(at)));
        component.set_date_mod(std::string(dates.text(at)));
        if (component.is_pipe()) {
            component.set_material_name(std::string(material_names.text(at)));
        }
        component.set_model_name(std::string(model_names.text(at)));
        component.set_ref_id(std::string(reference_ids.text(at)));
        component.set_sequence_number(sequence[at]);
        component.set_user_name(std::string(user_names.text(at)));
        component.set_angle(angles[at]);
        component.set_flipped(flipped[at] != 0);
    }

    static constexpr const layout::group_def& group = layout::groups::h_components;
    layout_text_blocks action_keys;
    std::vector<int> use_action_table;
    layout_text_blocks comments;
    layout_text_blocks user_names;
    layout_text_blocks dates;
    layout_text_blocks model_names;
    layout_text_blocks reference_ids;
    layout_text_blocks material_names;
    std::vector<int> sequence;
    std::vector<float> angles;
    std::vector<int> flipped;
    layout_text_blocks node_keys;
    std::vector<int> element_counts;
};

// The nodes that components in key order name: mostly the node named last,
// or the one after it in key order; both are tried before a search.
class node_finder {
  public:
    explicit node_finder(flumo_model::node_map& nodes) : nodes(nodes), last(nodes.end()) {}

    flumo_node* find(const std::string& key) {
        if (last != nodes.end()) {
            if ((*last).first == key) {
                return &(*last).second;
            }
            auto after = last;
            ++after;
            if (after != nodes.end() && (*after).first == key) {
                last = after;
                return &(*last).second;
            }
        }
        const auto found = nodes.find(key);
        if (found == nodes.end()) {
            return nullptr;
        }
        last = found;
        return &(*last).second;
    }

  private:
    flumo_model::node_map& nodes;
    flumo_model::node_map::iterator last;
};

// Connects the component to the nodes its cell names.
void connect_cell_nodes(flumo_component& component, layout_text_blocks& node_keys, std::size_t at,
                        node_finder& nodes, const std::string& owner) {
    for (int point = 1; point <= layout::node_key_count; ++point) {
        const std::string node_key(node_keys.text(at, static_cast<std::size_t>(point - 1)));
        flumo_node* node = node_key == layout::unreferenced_key ? nullptr : nodes.find(node_key);
        if (node == nullptr) {
            continue;
        }
        if (point > component.get_number_of_connnect_points()) {
            throw std::runtime_error(owner + ": node " + node_key +
                                     " is named at connection point " + std::to_string(point) +
                                     ", but the component has " +
                                     std::to_string(component.get_number_of_connnect_points()));
        }
        component.connect(*node, point);
        node->connect(component);
    }
}

// The input properties of a physical component, from the slots of its
// common and operational cells, walked in description order: each property
// is read on its own, so the refusal given is the one the first property in
// that order meets.
template <typename ReadTable>
void read_component_slots(flumo_component& component, int cell, const spec_cell_view& common_slots,
                          const spec_cell_view& oper_slots, component_cell_data& data,
                          std::size_t at, const std::string& owner, ReadTable read_table) {
    component.for_each_property_in_order(
        [&](const std::string& description, flumo_property& property) {
            if (property.get_property_type() != HIS) {
                return;
            }
            property.set_group_index(cell);
            if (is_scalar_slot(property)) {
                const char code = property.get_property_spec_code();
                if (code == 'C') {
                    read_scalar_slot(property, common_slots, owner);
                } else if (code == 'O') {
                    read_scalar_slot(property, oper_slots, owner);
                }
                property.set_modified(false);
                return;
            }
            flumo_table& table = property.get_table();
            if (description == action_table) {
                table.set_keys(std::string(data.action_keys.text(at)));
                component.set_use_action_table(data.use_action_table[at] == 1);
            } else {
                read_column_keys(
                    table,
                    [&](char code) -> const spec_cell_view& {
                        return code == 'C' ? common_slots : oper_slots;
                    },
                    owner);
            }
            read_table(table);
        });
}

// The element count of a pipe, from its calculated specifications or else
// its cell's count; `is_loaded` when the model was loaded before the pass.
void set_pipe_elements(flumo_component& component, int cell_count,
                       const std::vector<float>& global_hcs, const case_load_pass& pass,
                       bool is_loaded, const std::string& owner,
                       property_parts_setting::remembered_settings& settings) {
    // A pipe of an old input type has neither a profile nor calculated
    // specifications, and keeps the element count of its cell.
    if (!component.is_pipe() || !component.contains_property(pipe_profile) ||
        !component.contains_property(pipe_element_count)) {
        return;
    }
    // A component of the first pass has its properties set to its element
    // count already; only another count walks them again.
    const int calculated_count = component.recalculate_hcs_values(global_hcs);
    if (calculated_count >= 0 &&
        (!pass.after_first_pass || calculated_count != component.get_num_elements())) {
        component.set_num_elements(calculated_count, settings);
    }
    int elements_count = element_count_of(component.get_property(pipe_element_count), owner);
    if (elements_count == 0) {
        elements_count = cell_count;
    }
    // A component read just now has set its properties to its count
    // already; one of a loaded model may have been edited since.
    if (is_loaded || elements_count != component.get_num_elements()) {
        component.set_num_elements(elements_count, settings);
    }
}

} // namespace

void flumo_model::reload_input() {
    if (!input_file.is_open()) {
        input_file.open('u');
    }
    if (is_loaded) {
        refuse_new_items(physical_components, control_components, nodes, signal_lines);
        refuse_changed_component_nodes(input_file, physical_components, nodes);
        refuse_changed_control_nodes(input_file, control_components, nodes);
    }
    read_values(false);
}

void flumo_model::read_values(bool after_first_pass) {
    tables_loaded = false;
    numcolumns_loaded = false;
    charcolumns_loaded = false;
    table_index.clear();
    load_table();
    case_load_pass pass(input_file, num_tables, num_numcolumns, num_charcolumns, after_first_pass);
    read_general_items(pass);
    if (after_first_pass) {
        pass.control_factors.emplace(unit_factors, current_units);
    }
    read_phys_node_input(pass);
    read_phys_component_input(pass);
    read_ctrl_component_input(pass);
    reset_modified();
}

void flumo_model::read_phys_node_input(case_load_pass& pass) {
    if (nodes.empty()) {
        return;
    }
    const layout::group_def& group = layout::groups::h_nodes;
    const int count = case_element_reader::item_cell_count(input_file, group);
    stored_texts keys;
    std::vector<int> sequence;
    if (count > 0) {
        read_layout_stored_texts(input_file, group, elements::h_node_key, 1, count, keys);
    }
    layout_text_blocks comments(input_file, group, elements::comment, count);
    layout_text_blocks user_names(input_file, group, elements::user_name, count);
    layout_text_blocks dates(input_file, group, elements::date_time_modify, count);
    if (count > 0) {
        sequence = read_layout_ints(input_file, group, elements::sort_sequence, 1, count);
    }
    // The first pass of a load refused two node cells of one key: the cells
    // are indexed by key when first needed.
    case_element_reader::key_cells cells;
    bool cells_made = false;
    auto index_cells = [&] {
        cells = case_element_reader::cells_by_key(keys, group);
        cells_made = true;
    };
    if (is_loaded) {
        index_cells();
    }
    spec_cell_blocks spec_cells(input_file, group, nis_cell_arrays, count);
    // The nodes have their unit factors set already, by the first pass or
    // before the walks.
    auto read_node_table = [this, &pass](flumo_table& table) { read_table(table, &pass.tables); };

    for (auto& [key, node] : nodes) {
        const int guess = node.get_group_index();
        if (!cells_made && !case_element_reader::holds_key(keys, guess, key)) {
            index_cells();
        }
        const int found = case_element_reader::cell_of_key(key, guess, keys, cells);
        if (found < 0) {
            throw std::invalid_argument(
                "Node doesn't exist in case: " + node.get_complete_name_spec() + " - " + key);
        }
        const auto c = static_cast<std::size_t>(found);
        const int cell = found + 1;
        node.set_comment(std::string(comments.text(c)));
        node.set_date_mod(std::string(dates.text(c)));
        node.set_sequence_number(sequence[c]);
        node.set_user_name(std::string(user_names.text(c)));
        read_own_cell_slots(node, NIS, cell, spec_cells.at(cell), nullptr, read_node_table);
        clear_flags_while_at_hand(node);
    }
}

void flumo_model::read_phys_component_input(case_load_pass& pass) {
    if (physical_components.empty()) {
        return;
    }
    // The first pass of a load refused two component cells of one key.
    physical_cell_keys keys = read_physical_cell_keys(input_file, is_loaded);
    component_cell_data data(input_file, keys.component_count);
    spec_cell_blocks common_cells(input_file, layout::groups::h_com_spec_val, his_cell_arrays,
                                  keys.common_count);
    spec_cell_blocks oper_cells(input_file, layout::groups::h_ope_spec_val, his_cell_arrays,
                                keys.operational_count);
    const std::vector<float> global_hcs = get_globvar_hcs();
    node_finder cell_nodes(nodes);
    auto read_component_table = [this, &pass](flumo_table& table) {
        read_table(table, &pass.tables);
    };

    // The components have their unit factors set already, by the first pass
    // or before the walks.
    for (auto& [key, component] : physical_components) {
        component.set_number_of_species(&number_of_species);
        const int c = component_cell(keys, component);
        const auto at = static_cast<std::size_t>(c);
        const int cell = c + 1;
        const std::string owner = component.get_complete_name_spec();
        data.set_texts(component, at);

        const int oper =
            spec_cell_of(keys.component_oper_keys[at], std::min(cell, keys.operational_count),
                         keys.oper_keys, keys.oper_cells, layout::groups::h_ope_spec_val, owner);
        component.set_oper_index(oper);
        const int common = spec_cell_of(keys.oper_comm_keys[static_cast<std::size_t>(oper - 1)],
                                        std::min(oper, keys.common_count), keys.comm_keys,
                                        keys.comm_cells, layout::groups::h_com_spec_val, owner);
        component.set_com_index(common);
        connect_cell_nodes(component, data.node_keys, at, cell_nodes, owner);

        // The operational cell is read after the common one, so a block of
        // each is read at a time; a view lasts until its source moves on.
        const spec_cell_view common_slots = common_cells.at(common);
        const spec_cell_view oper_slots = oper_cells.at(oper);
        read_component_slots(component, cell, common_slots, oper_slots, data, at, owner,
                             read_component_table);
        set_pipe_elements(component, data.element_counts[at], global_hcs, pass, is_loaded, owner,
                          *parts_settings);
        clear_flags_while_at_hand(component);
    }
}

void flumo_model::read_ctrl_component_input(case_load_pass& pass) {
    if (control_components.empty()) {
        return;
    }
    const layout::group_def& group = layout::groups::c_components;
    const int count = case_element_reader::item_cell_count(input_file, group);
    std::vector<std::string> keys, linked_keys;
    std::vector<int> sequence, links;
    if (count > 0) {
        keys = read_layout_texts(input_file, group, elements::c_comp_key, 1, count);
    }
    layout_text_blocks comments(input_file, group, elements::comment, count);
    layout_text_blocks user_names(input_file, group, elements::user_name, count);
    layout_text_blocks dates(input_file, group, elements::date_time_modify, count);
    layout_text_blocks reference_ids(input_file, group, elements::reference_id, count);
    if (count > 0) {
        sequence = read_layout_ints(input_file, group, elements::sort_sequence, 1, count);
        linked_keys = read_layout_texts(input_file, group, elements::h_comp_key, 1, count);
        links = read_layout_ints(input_file, group, elements::c_comp_hcomp_con, 1, count);
    }
    spec_cell_blocks spec_cells(input_file, group, cis_cell_arrays, count);
    unit_factor_cache* factors = pass.control_factors ? &*pass.control_factors : nullptr;

    for (auto& [key, component] : control_components) {
        if (component.get_comp_num() < 0) {
            throw std::invalid_argument("Component doesn't exist in case: " + key);
        }
        const int c = control_cell(component, keys);
        const auto at = static_cast<std::size_t>(c);
        const int cell = c + 1;
        component.set_comment(std::string(comments.text(at)));
        component.set_date_mod(std::string(dates.text(at)));
        component.set_ref_id(std::string(reference_ids.text(at)));
        component.set_sequence_number(sequence[at]);
        component.set_user_name(std::string(user_names.text(at)));

        // A sensor read again keeps the node it measures already.
        flumo_node* node = linked_node(nodes, linked_keys[at], links[at]);
        if (node != nullptr && node_at(component, 1) != node) {
            // A sensor takes the node as the case holds it: its quantity
            // list is made below, once its stored choice is read.
            if (component.get_class_sort_key() == sensor_class) {
                connect_sensor(*node, component);
            } else {
                connect(component, 1, *node);
            }
        }

        read_own_cell_slots(component, CIS, cell, spec_cells.at(cell), factors,
                            [this, &pass](flumo_table& table) { read_table(table, &pass.tables); });

        if (component.get_class_sort_key() != sensor_class) {
            continue;
        }
        if (flumo_node* measured = node_at(component, 1)) {
            component.fill_sensor_list(*measured);
        } else if (component.is_sigline_connected(1, true)) {
            const flumo_sig_line& line = *component.get_connected_sigline(1, true).front();
            if (flumo_component* source = line.get_output_component()) {
                component.fill_sensor_list(*source, line.get_output_connection_point());
            }
        }
    }
}

void flumo_model::reset_modified() {
    modified = false;
    for (auto* items : {&physical_components, &control_components}) {
        for (auto& [key, component] : *items) {
            component.reset_modified();
        }
    }
    for (auto& [key, node] : nodes) {
        node.reset_modified();
    }
    for (auto& [name, variable] : global_variables) {
        variable.set_modified(false);
    }
}
