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
#include "model/case_file_layout.h"
#include "model/item_slot_cells.h"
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

// The group of one kind of specification cell, and its three arrays.
struct slot_cells {
    const layout::group_def& group;
    const spec_cell_arrays& arrays;
};

const slot_cells operational_slots{layout::groups::h_ope_spec_val, his_cell_arrays};
const slot_cells common_slots{layout::groups::h_com_spec_val, his_cell_arrays};
const slot_cells node_slots{layout::groups::h_nodes, nis_cell_arrays};
const slot_cells control_slots{layout::groups::c_components, cis_cell_arrays};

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

// The values of cells first to last of one element; an element whose file
// count per cell differs from the slot count is refused rather than read
// short.
template <class Value>
std::vector<Value> whole_cells(std::vector<Value> values, const layout::element_def& element,
                               int first, int last) {
    const std::size_t cells = static_cast<std::size_t>(last - first + 1);
    const std::size_t count = static_cast<std::size_t>(layout::spec_slot_count);
    if (values.size() != cells * count) {
        throw std::runtime_error(std::string(element.name) + " holds " +
                                 std::to_string(values.size() / cells) + " values per cell, not " +
                                 std::to_string(count));
    }
    return values;
}

// Moves the slots of the cell at `position` in a block read by whole_cells.
template <class Value>
void move_cell(std::vector<Value>& values, std::size_t position, slot_arrays::slots<Value>& into) {
    const auto start = values.begin() + static_cast<std::ptrdiff_t>(position * into.size());
    std::move(start, start + static_cast<std::ptrdiff_t>(into.size()), into.begin());
}

// Reads the specification cells first to last, each into the arrays that
// `arrays_of` gives for it (nullptr: a cell between those wanted), whose
// visibility is left as it is.
template <class ArraysOf>
void read_slot_block(case_cell_writer::cell_writes& writes, const slot_cells& kind, int first,
                     int last, ArraysOf arrays_of) {
    const spec_cell_arrays& arrays = kind.arrays;
    std::vector<float> numbers = whole_cells(
        writes.read_floats(kind.group, arrays.values, first, last), arrays.values, first, last);
    std::vector<std::string> texts = whole_cells(
        writes.read_texts(kind.group, arrays.texts, first, last), arrays.texts, first, last);
    std::vector<std::string> statuses = whole_cells(
        writes.read_texts(kind.group, arrays.status, first, last), arrays.status, first, last);
    for (int cell = first; cell <= last; ++cell) {
        if (slot_arrays* into = arrays_of(cell)) {
            const std::size_t position = static_cast<std::size_t>(cell - first);
            move_cell(numbers, position, into->numbers);
            move_cell(texts, position, into->texts);
            move_cell(statuses, position, into->statuses);
        }
    }
}

} // namespace

struct read_ahead_slots {
    std::map<std::pair<const layout::group_def*, int>, slot_arrays> cells;
};

namespace {

// Reads one specification cell into `arrays`, whose visibility is left as it
// is; a cell read ahead is taken from there.
void read_slots(case_cell_writer::cell_writes& writes, const slot_cells& kind, int cell,
                slot_arrays& arrays, read_ahead_slots* ahead = nullptr) {
    if (ahead != nullptr) {
        auto found = ahead->cells.find({&kind.group, cell});
        if (found != ahead->cells.end()) {
            arrays = std::move(found->second);
            ahead->cells.erase(found);
            return;
        }
    }
    read_slot_block(writes, kind, cell, cell, [&arrays](int) { return &arrays; });
}

// Cells further apart than this are read in separate blocks.
constexpr int read_ahead_gap = 8;

// Reads the cells, ascending and each once, block by block into `ahead`.
void read_slots_ahead(case_cell_writer::cell_writes& writes, const slot_cells& kind,
                      const std::vector<int>& cells, read_ahead_slots& ahead) {
    for (std::size_t begin = 0; begin < cells.size();) {
        std::size_t end = begin + 1;
        while (end < cells.size() && cells[end] - cells[end - 1] <= read_ahead_gap) {
            ++end;
        }
        std::size_t next = begin;
        read_slot_block(writes, kind, cells[begin], cells[end - 1], [&](int cell) -> slot_arrays* {
            if (cells[next] != cell) {
                return nullptr;
            }
            ++next;
            return &(ahead.cells[{&kind.group, cell}] = slot_arrays());
        });
        begin = end;
    }
}

// Writes the values, texts and statuses of one cell (not the visibility).
void write_slots(case_cell_writer::cell_writes& writes, const slot_cells& kind, int cell,
                 const slot_arrays& a) {
    using case_cell_writer::write_floats;
    using case_cell_writer::write_texts;
    const spec_cell_arrays& arrays = kind.arrays;
    write_floats(writes, kind.group, arrays.values, cell, std::span<const float>(a.numbers));
    write_texts(writes, kind.group, arrays.texts, cell, std::span<const std::string>(a.texts));
    write_texts(writes, kind.group, arrays.status, cell, std::span<const std::string>(a.statuses));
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

// A plain value or a choice: the value and "H" with an input, "-" once the
// input was cleared (a slot left at "H" would bring the old value back at
// the next load). A choice's slot takes the entry's text that `choice_text`
// gives; the slots of physical components and nodes keep it also without an
// input, those of control components do not, and mark it shown as a choice.
template <class ChoiceText>
void store_value(slot_arrays& arrays, std::size_t at, const flumo_property& property, bool choice,
                 bool control_slots, ChoiceText choice_text) {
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
        arrays.texts[at] = choice_text();
        if (control_slots) {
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

// The keys of a physical component's action table, once the table is saved:
// its own, and the one its runs use when the table is used.
void write_action_table_keys(case_cell_writer::cell_writes& writes,
                             const flumo_component& component, const flumo_table& table) {
    const std::string key = table.get_key("Time");
    const int cell = component.get_comp_num();
    const auto& group = layout::groups::h_components;
    case_cell_writer::write_text(writes, group, el::org_act_tbl_key, cell, key);
    case_cell_writer::write_text(
        writes, group, el::action_table_key, cell,
        component.is_action_table_used() ? key : std::string(layout::unreferenced_key));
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
        read_slots(writes, operational_slots, operational_cell, operational, read_ahead.get());
        read_slots(writes, common_slots, common_cell, common, read_ahead.get());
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
            if (code == operational_code || code == common_code) {
                slot_arrays& arrays = code == operational_code ? operational : common;
                if (!table_kind) {
                    store_value(arrays, slot(index, owner, description), property,
                                field == choice_field, false,
                                [&property] { return property.get_selected_item(); });
                    return;
                }
                if (code == operational_code) {
                    // The slot of an operational table holds no input of
                    // its own; the table is written only when it changed.
                    arrays.statuses[slot(index, owner, description)] = no_input;
                    if (!std::as_const(property).get_table().is_modified()) {
                        return;
                    }
                }
                flumo_table& table = property.get_table();
                save_table(table);
                store_column_keys(table, owner, arrays_of_column, false);
            } else if (description == "Action table") {
                flumo_table& table = property.get_table();
                save_table(table);
                write_action_table_keys(writes, component, table);
            }
        });
    write_slots(writes, operational_slots, operational_cell, operational);
    write_slots(writes, common_slots, common_cell, common);
    if (letters) {
        case_cell_writer::write_texts(writes, common_slots.group, el::spec_ip_fld_his, common_cell,
                                      std::span<const std::string>(letters->common));
        case_cell_writer::write_texts(writes, operational_slots.group, el::spec_ip_fld_his,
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
            read_slots_ahead(writes, *kind, *cells, *read_ahead);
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
        read_slots(writes, node_slots, cell, arrays);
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
                        property.get_property_spec_inp_fld() == choice_field, false,
                        [&property] { return property.get_selected_item(); });
        }
    });
    write_slots(writes, node_slots, cell, arrays);
}

void specification_writer::write_control(flumo_component& component, int cell) {
    const bool was_new = component.is_new();
    if (!any_takes_part(std::as_const(component), CIS) && !was_new) {
        return;
    }
    const std::string owner = component.get_key_as_string();
    slot_arrays arrays;
    if (!was_new) {
        read_slots(writes, control_slots, cell, arrays);
        std::vector<int> visibility =
            whole_cells(writes.read_ints(control_slots.group, el::spec_isvisb_cis, cell, cell),
                        el::spec_isvisb_cis, cell, cell);
        move_cell(visibility, 0, arrays.visibility);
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
        const bool choice = property.get_property_spec_inp_fld() == choice_field;
        const bool measured_quantity =
            sensor && description == "Quantity" && choice && property.get_spec_status();
        const std::string text = measured_quantity ? sensor_quantity_text(component, property)
                                                   : property.get_selected_item();
        store_value(arrays, slot(property.get_index(), owner, description), property, choice, true,
                    [&text] { return text; });
    }
    write_slots(writes, control_slots, cell, arrays);
    case_cell_writer::write_ints(writes, control_slots.group, el::spec_isvisb_cis, cell,
                                 std::span<const int>(arrays.visibility));
}
