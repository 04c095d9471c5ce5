// The first pass of reading a case: every physical component, node, control
// component and signal line of the case file becomes an item of the model,
// with its key, name, class, keywords, disused flag and position; signal
// lines are joined to the components at their two ends.
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "definitions/flumo_definitions.h"
#include "items/stored_name_form.h"
#include "model/case_element_reader.h"
#include "model/case_file_layout.h"
#include "model/composition_block_rows.h"
#include "model/element_blocks.h"
#include "model/flumo_model.h"
#include "model/load_prototypes.h"

namespace {

namespace layout = case_layout;
namespace elements = case_layout::elements;
using case_element_reader::is_free;
using case_element_reader::item_number;
using case_element_reader::read_layout_floats;
using case_element_reader::read_layout_ints;
using case_element_reader::read_layout_texts;

const std::string multi_species_tank = "TNK1_MS2";
// The most elements a pipe may have: its output rows (one more) and the
// sums over them stay within an int.
constexpr int max_pipe_elements = INT_MAX / 2;

// The position of cell i from an element of two floats per cell.
std::vector<float> position_of(const std::vector<float>& positions, int i) {
    const auto first = static_cast<std::size_t>(i) * layout::position_value_count;
    return {positions.at(first), positions.at(first + 1)};
}

// The descriptive elements that the four item groups share, read over all
// cells of one group.
struct shared_columns {
    std::vector<std::string> keys;
    std::vector<int> disused;
    // Read a block of cells at a time, as the passes walk the cells in order.
    layout_text_blocks names;
    layout_text_blocks keywords;

    shared_columns(vexis_file& file, const layout::group_def& group, int count)
        : keys(read_layout_texts(file, group, *group.key_element, 1, count)),
          disused(read_layout_ints(file, group, elements::is_disused, 1, count)),
          names(file, group, elements::name, count),
          keywords(file, group, elements::keywords, count) {}

    std::string name(std::size_t cell) { return std::string(names.text(cell)); }
    std::string keyword_list(std::size_t cell) { return std::string(keywords.text(cell)); }

    // Gives the item of a cell its name, number, disused flag and keywords.
    void identify(flumo_item& item, std::size_t cell, const std::vector<std::string>& split) {
        item.set_name(name(cell));
        item.set_comp_key(item_number(keys[cell]));
        // An item starts in use, with every property in use: only a disused
        // one has its properties walked.
        if (disused[cell] != 0) {
            item.set_disused(true);
        }
        for (const std::string& keyword : split) {
            item.add_keyword(keyword);
        }
    }
};

// Gives the items of a group, as they are read, the entries of their specs in
// the model's name index: the item of the lowest cell keeps a spec that two
// share. The specs seen are kept in a flat table of their hashes, each with
// the item that took it, sized for the group at the start: the passes ask
// the map's own index nothing, and the map takes all its items in at once
// when they are done.
template <class Map> class name_entries_of_group {
  public:
    using item_type = typename Map::mapped_type;

    name_entries_of_group(Map& items, std::size_t count) : items(items), had_items(!items.empty()) {
        std::size_t size = 16;
        while (size < 2 * count) {
            size *= 2;
        }
        slots.resize(size);
    }

    void take(item_type& item) {
        if (had_items) {
            items.take_name_entry(item); // what the map holds already counts too
            return;
        }
        const std::string spec = stored_name_form(item.get_complete_name_spec());
        const std::uint64_t hash = std::hash<std::string_view>{}(spec);
        const std::size_t mask = slots.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            slot& here = slots[at];
            if (here.item == nullptr) {
                here = {hash, &item};
                items.take_free_name_entry(item);
                return;
            }
            if (here.hash == hash &&
                stored_name_form(here.item->get_complete_name_spec()) == spec) {
                return; // an item of a lower cell holds it
            }
        }
    }

  private:
    struct slot {
        std::uint64_t hash = 0;
        const item_type* item = nullptr;
    };
    Map& items;
    const bool had_items;
    std::vector<slot> slots;
};

// Refuses a second cell with a key the group already gave an item.
template <typename Items>
void refuse_duplicate(const Items& items, const std::string& key, const layout::group_def& group) {
    if (items.count(key) > 0) {
        throw case_element_reader::duplicate_key(key, group);
    }
}

} // namespace

void flumo_model::read_physical_comp() {
    const layout::group_def& group = layout::groups::h_components;
    // Items already in the map are let go of.
    while (!physical_components.empty()) {
        let_go(physical_components.extract(physical_components.begin()));
    }
    num_phys_comps = 0;
    const int count = case_element_reader::item_cell_count(input_file, group);
    if (count == 0) {
        return;
    }
    shared_columns shared(input_file, group, count);
    layout_text_blocks class_names(input_file, group, elements::class_name, count);
    layout_text_blocks sort_keys(input_file, group, elements::class_sort_key, count);
    layout_text_blocks comp_types(input_file, group, elements::comp_type, count);
    const auto element_counts = read_layout_ints(input_file, group, elements::n_elements, 1, count);
    const auto positions =
        read_layout_floats(input_file, group, elements::comp_centre_pos, 1, count);
    // Summed in 64 bits: the element counts come from the file.
    long long species_rows = species_block_size;
    load_prototypes prototypes(*definitions, unit_factors, current_units);
    name_entries_of_group name_entries(physical_components, static_cast<std::size_t>(count));

    for (int i = 0; i < count; ++i) {
        const auto cell = static_cast<std::size_t>(i);
        const std::string& key = shared.keys[cell];
        if (is_free(key)) {
            continue;
        }
        case_element_reader::check_item_key(key, group, i);
        refuse_duplicate(physical_components, key, group);
        if (sort_keys.text(cell) == multi_species_tank && ++number_of_species > max_species) {
            throw std::runtime_error(
                "Number of different species is greater than the maximum which is " +
                std::to_string(max_species));
        }
        if (element_counts[cell] < 0 || element_counts[cell] > max_pipe_elements) {
            throw std::runtime_error("Cell " + std::to_string(i + 1) + " of " +
                                     std::string(group.name) + " holds the element count " +
                                     std::to_string(element_counts[cell]) +
                                     ", more than a case can hold");
        }
        flumo_component& component =
            physical_components
                .emplace(key, prototypes.component(std::string(sort_keys.text(cell)),
                                                   element_counts[cell]))
                .first->second;
        component.set_physcomp_type(std::string(comp_types.text(cell)));
        shared.identify(component, cell, split_keyword_list(shared.keyword_list(cell)));
        component.set_class_name(std::string(class_names.text(cell)));
        component.set_group_index(i);
        component.set_position(position_of(positions, i));
        component.set_comp_num(i + 1);
        component.set_new(false);
        ++num_phys_comps;
        name_entries.take(component);
        if (const long long rows = species_rows_of(component); rows != 0) {
            species_rows += rows;
            if (species_rows > INT_MAX) {
                throw std::runtime_error(
                    "The species blocks of the components of " + std::string(group.name) +
                    " hold " + std::to_string(species_rows) + " rows, more than a case can hold");
            }
        }
    }
    species_block_size = static_cast<int>(species_rows);
}

void flumo_model::read_nodes() {
    const layout::group_def& group = layout::groups::h_nodes;
    num_nodes = 0;
    const int count = case_element_reader::item_cell_count(input_file, group);
    if (count == 0) {
        return;
    }
    shared_columns shared(input_file, group, count);
    layout_text_blocks class_names(input_file, group, elements::class_name, count);
    const auto positions = read_layout_floats(input_file, group, elements::abs_position, 1, count);
    load_prototypes prototypes(*definitions, unit_factors, current_units);
    name_entries_of_group name_entries(nodes, static_cast<std::size_t>(count));

    for (int i = 0; i < count; ++i) {
        const auto cell = static_cast<std::size_t>(i);
        const std::string& key = shared.keys[cell];
        if (is_free(key)) {
            continue;
        }
        case_element_reader::check_item_key(key, group, i);
        refuse_duplicate(nodes, key, group);
        flumo_node& node =
            nodes.emplace(key, prototypes.node(std::string(class_names.text(cell)))).first->second;
        shared.identify(node, cell, split_keyword_list(shared.keyword_list(cell)));
        ++num_nodes;
        node.set_position(position_of(positions, i));
        node.set_new(false);
        node.set_group_index(i);
        name_entries.take(node);
    }
}

void flumo_model::read_control_comp() {
    const layout::group_def& group = layout::groups::c_components;
    num_ctrl_comps = 0;
    const int count = case_element_reader::item_cell_count(input_file, group);
    if (count == 0) {
        return;
    }
    shared_columns shared(input_file, group, count);
    const auto class_names = read_layout_texts(input_file, group, elements::class_name, 1, count);
    const auto positions =
        read_layout_floats(input_file, group, elements::comp_touch_pos, 1, count);
    // A control component takes its type's class name, as one added by
    // editing does: the file does not store it, and a sensor is known by it.
    std::map<std::string, std::string> type_class_names;

    for (int i = 0; i < count; ++i) {
        const auto cell = static_cast<std::size_t>(i);
        const std::string& key = shared.keys[cell];
        if (is_free(key)) {
            continue;
        }
        case_element_reader::check_item_key(key, group, i);
        refuse_duplicate(control_components, key, group);
        const std::string& type = class_names[cell];
        flumo_component& component =
            control_components.emplace(key, definitions->get_component_prototype(type))
                .first->second;
        component.set_comp_num(i);
        auto class_name = type_class_names.find(type);
        if (class_name == type_class_names.end()) {
            class_name =
                type_class_names.emplace(type, definitions->get_ctrl_class_name(type)).first;
        }
        component.set_class_name(class_name->second);
        shared.identify(component, cell, split_keyword_list(shared.keyword_list(cell)));
        component.set_max_input_channels(definitions->get_max_input_channels(type));
        component.set_min_input_channels(definitions->get_min_input_channels(type));
        component.set_input_channel_type(definitions->get_input_channel_types(type));
        component.set_output_channel_type(definitions->get_output_channel_types(type));
        component.set_new(false);
        component.set_group_index(i);
        component.set_position(position_of(positions, i));
        ++num_ctrl_comps;
    }
}

void flumo_model::read_signal_lines() {
    const layout::group_def& group = layout::groups::signal_lines;
    const std::string group_name(group.name);
    num_sig_lines = 0;
    const int count = case_element_reader::item_cell_count(input_file, group);
    if (count == 0) {
        return;
    }
    shared_columns shared(input_file, group, count);
    const auto comments = read_layout_texts(input_file, group, elements::comment, 1, count);
    const auto user_names = read_layout_texts(input_file, group, elements::user_name, 1, count);
    const auto dates = read_layout_texts(input_file, group, elements::date_time_modify, 1, count);
    const auto types = read_layout_texts(input_file, group, elements::signal_type, 1, count);

    auto find_component = [this](const std::string& key) -> flumo_component* {
        if (auto found = control_components.find(key); found != control_components.end()) {
            return &found->second;
        }
        if (auto found = physical_components.find(key); found != physical_components.end()) {
            return &found->second;
        }
        return nullptr;
    };

    // Dropped lines leave the map, so the keys seen are kept apart.
    std::set<std::string> seen;
    for (int i = 0; i < count; ++i) {
        const auto cell = static_cast<std::size_t>(i);
        const std::string& key = shared.keys[cell];
        if (is_free(key)) {
            continue;
        }
        case_element_reader::check_item_key(key, group, i);
        refuse_duplicate(seen, key, group);
        seen.insert(key);
        flumo_sig_line line(item_number(key), shared.name(cell));
        ++num_sig_lines;
        shared.identify(line, cell, split_keyword_list(shared.keyword_list(cell)));
        line.set_comment(comments[cell]);
        line.set_date_mod(dates[cell]);
        line.set_user_name(user_names[cell]);
        line.set_signal_line_type(types[cell]);

        std::vector<std::vector<std::string>> end_keys(1, std::vector<std::string>(2));
        input_file.get_string_element(group_name, std::string(elements::c_comp_keys.name), i + 1,
                                      i + 1, 1, 1, 2, 1, layout::key_width, end_keys);
        std::vector<std::vector<int>> channels(1, std::vector<int>(2));
        input_file.get_int_element(group_name, std::string(elements::sig_chnl_ndx.name), i + 1,
                                   i + 1, 1, 1, 2, 1, channels);
        line.set_con_point(channels[0]);
        flumo_sig_line& placed = signal_lines.emplace(key, std::move(line)).first->second;

        // Source first (an output channel), then destination (an input
        // channel). A line whose end cannot be joined leaves the model.
        bool dropped = false;
        for (int end = 0; end < 2 && !dropped; ++end) {
            const bool destination = end == 1;
            const auto at = static_cast<std::size_t>(end);
            flumo_component* component = find_component(end_keys[0][at]);
            const int channel = channels[0][at];
            if (component == nullptr) {
                dropped = true;
                break;
            }
            try {
                // A channel below 1 is refused like any other the component
                // does not have.
                if (channel < 1) {
                    throw std::invalid_argument(component->get_complete_name_spec() +
                                                " has no channel " + std::to_string(channel));
                }
                if (destination) {
                    placed.connect_input(*component, channel);
                } else {
                    placed.connect_output(*component, channel);
                }
            } catch (const std::invalid_argument&) {
                dropped = true;
                break;
            }
            component->connect(placed, channel, destination);
        }
        if (dropped) {
            delete_sig_line(placed);
            continue;
        }
        enter_sig_line_key(key);
        placed.set_new(false);
    }
}

std::string flumo_model::keywords2_list(std::vector<std::string> keywords) {
    bool quoted = false;
    for (const std::string& keyword : keywords) {
        quoted = quoted || keyword.find(' ') != std::string::npos;
    }
    std::string text;
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        if (i > 0) {
            text += ' ';
        }
        text += quoted ? '"' + keywords[i] + '"' : keywords[i];
    }
    return text;
}
