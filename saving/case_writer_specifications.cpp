#include "saving/case_writer_specifications.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "items/flumo_sig_line.h"
#include "model/case_element_reader.h"
#include "model/case_file_layout.h"
#include "saving/case_cell_writer.h"

namespace {

namespace layout = case_layout;
namespace el = case_layout::elements;

constexpr char operational_code = 'O';
constexpr char common_code = 'C';
constexpr char choice_field = 'C';
const std::string has_input = "H";
const std::string no_input = "-";
constexpr int shown_as_choice = -1;

// The three arrays of one specification cell, and for control components
// the visibility array; held in place, since a save makes two of them for
// every component it writes.
struct slot_arrays {
    template <class Value> using slots = std::array<Value, layout::spec_slot_count>;
    slots<float> numbers{};
    slots<std::string> statuses;
    slots<std::string> texts;
    slots<int> visibility{};
};

// The elements of one kind of specification cell.
struct slot_elements {
    const layout::group_def& group;
    const layout::element_def& numbers;
    const layout::element_def& statuses;
    const layout::element_def& texts;
};

const slot_elements operational_slots{layout::groups::h_ope_spec_val, el::spec_numval_his,
                                      el::spec_status_his, el::spec_chrval_his};
const slot_elements common_slots{layout::groups::h_com_spec_val, el::spec_numval_his,
                                 el::spec_status_his, el::spec_chrval_his};
const slot_elements node_slots{layout::groups::h_nodes, el::spec_numval_nis, el::spec_status_nis,
                               el::spec_chrval_nis};
const slot_elements control_slots{layout::groups::c_components, el::spec_numval_cis,
                                  el::spec_status_cis, el::spec_chrval_cis};

// The slot's position; a slot outside the 36 of a cell is refused (the
// checks before the save find it first).
std::size_t slot(int index, const std::string& owner, const std::string& description) {
    if (index < 0 || index >= layout::spec_slot_count) {
        throw std::out_of_range(owner + "/" + description + ": specification slot " +
                                std::to_string(index) + " is not one of the " +
                                std::to_string(layout::spec_slot_count) + " slots of a cell");
    }
    return static_cast<std::size_t>(index);
}

// Moves the whole values of one cell into its slots; an element whose file
// count differs from the slot count is refused rather than read short.
template <class Value>
void exactly_one_cell(std::vector<Value> values, const layout::element_def& element,
                      slot_arrays::slots<Value>& into) {
    if (values.size() != into.size()) {
        throw std::runtime_error(std::string(element.name) + " holds " +
                                 std::to_string(values.size()) + " values per cell, not " +
                                 std::to_string(into.size()));
    }
    std::move(values.begin(), values.end(), into.begin());
}

} // namespace

struct read_ahead_slots {
    std::map<std::pair<const layout::group_def*, int>, slot_arrays> cells;
};

namespace {

// Reads the specification cell into `arrays`, whose visibility is left as it
// is.
void read_slots(vexis_file& file, const slot_elements& cell_kind, int cell, slot_arrays& arrays,
                read_ahead_slots* ahead = nullptr) {
    if (ahead != nullptr) {
        auto found = ahead->cells.find({&cell_kind.group, cell});
        if (found != ahead->cells.end()) {
            arrays = std::move(found->second);
            ahead->cells.erase(found);
            return;
        }
    }
    for (const layout::element_def* element :
         {&cell_kind.numbers, &cell_kind.texts, &cell_kind.statuses}) {
        case_cell_writer::write_out(file, cell_kind.group, *element);
    }
    exactly_one_cell(
        case_element_reader::read_floats(file, cell_kind.group, cell_kind.numbers, cell, cell),
        cell_kind.numbers, arrays.numbers);
    exactly_one_cell(
        case_element_reader::read_texts(file, cell_kind.group, cell_kind.texts, cell, cell),
        cell_kind.texts, arrays.texts);
    exactly_one_cell(
        case_element_reader::read_texts(file, cell_kind.group, cell_kind.statuses, cell, cell),
        cell_kind.statuses, arrays.statuses);
}

// Cells further apart than this are read in separate blocks.
constexpr int read_ahead_gap = 8;

// Reads the cells, ascending and each once, block by block into `ahead`. A
// block that does not read as the layout expects is left to the writers'
// own reads, which report it where they always did.
void read_slots_ahead(vexis_file& file, const slot_elements& kind, const std::vector<int>& cells,
                      read_ahead_slots& ahead) {
    for (const layout::element_def* element : {&kind.numbers, &kind.texts, &kind.statuses}) {
        case_cell_writer::write_out(file, kind.group, *element);
    }
    for (std::size_t begin = 0; begin < cells.size();) {
        std::size_t end = begin + 1;
        while (end < cells.size() && cells[end] - cells[end - 1] <= read_ahead_gap) {
            ++end;
        }
        const int first = cells[begin];
        const int last = cells[end - 1];
        const std::size_t span = static_cast<std::size_t>(last - first + 1);
        std::vector<float> numbers;
        std::vector<std::string> texts;
        std::vector<std::string> statuses;
        try {
            numbers = case_element_reader::read_floats(file, kind.group, kind.numbers, first, last);
            texts = case_element_reader::read_texts(file, kind.group, kind.texts, first, last);
            statuses =
                case_element_reader::read_texts(file, kind.group, kind.statuses, first, last);
        } catch (const std::exception&) {
            begin = end;
            continue;
        }
        const std::size_t count = static_cast<std::size_t>(layout::spec_slot_count);
        if (numbers.size() == span * static_cast<std::size_t>(kind.numbers.count) &&
            texts.size() == span * static_cast<std::size_t>(kind.texts.count) &&
            statuses.size() == span * static_cast<std::size_t>(kind.statuses.count) &&
            kind.numbers.count == layout::spec_slot_count &&
            kind.texts.count == layout::spec_slot_count &&
            kind.statuses.count == layout::spec_slot_count) {
            for (std::size_t at = begin; at < end; ++at) {
                const std::size_t from = static_cast<std::size_t>(cells[at] - first) * count;
                auto move_into = [from, count]<class Value>(std::vector<Value>& values,
                                                            slot_arrays::slots<Value>& into) {
                    const auto start = values.begin() + static_cast<std::ptrdiff_t>(from);
                    std::move(start, start + static_cast<std::ptrdiff_t>(count), into.begin());
                };
                slot_arrays& arrays = ahead.cells[{&kind.group, cells[at]}];
                arrays = slot_arrays();
                move_into(numbers, arrays.numbers);
                move_into(texts, arrays.texts);
                move_into(statuses, arrays.statuses);
            }
        }
        begin = end;
    }
}

// Writes the values, texts and statuses of one cell (not the visibility).
void write_slots(vexis_file& file, const slot_elements& kind, int cell, const slot_arrays& a) {
    using case_cell_writer::write_floats;
    using case_cell_writer::write_texts;
    write_floats(file, kind.group, kind.numbers, cell, std::span<const float>(a.numbers));
    write_texts(file, kind.group, kind.texts, cell, std::span<const std::string>(a.texts));
    write_texts(file, kind.group, kind.statuses, cell, std::span<const std::string>(a.statuses));
}

bool any_takes_part(const flumo_item& item, flumo_property_types input_type) {
    if (item.properties_unchanged()) {
        return false;
    }
    return item.any_property_unordered([input_type](const flumo_property& property) {
        return takes_part_in_save(property, input_type);
    });
}

// The input-field letters of a new physical component's two cells, by slot.
struct field_letters {
    using slots = std::array<std::string, layout::spec_slot_count>;
    slots common;
    slots operational;
};

// Sets the letters of the property's slots, and of its table's columns.
// The property's code, input field and slot index are passed as read.
void note_field_letters(const flumo_property& property, char code, char field, int index,
                        field_letters& letters) {
    if ((code != common_code && code != operational_code) || !property.is_input()) {
        return;
    }
    field_letters::slots& target = code == common_code ? letters.common : letters.operational;
    // The checks before the save keep every slot within the 36.
    target.at(static_cast<std::size_t>(index)).assign(1, field == 'I' ? 'R' : field);
    if (flumo_property::is_table_field(field)) {
        const flumo_table& table = property.get_table();
        for (std::size_t position = 0; position < table.get_column_count(); ++position) {
            const flumo_table::column_view column = table.get_column(position);
            target.at(static_cast<std::size_t>(column.index)).assign(1, column.table_type);
        }
    }
}

// Stores every column's chain key in its own slot.
template <class ChooseArrays>
void store_column_keys(const flumo_table& table, const std::string& owner, ChooseArrays arrays_of,
                       bool mark_visible) {
    for (std::size_t position = 0; position < table.get_column_count(); ++position) {
        const flumo_table::column_view column = table.get_column(position);
        slot_arrays& arrays = arrays_of(column);
        const std::size_t at = slot(column.index, owner, column.description);
        arrays.texts[at] = column.key;
        arrays.statuses[at] = has_input;
        if (mark_visible) {
            arrays.visibility[at] = shown_as_choice;
        }
    }
}

// A plain value or a choice of a node or control component: the value and
// "H" with an input, "-" once the input was cleared (a slot left at "H"
// would bring the old value back at the next load). A node's choice keeps
// its entry's text also without an input, a control component's does not.
void store_value(slot_arrays& arrays, std::size_t at, const flumo_property& property,
                 const std::string& choice_text, bool control_slots) {
    const bool choice = property.get_property_spec_inp_fld() == choice_field;
    if (property.get_spec_status()) {
        arrays.numbers[at] = property.get_scalar_float();
        arrays.statuses[at] = has_input;
    } else {
        arrays.statuses[at] = no_input;
        if (control_slots) {
            return;
        }
    }
    if (choice) {
        const bool mark_visible = control_slots;
        arrays.texts[at] = choice_text;
        if (mark_visible) {
            arrays.visibility[at] = shown_as_choice;
        }
    }
}

// The quantity a sensor measures, as the short quantity name of the
// measured item's property: the item at the far end of the line into its
// first input channel, else the node at its first point.
std::string sensor_quantity_text(flumo_component& sensor, const flumo_property& quantity) {
    const std::string chosen = quantity.get_selected_item();
    if (sensor.is_sigline_connected(1, true)) {
        flumo_sig_line* line = sensor.get_connected_sigline(1, true).front();
        flumo_component* source = line->get_output_component();
        if (source == nullptr) {
            throw std::runtime_error(sensor.get_complete_name_spec() +
                                     ": the signal line into channel 1 has no source");
        }
        const std::string description = source->contains_property(chosen) ? chosen : chosen + " 1";
        return source->get_property(description).get_short_quant_name();
    }
    if (sensor.is_node_connected(1)) {
        return sensor.get_connected_node(1).get_property(chosen).get_short_quant_name();
    }
    return chosen;
}

} // namespace

void specification_writer::write_physical(flumo_component& component, bool profile_filled) {
    const int operational_cell = component.get_oper_index();
    const int common_cell = component.get_com_index();
    const bool was_new = component.is_new();
    if (was_new) {
        component.set_new(false);
        journal.record([&component] { component.set_new(true); });
    }
    if (!any_takes_part(std::as_const(component), HIS) && !was_new) {
        return;
    }
    const std::string owner = component.get_key_as_string();
    slot_arrays operational;
    slot_arrays common;
    if (!was_new) {
        read_slots(file, operational_slots, operational_cell, operational, read_ahead.get());
        read_slots(file, common_slots, common_cell, common, read_ahead.get());
    }
    auto arrays_of_column = [&operational,
                             &common](const flumo_table::column_view& column) -> slot_arrays& {
        return column.spec_code == operational_code ? operational : common;
    };
    // A new component's input-field letters are gathered in the same pass.
    std::optional<field_letters> letters;
    if (was_new) {
        letters.emplace();
    }
    component.for_each_property_in_order(
        [&](const std::string& description, flumo_property& property) {
            // The type facts are read once; filling or saving a table leaves
            // them as they are.
            const flumo_property_type_data& data = std::as_const(property).type_data();
            const char code = data.property_spec_code;
            const char field = data.property_spec_inp_fld;
            const int index = data.index;
            const bool table_kind = flumo_property::is_table_field(field);
            if (letters) {
                note_field_letters(std::as_const(property), code, field, index, *letters);
            }
            if (!takes_part_in_save(property, HIS)) {
                return;
            }
            if (description == "Profile" && !profile_filled) {
                component.fill_profile_table();
            }
            if (code == operational_code) {
                const std::size_t at = slot(index, owner, description);
                operational.statuses[at] = no_input;
                if (table_kind) {
                    if (std::as_const(property).get_table().is_modified()) {
                        flumo_table& table = property.get_table();
                        save_table(table);
                        store_column_keys(table, owner, arrays_of_column, false);
                    }
                } else {
                    if (property.get_spec_status()) {
                        operational.numbers[at] = property.get_scalar_float();
                        operational.statuses[at] = has_input;
                    }
                    if (field == choice_field) {
                        operational.texts[at] = property.get_selected_item();
                    }
                }
            } else if (code == common_code) {
                if (table_kind) {
                    flumo_table& table = property.get_table();
                    save_table(table);
                    store_column_keys(table, owner, arrays_of_column, false);
                } else {
                    const std::size_t at = slot(index, owner, description);
                    common.statuses[at] = no_input;
                    if (property.get_spec_status()) {
                        common.numbers[at] = property.get_scalar_float();
                        common.statuses[at] = has_input;
                    }
                    if (field == choice_field) {
                        common.texts[at] = property.get_selected_item();
                    }
                }
            } else if (description == "Action table") {
                flumo_table& table = property.get_table();
                save_table(table);
                const std::string key = table.get_key("Time");
                const int cell = component.get_comp_num();
                const auto& group = layout::groups::h_components;
                case_cell_writer::write_text(file, group, el::org_act_tbl_key, cell, key);
                case_cell_writer::write_text(
                    file, group, el::action_table_key, cell,
                    component.is_action_table_used() ? key : std::string(layout::unreferenced_key));
            }
        });
    write_slots(file, operational_slots, operational_cell, operational);
    write_slots(file, common_slots, common_cell, common);
    if (letters) {
        case_cell_writer::write_texts(file, common_slots.group, el::spec_ip_fld_his, common_cell,
                                      std::span<const std::string>(letters->common));
        case_cell_writer::write_texts(file, operational_slots.group, el::spec_ip_fld_his,
                                      operational_cell,
                                      std::span<const std::string>(letters->operational));
    }
}

void specification_writer::read_ahead_physical(std::span<flumo_component* const> components) {
    std::vector<int> operational_cells;
    std::vector<int> common_cells;
    for (const flumo_component* component : components) {
        if (!component->is_new() && any_takes_part(*component, HIS)) {
            operational_cells.push_back(component->get_oper_index());
            common_cells.push_back(component->get_com_index());
        }
    }
    if (!read_ahead) {
        read_ahead = std::make_shared<read_ahead_slots>();
    }
    read_ahead->cells.clear();
    for (auto [kind, cells] : {std::pair{&operational_slots, &operational_cells},
                               std::pair{&common_slots, &common_cells}}) {
        std::sort(cells->begin(), cells->end());
        cells->erase(std::unique(cells->begin(), cells->end()), cells->end());
        if (!cells->empty()) {
            read_slots_ahead(file, *kind, *cells, *read_ahead);
        }
    }
}

void specification_writer::write_node(flumo_node& node, bool new_in_this_save) {
    const int cell = node.get_group_index() + 1;
    if (!any_takes_part(std::as_const(node), NIS) && !new_in_this_save) {
        return;
    }
    const std::string owner = node.get_key_as_string();
    slot_arrays arrays;
    if (!new_in_this_save) {
        read_slots(file, node_slots, cell, arrays);
    }
    auto own_arrays = [&arrays](const flumo_table::column_view&) -> slot_arrays& { return arrays; };
    node.for_each_property_in_order([&](const std::string& description, flumo_property& property) {
        if (!takes_part_in_save(property, NIS)) {
            return;
        }
        if (flumo_property::is_table_field(property.get_property_spec_inp_fld())) {
            flumo_table& table = property.get_table();
            save_table(table);
            store_column_keys(table, owner, own_arrays, false);
        } else {
            store_value(arrays, slot(property.get_index(), owner, description), property,
                        property.get_selected_item(), false);
        }
    });
    write_slots(file, node_slots, cell, arrays);
}

void specification_writer::write_control(flumo_component& component, int cell) {
    const bool was_new = component.is_new();
    if (!any_takes_part(std::as_const(component), CIS) && !was_new) {
        return;
    }
    const std::string owner = component.get_key_as_string();
    slot_arrays arrays;
    if (!was_new) {
        read_slots(file, control_slots, cell, arrays);
        case_cell_writer::write_out(file, control_slots.group, el::spec_isvisb_cis);
        exactly_one_cell(case_element_reader::read_ints(file, control_slots.group,
                                                        el::spec_isvisb_cis, cell, cell),
                         el::spec_isvisb_cis, arrays.visibility);
    }
    auto own_arrays = [&arrays](const flumo_table::column_view&) -> slot_arrays& { return arrays; };
    const bool sensor = is_sensor_component(component);
    for (auto [description, property] : component) {
        if (!takes_part_in_save(property, CIS)) {
            continue;
        }
        if (flumo_property::is_table_field(property.get_property_spec_inp_fld())) {
            flumo_table& table = property.get_table();
            save_table(table);
            store_column_keys(table, owner, own_arrays, true);
            continue;
        }
        const bool measured_quantity = sensor && description == "Quantity" &&
                                       property.get_property_spec_inp_fld() == choice_field &&
                                       property.get_spec_status();
        const std::string text = measured_quantity ? sensor_quantity_text(component, property)
                                                   : property.get_selected_item();
        store_value(arrays, slot(property.get_index(), owner, description), property, text, true);
    }
    write_slots(file, control_slots, cell, arrays);
    case_cell_writer::write_ints(file, control_slots.group, el::spec_isvisb_cis, cell,
                                 std::span<const int>(arrays.visibility));
}
