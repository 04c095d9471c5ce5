// What a save checks before its first write: every text against the width of
// the element it goes into, the type keys of new items and the facts the
// definition database gives for them, the slots of specifications, the
// lookups a sensor's quantity needs, and the ends of signal lines. A refused
// save writes nothing.
#include <cmath>
#include <limits>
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

// A table that check_table passed whatever its cells hold, kept for the
// next table. The copies of one table share what their columns are (their
// order, descriptions, units, types, slots and related columns); only the
// cells and keys are a copy's own. A copy whose columns are the very objects
// of the table kept passes too, so long as no check looks at its cells: no
// column holds texts. The objects are known by their addresses, which stay
// while the checks run, as they change nothing; so this lives no longer
// than one run of the checks.
class passed_table {
  public:
    bool passes(const flumo_table& table, bool check_slots) const {
        return descriptions == &table.column_descriptions() && (slots_checked || !check_slots) &&
               table.get_column_count() > 0 && &table.get_column(0).unit == first_unit;
    }
    // After check_table passed the table.
    void remember(const flumo_table& table, bool check_slots) {
        descriptions = nullptr;
        if (table.get_column_count() == 0) {
            return;
        }
        for (std::size_t position = 0; position < table.get_column_count(); ++position) {
            const flumo_table::column_view column = table.get_column(position);
            if (column.table_type == layout::key_letter::text_column_chain ||
                column.description.size() > column_description_width ||
                column.unit.size() > column_unit_width) {
                return;
            }
        }
        descriptions = &table.column_descriptions();
        // In the shared column types, or in the table's own whole records.
        first_unit = &table.get_column(0).unit;
        slots_checked = check_slots;
    }

  private:
    const std::vector<std::string>* descriptions = nullptr;
    const std::string* first_unit = nullptr;
    bool slots_checked = false;
};

void check_table(const owner_name& owner, const flumo_table& table, bool check_slots,
                 passed_table& passed) {
    if (passed.passes(table, check_slots)) {
        return;
    }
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
    passed.remember(table, check_slots);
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

// Properties of one item in the order they are stored.
using property_list = std::span<const flumo_property* const>;

// The description of a property as its type data hold it.
struct type_data_description {
    const flumo_property* property;
    const std::string& operator()() const { return property->type_data().description; }
};

// Runs first_visit(), which runs check(description, property) on
// properties of the item, where description() gives the property's
// description. Only when a check refuses a property there are all the
// properties visited again in description order, so that the refusal is the
// one the first refused property in that order gives.
template <class Check, class FirstVisit>
void refuse_in_description_order(const flumo_item& item, Check& check, FirstVisit first_visit) {
    try {
        first_visit();
    } catch (...) {
        for (const auto& entry : item) {
            // A named reference: clang 14 cannot capture a structured binding.
            const std::string& description = entry.first;
            check([&description]() -> const std::string& { return description; }, entry.second);
        }
        throw;
    }
}

// Runs check(description, property) on every property of the item, as
// refuse_in_description_order describes. The properties are visited first
// in the order they are stored, which costs less.
template <class Check> void check_each_property(const flumo_item& item, Check check) {
    refuse_in_description_order(item, check, [&item, &check] {
        item.any_property_unordered([&check](const flumo_property& property) {
            check(type_data_description{&property}, property);
            return false;
        });
    });
}

// As check_each_property, with the first visit going to the listed
// properties alone, where the caller knows that check refuses no other.
template <class Check>
void check_listed_properties(const flumo_item& item, property_list listed, Check check) {
    refuse_in_description_order(item, check, [&listed, &check] {
        for (const flumo_property* property : listed) {
            check(type_data_description{property}, *property);
        }
    });
}

// The slot and the table of a property of a new physical component that
// slot_checked_as_new names; `data` is the property's type data.
template <class Description>
void check_new_slot(const owner_name& owner, Description description,
                    const flumo_property& property, const flumo_property_type_data& data,
                    passed_table& last_passed) {
    const int index = data.index;
    if (index < 0 || index >= layout::spec_slot_count) {
        check_slot(owner(), description(), index);
    }
    if (flumo_property::is_table_field(data.property_spec_inp_fld)) {
        check_table(owner, property.get_table(), true, last_passed);
    }
}

// Whether check_properties looks at a property further than its type data:
// an input of the item's kind or a table. Most properties are neither.
bool is_input_or_table(const flumo_property_type_data& data, flumo_property_types input_type) {
    return data.property_type == input_type ||
           flumo_property::is_table_field(data.property_spec_inp_fld);
}

// The properties of a new physical component that its checks look at
// further than their type data, in the order they are stored: those that
// slot_checked_as_new or is_input_or_table(HIS) names. Gathered in one pass
// over the type data; the memory is kept from one component to the next.
class new_component_properties {
  public:
    void gather(const flumo_item& component) {
        properties.clear();
        component.any_property_unordered([this](const flumo_property& property) {
            const flumo_property_type_data& data = property.type_data();
            if (slot_checked_as_new(data) || is_input_or_table(data, HIS)) {
                properties.push_back(&property);
            }
            return false;
        });
    }
    std::span<const flumo_property* const> gathered() const { return properties; }

  private:
    std::vector<const flumo_property*> properties;
};

// The checks of one property of the item's input kind or with a table, as
// check_properties describes them; `data` is the property's type data.
template <class Description>
void check_input_or_table(const owner_name& owner, Description description,
                          const flumo_property& property, const flumo_property_type_data& data,
                          flumo_property_types input_type, bool new_slots_checked, bool sensor,
                          passed_table& last_passed) {
    const char code = data.property_spec_code;
    const bool in_slots = input_type != HIS || code == 'C' || code == 'O';
    const bool checked = new_slots_checked && slot_checked_as_new(data);
    if (flumo_property::is_table_field(data.property_spec_inp_fld)) {
        const flumo_table& table = property.get_table();
        if (!checked) {
            check_table(owner, table, in_slots, last_passed);
        }
        check_xy_rows([&] { return owner() + ", table " + description(); }, table);
        if (description() == "Action table" && !table.has_description("Time")) {
            throw std::invalid_argument(owner() + ": the action table has no column Time");
        }
    } else if (data.property_spec_inp_fld == 'C' &&
               !(sensor && property.get_spec_status() && description() == "Quantity")) {
        // A sensor's chosen quantity with an input: its slot holds the
        // short name of the measured property, not the chosen entry.
        check_width_made([&] { return owner() + ", " + description(); }, "the chosen entry",
                         property.get_selected_item(),
                         static_cast<std::size_t>(el::spec_chrval_his.width));
    }
    if (in_slots && !checked && (data.index < 0 || data.index >= layout::spec_slot_count)) {
        check_slot(owner(), description(), data.index);
    }
}

// The properties whose slots the save writes. With `new_slots_checked`, the
// slots and tables that slot_checked_as_new names are not checked again.
// `listed`, when given, holds every property of the item for which
// is_input_or_table holds (and maybe others), in the order they are stored.
void check_properties(const owner_name& owner, flumo_item& item, flumo_property_types input_type,
                      passed_table& last_passed, bool written_whole, bool new_slots_checked = false,
                      const property_list* listed = nullptr) {
    if (!written_whole && item.properties_unchanged()) {
        return;
    }
    const bool sensor = is_sensor_component(item);
    auto check = [&](auto description, const flumo_property& property) {
        const flumo_property_type_data& data = property.type_data();
        if (!is_input_or_table(data, input_type)) {
            return;
        }
        if (!written_whole && !takes_part_in_save(property, input_type)) {
            return;
        }
        check_input_or_table(owner, description, property, data, input_type, new_slots_checked,
                             sensor, last_passed);
    };
    if (listed != nullptr) {
        check_listed_properties(item, *listed, check);
    } else {
        check_each_property(item, check);
    }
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

} // namespace

void flumo_model::check_before_save(case_save_state& state) {
    check_width("The unit system", el::unit_group, unit_group);
    if (unit_group == "UNIT_GROUP_USER") {
        for (const auto& [dimension, unit] : current_units) {
            check_width("The user unit of " + dimension, el::user_unit_descr, unit);
            check_width("The user unit dimension " + dimension, el::user_unit_dims, dimension);
        }
    }
    passed_table last_passed;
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
            check_table(owner, variable.get_table(), false, last_passed);
            check_xy_rows([&] { return owner(); }, variable.get_table());
        }
    }

    const std::size_t name_width =
        static_cast<std::size_t>(input_file.get_element_size(std::string(el::name.name)));
    auto gather_facts = [&](const std::string& type_key, auto gather) {
        if (!state.type_facts.contains(type_key)) {
            saved_type_facts facts;
            gather(facts);
            state.type_facts.emplace(type_key, std::move(facts));
        }
    };

    new_component_properties gathered;
    std::vector<std::string> short_pipes;
    // Each item is named apart from the loop head, since the lambdas below
    // capture it.
    state.physical_to_write.clear();
    state.nodes_to_write.clear();
    for (auto& entry : physical_components) {
        auto& component = entry.second;
        if (!is_written_in_save(component)) {
            continue;
        }
        state.physical_to_write.push_back(&component);
        if (component.is_pipe() && component.is_shorter_than_its_rise()) {
            short_pipes.push_back(component.get_complete_name_spec());
        }
        // Only a new or changed item has its own checks.
        const bool modified = component.is_modified();
        const owner_name owner(component);
        if (component.is_new()) {
            const std::string type_key = component.get_class_sort_key();
            check_type_key(owner, type_key);
            check_width(owner, el::comp_type, component.get_physcomp_type());
            check_position(owner, component.get_position());
            gather_facts(type_key, [&](saved_type_facts& facts) {
                facts.spec_counts = definitions->get_spec_counts(type_key);
                if (facts.spec_counts.size() < 3) {
                    throw std::invalid_argument(owner() +
                                                ": the definitions give no "
                                                "specification counts for the type " +
                                                type_key);
                }
            });
            gathered.gather(component);
            check_listed_properties(component, gathered.gathered(),
                                    [&](auto description, const flumo_property& property) {
                                        const flumo_property_type_data& data = property.type_data();
                                        if (slot_checked_as_new(data)) {
                                            check_new_slot(owner, description, property, data,
                                                           last_passed);
                                        }
                                    });
        }
        if (modified) {
            check_general_texts(owner, component, keywords2_list(component.get_keywords()),
                                name_width);
            check_width(owner, el::material_name, component.get_material_name());
            check_width(owner, el::model_name, component.get_model_name());
            check_width(owner, el::reference_id, component.get_ref_id());
            // A new component's position was checked above, and nothing changed it since.
            if (!component.is_new()) {
                check_position(owner, component.get_position());
            }
        }
        const property_list listed = gathered.gathered();
        check_properties(owner, component, HIS, last_passed, component.is_new(), component.is_new(),
                         component.is_new() ? &listed : nullptr);
    }
    refuse_short_pipes(short_pipes);

    for (auto& entry : control_components) {
        auto& component = entry.second;
        // Only a new or changed item has its own checks.
        const bool modified = component.is_modified();
        const owner_name owner(component);
        if (component.is_new()) {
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
            gather_facts(component.get_class_sort_key(), [&](saved_type_facts& facts) {
                definitions->get_ctrl_input_field_letters(component.get_class_sort_key(),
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
        if (modified) {
            check_general_texts(owner, component, keywords2_list(component.get_keywords()),
                                name_width);
            check_width(owner, el::reference_id, component.get_ref_id());
            if (!component.is_new()) {
                check_position(owner, component.get_position());
            }
            if (!component.is_node_connected(1) && component.get_type_name() == "Sensor" &&
                component.is_sigline_connected(1, true) &&
                component.get_connected_sigline(1, true).front()->get_output_component() ==
                    nullptr) {
                throw std::runtime_error(owner() +
                                         ": the signal line into channel 1 has no source");
            }
        }
        check_properties(owner, component, CIS, last_passed, component.is_new());
        check_sensor_lookups(component);
    }

    for (auto& entry : nodes) {
        auto& node = entry.second;
        if (!is_written_in_save(node)) {
            continue;
        }
        state.nodes_to_write.push_back(&node);
        // Only a new or changed item has its own checks.
        const bool modified = node.is_modified();
        const owner_name owner(node);
        if (node.is_new()) {
            const std::string type_key = node.get_class_sort_key();
            check_type_key(owner, type_key);
            check_position(owner, node.get_position());
            gather_facts(type_key, [&](saved_type_facts& facts) {
                facts.spec_counts = definitions->get_spec_counts(type_key);
                facts.input_field_letters = definitions->get_input_field_letters(type_key);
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
        if (modified) {
            check_general_texts(owner, node, keywords2_list(node.get_keywords()), name_width);
            if (!node.is_new()) {
                check_position(owner, node.get_position());
            }
        }
        check_properties(owner, node, NIS, last_passed, node.is_new());
    }

    for (auto& [key, line] : signal_lines) {
        if (!line.is_modified()) {
            continue;
        }
        const owner_name owner(line);
        if (line.get_input_component() == nullptr || line.get_output_component() == nullptr) {
            throw std::runtime_error(owner() + ": the signal line has an end that is not "
                                               "connected, so it cannot be saved");
        }
        check_general_texts(owner, line, keywords2_list(line.get_keywords()), name_width);
        check_width(owner, el::signal_type, line.get_signal_line_type());
    }
}
