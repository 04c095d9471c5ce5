// What a save checks before its first write: every text against the width of
// the element it goes into, the type keys of new items and the facts the
// definition database gives for them, the slots of specifications, the
// lookups a sensor's quantity needs, and the ends of signal lines. A refused
// save writes nothing.
#include <cmath>
#include <limits>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "definitions/flumo_definitions.h"
#include "model/case_file_layout.h"
#include "model/flumo_model.h"
#include "model/global_variable_table.h"
#include "saving/case_cell_writer.h"
#include "saving/case_save_state.h"
#include "saving/case_writer_specifications.h"

namespace {

namespace layout = case_layout;
namespace el = case_layout::elements;

// Widths of the texts of chained table cells.
constexpr std::size_t column_description_width = 16;
constexpr std::size_t column_unit_width = 12;
constexpr std::size_t column_text_width = 60;

// The name of an item as a refusal gives it, made the first time a refusal
// needs it: most items pass every check.
class owner_name {
  public:
    explicit owner_name(const flumo_item& item) : item(&item) {}
    explicit owner_name(std::string name) : name(std::move(name)) {}
    const std::string& operator()() const {
        if (item != nullptr) {
            name = item->get_complete_name_spec();
            item = nullptr;
        }
        return name;
    }

  private:
    mutable const flumo_item* item = nullptr;
    mutable std::string name;
};

// A text too long for its element is refused as the write itself would
// refuse it: the same class and the same text, which names neither the item
// nor the element.
void check_width(const std::string& /*owner*/, std::string_view /*what*/, const std::string& text,
                 std::size_t width) {
    if (text.size() > width) {
        throw std::runtime_error(case_cell_writer::too_long_text);
    }
}

void check_width(const std::string& owner, const layout::element_def& element,
                 const std::string& text) {
    check_width(owner, element.name, text, static_cast<std::size_t>(element.width));
}

// As check_width, with the owner's text made only for a refusal.
template <class MakeOwner>
void check_width_made(const MakeOwner& owner, std::string_view what, const std::string& text,
                      std::size_t width) {
    if (text.size() > width) {
        check_width(owner(), what, text, width);
    }
}

void check_width(const owner_name& owner, const layout::element_def& element,
                 const std::string& text) {
    check_width_made(owner, element.name, text, static_cast<std::size_t>(element.width));
}

void check_slot(const std::string& owner, const std::string& what, int index) {
    if (index < 0 || index >= layout::spec_slot_count) {
        throw std::out_of_range(owner + ": " + what + " has the specification slot " +
                                std::to_string(index) + ", not one of 0 to " +
                                std::to_string(layout::spec_slot_count - 1));
    }
}

void check_position(const owner_name& owner, const std::vector<float>& position) {
    if (position.size() != static_cast<std::size_t>(layout::position_value_count)) {
        throw std::invalid_argument(owner() + ": a position has " +
                                    std::to_string(layout::position_value_count) + " values, not " +
                                    std::to_string(position.size()));
    }
}

// The columns of a table: the widths of their texts, their slots with
// `check_slots`, their table types and related columns. Every table is
// checked on its own, copies of one table too.
void check_table(const owner_name& owner, const flumo_table& table, bool check_slots) {
    for (std::size_t position = 0; position < table.get_column_count(); ++position) {
        const flumo_table::column_view column = table.get_column(position);
        const std::string& description = column.description;
        // Made only for a refusal: most tables pass.
        auto where = [&] { return owner() + ", table column " + description; };
        // The texts of a column without data are never written.
        if (column.holds_data()) {
            check_width_made(where, "the column description", description,
                             column_description_width);
            check_width_made(where, "the unit", column.unit, column_unit_width);
        }
        if (check_slots && (column.index < 0 || column.index >= layout::spec_slot_count)) {
            check_slot(owner(), "the table column " + description, column.index);
        }
        const char type = column.table_type;
        if (type == layout::key_letter::text_column_chain) {
            for (const std::string& text : column.string_data) {
                check_width_made(where, "the text", text, column_text_width);
            }
        } else if (type != layout::key_letter::xy_table_chain &&
                   type != layout::key_letter::number_column_chain) {
            throw std::invalid_argument(where() + ": '" + std::string(1, type) +
                                        "' is not a table type of the case file");
        }
        for (const std::string& related : column.related_prop) {
            if (!table.has_description(related)) {
                throw std::invalid_argument(where() + ": the related column " + related +
                                            " is not in the table");
            }
        }
    }
}

// Both columns of an x/y table are stored in one chain with one row count:
// columns of unequal length would come back from the file otherwise than
// they are held (a column emptied beside a full one frees the whole chain),
// so such a table is refused, named by its owner and its property (made
// only for a refusal).
template <class MakeName> void check_xy_rows(const MakeName& table_name, const flumo_table& table) {
    for (std::size_t position = 0; position < table.get_column_count(); ++position) {
        const flumo_table::column_view column = table.get_column(position);
        if (column.table_type != layout::key_letter::xy_table_chain || column.col_num == 0) {
            continue;
        }
        for (const std::string& first : column.related_prop) {
            if (first == column.description || !table.has_description(first)) {
                continue;
            }
            const std::size_t first_rows = table.get_float_cells(first).size();
            const std::size_t rows = column.float_data.size();
            if (first_rows != rows) {
                throw std::invalid_argument(
                    table_name() + ": the column " + first + " holds " +
                    std::to_string(first_rows) + " rows and the column " + column.description +
                    " " + std::to_string(rows) +
                    "; both columns of an x/y table are stored with one row count");
            }
            break;
        }
    }
}

// The texts of an item's general block.
void check_general_texts(const owner_name& owner, const flumo_item& item,
                         const std::string& keywords_text, std::size_t name_width) {
    check_width(owner, el::comment, item.get_comment());
    check_width(owner, el::date_time_modify, item.get_date_mod());
    check_width(owner, el::keywords, keywords_text);
    check_width_made(owner, el::name.name, item.get_name(), name_width);
    check_width(owner, el::user_name, item.get_user_name());
}

void check_type_key(const owner_name& owner, const std::string& type_key) {
    if (type_key.empty()) {
        throw std::invalid_argument(owner() + ": the item has no type key");
    }
    check_width(owner, el::class_sort_key, type_key);
}

bool is_input_kind(flumo_property_types type) {
    return type == HIS || type == CIS || type == NIS;
}

// Whether the checks of a new physical component checked the property's
// slot and table already, before its general texts.
bool slot_checked_as_new(const flumo_property_type_data& data) {
    const char code = data.property_spec_code;
    return (code == 'C' || code == 'O') && is_input_kind(data.property_type);
}

// The properties of a new physical component that its checks look at
// further than their type data, with their descriptions, in description
// order: those that slot_checked_as_new or is_input_or_table(HIS) names.
// Gathered in one walk; the memory is kept from one component to the next.
class new_component_properties {
  public:
    struct entry {
        const std::string* description;
        const flumo_property* property;
    };
    void gather(flumo_item& component);
    std::span<const entry> gathered() const { return properties; }

  private:
    std::vector<entry> properties;
};

// Whether check_properties looks at a property further than its type data:
// an input of the item's kind or a table. Most properties are neither.
bool is_input_or_table(const flumo_property_type_data& data, flumo_property_types input_type) {
    return data.property_type == input_type ||
           flumo_property::is_table_field(data.property_spec_inp_fld);
}

void new_component_properties::gather(flumo_item& component) {
    properties.clear();
    component.for_each_property_in_order(
        [this](const std::string& description, const flumo_property& property) {
            const flumo_property_type_data& data = property.type_data();
            if (slot_checked_as_new(data) || is_input_or_table(data, HIS)) {
                properties.push_back({&description, &property});
            }
        });
}

// Runs check(description, property) on the properties of the item in
// description order, so that a refusal is the one the first refused
// property in that order gives: on the gathered ones when `gathered` is
// given (where the caller knows that check refuses no other), else on all.
template <class Check>
void check_in_description_order(flumo_item& item, const new_component_properties* gathered,
                                Check check) {
    if (gathered != nullptr) {
        for (const new_component_properties::entry& entry : gathered->gathered()) {
            check(*entry.description, *entry.property);
        }
        return;
    }
    item.for_each_property_in_order(
        [&check](const std::string& description, const flumo_property& property) {
            check(description, property);
        });
}

// The slot and the table of a property of a new physical component that
// slot_checked_as_new names; `data` is the property's type data.
void check_new_slot(const owner_name& owner, const std::string& description,
                    const flumo_property& property, const flumo_property_type_data& data) {
    const int index = data.index;
    if (index < 0 || index >= layout::spec_slot_count) {
        check_slot(owner(), description, index);
    }
    if (flumo_property::is_table_field(data.property_spec_inp_fld)) {
        check_table(owner, property.get_table(), true);
    }
}

// The checks of one property of the item's input kind or with a table, as
// check_properties describes them; `data` is the property's type data.
void check_input_or_table(const owner_name& owner, const std::string& description,
                          const flumo_property& property, const flumo_property_type_data& data,
                          flumo_property_types input_type, bool new_slots_checked, bool sensor) {
    const char code = data.property_spec_code;
    const bool in_slots = input_type != HIS || code == 'C' || code == 'O';
    const bool checked = new_slots_checked && slot_checked_as_new(data);
    if (flumo_property::is_table_field(data.property_spec_inp_fld)) {
        const flumo_table& table = property.get_table();
        if (!checked) {
            check_table(owner, table, in_slots);
        }
        check_xy_rows([&] { return owner() + ", table " + description; }, table);
        if (description == "Action table" && !table.has_description("Time")) {
            throw std::invalid_argument(owner() + ": the action table has no column Time");
        }
    } else if (data.property_spec_inp_fld == 'C' &&
               !(sensor && property.get_spec_status() && description == "Quantity")) {
        // A sensor's chosen quantity with an input: its slot holds the
        // short name of the measured property, not the chosen entry.
        check_width_made([&] { return owner() + ", " + description; }, "the chosen entry",
                         property.get_selected_item(),
                         static_cast<std::size_t>(el::spec_chrval_his.width));
    }
    if (in_slots && !checked && (data.index < 0 || data.index >= layout::spec_slot_count)) {
        check_slot(owner(), description, data.index);
    }
}

// The properties whose slots the save writes. With `new_slots_checked`, the
// slots and tables that slot_checked_as_new names are not checked again.
// `gathered`, when given, holds every property of the item for which
// is_input_or_table holds (and maybe others), in description order.
void check_properties(const owner_name& owner, flumo_item& item, flumo_property_types input_type,
                      bool written_whole, bool new_slots_checked = false,
                      const new_component_properties* gathered = nullptr) {
    if (!written_whole && item.properties_unchanged()) {
        return;
    }
    const bool sensor = is_sensor_component(item);
    check_in_description_order(
        item, gathered, [&](const std::string& description, const flumo_property& property) {
            const flumo_property_type_data& data = property.type_data();
            if (!is_input_or_table(data, input_type)) {
                return;
            }
            if (!written_whole && !takes_part_in_save(property, input_type)) {
                return;
            }
            check_input_or_table(owner, description, property, data, input_type, new_slots_checked,
                                 sensor);
        });
}

// Whether a save writes anything of the item: it is new, or it or one of
// its properties changed. An item that does not has no checks either.
bool is_written_in_save(const flumo_item& item) {
    return !item.properties_unchanged() || item.is_new() || item.is_modified();
}

void check_short_name(const std::string& owner, const flumo_property& measured) {
    check_width(owner + ", Quantity", "the short quantity name", measured.get_short_quant_name(),
                static_cast<std::size_t>(el::spec_chrval_cis.width));
}

// A sensor's measured quantity is looked up on the measured item.
void check_sensor_lookups(flumo_component& sensor) {
    if (!is_sensor_component(sensor) || !sensor.contains_property("Quantity")) {
        return;
    }
    const flumo_property& quantity = std::as_const(sensor).find("Quantity")->second;
    if (quantity.get_property_spec_inp_fld() != 'C' || !quantity.get_spec_status() ||
        !takes_part_in_save(quantity, CIS)) {
        return;
    }
    const std::string chosen = quantity.get_selected_item();
    const std::string owner = sensor.get_complete_name_spec();
    if (sensor.is_sigline_connected(1, true)) {
        const flumo_component* source =
            sensor.get_connected_sigline(1, true).front()->get_output_component();
        if (source == nullptr) {
            throw std::runtime_error(owner + ": the signal line into channel 1 has no source");
        }
        if (!source->contains_property(chosen) && !source->contains_property(chosen + " 1")) {
            throw std::invalid_argument(owner + ": the measured component " +
                                        source->get_complete_name_spec() + " has no property " +
                                        chosen);
        }
    } else if (sensor.is_node_connected(1)) {
        flumo_node& node = sensor.get_connected_node(1);
        if (!node.contains_property(chosen)) {
            throw std::invalid_argument(owner + ": the measured node " +
                                        node.get_complete_name_spec() + " has no property " +
                                        chosen);
        }
        check_short_name(owner, std::as_const(node).find(chosen)->second);
    } else {
        check_width(owner + ", Quantity", "the chosen entry", chosen,
                    static_cast<std::size_t>(el::spec_chrval_cis.width));
    }
}

// Every pipe that the save would find shorter than the height difference
// of its nodes, named in one refusal: the text of one such pipe, or of all
// of them joined.
void refuse_short_pipes(const std::vector<std::string>& names) {
    if (names.empty()) {
        return;
    }
    if (names.size() == 1) {
        throw std::runtime_error(names.front() +
                                 " is shorter than the height difference of its nodes");
    }
    std::string joined;
    for (std::size_t at = 0; at < names.size(); ++at) {
        if (at > 0) {
            joined += at + 1 == names.size() ? " and " : ", ";
        }
        joined += names[at];
    }
    throw std::runtime_error(joined + " are shorter than the height difference of their nodes");
}

// The state of one run of the checks before a save: made by
// check_before_save and handed to each step; gone when the checks end.
struct save_check_pass {
    save_check_pass(case_save_state& state, flumo_model& model, flumo_definitions& definitions)
        : state(state), model(model), definitions(definitions) {}

    // Gathers the facts of a type that its new items need, once per save.
    template <class Gather> void gather_facts(const std::string& type_key, Gather gather) {
        if (!state.type_facts.contains(type_key)) {
            saved_type_facts facts;
            gather(facts);
            state.type_facts.emplace(type_key, std::move(facts));
        }
    }

    case_save_state& state;
    flumo_model& model;
    flumo_definitions& definitions;
    // The width of the name element of the case file, read once the global
    // variables passed.
    std::size_t name_width = 0;
    new_component_properties gathered;
    // The pipes shorter than the rise of their nodes, refused together.
    std::vector<std::string> short_pipes;
};

// The checks of every item of one kind, in key order. The kind says which
// items take part and adds the checks of its own: those of a new item, those
// of a changed one (after the texts of its general block, which every
// changed item has checked) and those that follow for every item that takes
// part. Only a new or changed item has its own checks.
template <class Items, class Kind>
void check_items(save_check_pass& pass, Items& items, const Kind& kind) {
    // Each item is named apart from the loop head, since the lambdas of the
    // kinds capture it.
    for (auto& entry : items) {
        auto& item = entry.second;
        if (!kind.takes_part(pass, item)) {
            continue;
        }
        const bool modified = item.is_modified();
        const owner_name owner(item);
        if (item.is_new()) {
            kind.check_new(pass, owner, item);
        }
        if (modified) {
            kind.check_changed_first(owner, item);
            check_general_texts(owner, item, pass.model.keywords2_list(item.get_keywords()),
                                pass.name_width);
            kind.check_changed(owner, item);
        }
        kind.check_every(pass, owner, item);
    }
}

// The position of a changed item that is not new: a new item's position
// was checked with its other new checks, and nothing changed it since.
void check_changed_position(const owner_name& owner, const flumo_item& item) {
    if (!item.is_new()) {
        check_position(owner, item.get_position());
    }
}

struct physical_kind {
    bool takes_part(save_check_pass& pass, flumo_component& component) const {
        if (!is_written_in_save(component)) {
            return false;
        }
        pass.state.physical_to_write.push_back(&component);
        if (component.is_pipe() && component.is_shorter_than_its_rise()) {
            pass.short_pipes.push_back(component.get_complete_name_spec());
        }
        return true;
    }
    void check_new(save_check_pass& pass, const owner_name& owner,
                   flumo_component& component) const {
        const std::string type_key = component.get_class_sort_key();
        check_type_key(owner, type_key);
        check_width(owner, el::comp_type, component.get_physcomp_type());
        check_position(owner, component.get_position());
        pass.gather_facts(type_key, [&](saved_type_facts& facts) {
            facts.spec_counts = pass.definitions.get_spec_counts(type_key);
            if (facts.spec_counts.size() < 3) {
                throw std::invalid_argument(owner() +
                                            ": the definitions give no "
                                            "specification counts for the type " +
                                            type_key);
            }
        });
        pass.gathered.gather(component);
        check_in_description_order(
            component, &pass.gathered,
            [&](const std::string& description, const flumo_property& property) {
                const flumo_property_type_data& data = property.type_data();
                if (slot_checked_as_new(data)) {
                    check_new_slot(owner, description, property, data);
                }
            });
    }
    void check_changed_first(const owner_name&, const flumo_component&) const {}
    void check_changed(const owner_name& owner, const flumo_component& component) const {
        check_width(owner, el::material_name, component.get_material_name());
        check_width(owner, el::model_name, component.get_model_name());
        check_width(owner, el::reference_id, component.get_ref_id());
        check_changed_position(owner, component);
    }
    void check_every(save_check_pass& pass, const owner_name& owner,
                     flumo_component& component) const {
        const bool is_new = component.is_new();
        check_properties(owner, component, HIS, is_new, is_new, is_new ? &pass.gathered : nullptr);
    }
};

struct control_kind {
    bool takes_part(save_check_pass&, const flumo_component&) const { return true; }
    void check_new(save_check_pass& pass, const owner_name& owner,
                   flumo_component& component) const {
        check_type_key(owner, component.get_class_sort_key());
        check_position(owner, component.get_position());
        const int outputs = component.get_num_output_channels();
        if (outputs < 0 || outputs > layout::output_channel_count) {
            throw std::out_of_range(owner() + ": " + std::to_string(outputs) +
                                    " output channels; the case file holds at most " +
                                    std::to_string(layout::output_channel_count));
        }
        for (int channel = 1; channel <= outputs; ++channel) {
            check_width(owner, el::chanl_out_type, component.get_output_channel_type(channel));
        }
        pass.gather_facts(component.get_class_sort_key(), [&](saved_type_facts& facts) {
            pass.definitions.get_ctrl_input_field_letters(component.get_class_sort_key(),
                                                          facts.input_field_letters);
            if (facts.input_field_letters.size() >
                static_cast<std::size_t>(layout::spec_slot_count)) {
                throw std::out_of_range(owner() + ": the type has more input fields than a "
                                                  "cell has slots");
            }
            facts.input_field_count = static_cast<int>(facts.input_field_letters.size());
            facts.input_field_letters.resize(layout::spec_slot_count, " ");
        });
    }
    void check_changed_first(const owner_name&, const flumo_component&) const {}
    void check_changed(const owner_name& owner, flumo_component& component) const {
        check_width(owner, el::reference_id, component.get_ref_id());
        check_changed_position(owner, component);
        if (!component.is_node_connected(1) && component.get_type_name() == "Sensor" &&
            component.is_sigline_connected(1, true) &&
            component.get_connected_sigline(1, true).front()->get_output_component() == nullptr) {
            throw std::runtime_error(owner() + ": the signal line into channel 1 has no source");
        }
    }
    void check_every(save_check_pass&, const owner_name& owner, flumo_component& component) const {
        check_properties(owner, component, CIS, component.is_new());
        check_sensor_lookups(component);
    }
};

struct node_kind {
    bool takes_part(save_check_pass& pass, flumo_node& node) const {
        if (!is_written_in_save(node)) {
            return false;
        }
        pass.state.nodes_to_write.push_back(&node);
        return true;
    }
    void check_new(save_check_pass& pass, const owner_name& owner, flumo_node& node) const {
        const std::string type_key = node.get_class_sort_key();
        check_type_key(owner, type_key);
        check_position(owner, node.get_position());
        pass.gather_facts(type_key, [&](saved_type_facts& facts) {
            facts.spec_counts = pass.definitions.get_spec_counts(type_key);
            facts.input_field_letters = pass.definitions.get_input_field_letters(type_key);
            if (facts.spec_counts.empty() ||
                facts.input_field_letters.size() !=
                    static_cast<std::size_t>(layout::spec_slot_count)) {
                throw std::invalid_argument(owner() +
                                            ": the definitions give no node "
                                            "specifications for the type " +
                                            type_key);
            }
        });
    }
    void check_changed_first(const owner_name&, const flumo_node&) const {}
    void check_changed(const owner_name& owner, const flumo_node& node) const {
        check_changed_position(owner, node);
    }
    void check_every(save_check_pass&, const owner_name& owner, flumo_node& node) const {
        check_properties(owner, node, NIS, node.is_new());
    }
};

// A signal line has checks only when it changed; a new line is changed.
struct signal_line_kind {
    bool takes_part(save_check_pass&, const flumo_sig_line& line) const {
        return line.is_modified();
    }
    void check_new(save_check_pass&, const owner_name&, const flumo_sig_line&) const {}
    void check_changed_first(const owner_name& owner, const flumo_sig_line& line) const {
        if (line.get_input_component() == nullptr || line.get_output_component() == nullptr) {
            throw std::runtime_error(owner() + ": the signal line has an end that is not "
                                               "connected, so it cannot be saved");
        }
    }
    void check_changed(const owner_name& owner, const flumo_sig_line& line) const {
        check_width(owner, el::signal_type, line.get_signal_line_type());
    }
    void check_every(save_check_pass&, const owner_name&, const flumo_sig_line&) const {}
};

// The global variables that the save writes: those changed, or all of
// them in a new case.
void check_global_variables(const std::map<std::string, flumo_property>& global_variables,
                            bool is_new_case) {
    for (const globvar_def& row : global_variable_table) {
        auto found = global_variables.find(std::string(row.display_name));
        if (found == global_variables.end()) {
            continue;
        }
        const flumo_property& variable = found->second;
        if (!variable.is_modified() && !is_new_case) {
            continue;
        }
        if (row.value_type == globvar_value_type::integer ||
            row.value_type == globvar_value_type::choice) {
            const float value = variable.get_scalar_float();
            if (!std::isfinite(value) ||
                std::trunc(value) < static_cast<float>(std::numeric_limits<int>::min()) ||
                std::trunc(value) >= static_cast<float>(std::numeric_limits<int>::max())) {
                throw std::out_of_range(std::string(row.display_name) + ": the value " +
                                        std::to_string(value) +
                                        " is not a whole number the "
                                        "case file can hold");
            }
        } else if (row.value_type == globvar_value_type::table) {
            const owner_name owner(std::string(row.display_name));
            check_table(owner, variable.get_table(), false);
            check_xy_rows([&] { return owner(); }, variable.get_table());
        }
    }
}

} // namespace

void flumo_model::check_before_save(case_save_state& state) {
    check_width("The unit system", el::unit_group, unit_group);
    if (unit_group == "UNIT_GROUP_USER") {
        for (const auto& [dimension, unit] : current_units) {
            check_width("The user unit of " + dimension, el::user_unit_descr, unit);
            check_width("The user unit dimension " + dimension, el::user_unit_dims, dimension);
        }
    }
    save_check_pass pass(state, *this, *definitions);
    check_global_variables(global_variables, is_new_case);
    pass.name_width =
        static_cast<std::size_t>(input_file.get_element_size(std::string(el::name.name)));
    state.physical_to_write.clear();
    state.nodes_to_write.clear();
    check_items(pass, physical_components, physical_kind{});
    refuse_short_pipes(pass.short_pipes);
    check_items(pass, control_components, control_kind{});
    check_items(pass, nodes, node_kind{});
    check_items(pass, signal_lines, signal_line_kind{});
}
