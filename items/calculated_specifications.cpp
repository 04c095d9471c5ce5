// Recalculation of a component's calculated specifications through the
// component-calculation library: the component's inputs go into the
// library's specification slots, one call computes every calculated
// specification, and the element count follows from "Pipe element count".
#include "items/flumo_component.h"
#include "platform/component/calc_hcs.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// The global values: eight for the library, then "Transient mode".
constexpr std::size_t global_values_needed = 9;
constexpr std::int32_t global_values_passed = 8;
constexpr std::size_t type_key_width = 8;
constexpr float no_value = -999.0f;
// Far above any pipe's element count; keeps the per-element lists of a
// pipe's properties within memory.
constexpr float max_element_count = 1.0e6f;

const std::string action_table = "Action table";

// The arrays of the library call, one entry per specification slot, and the
// calculated specifications with their results: made for one recalculation.
struct specification_slots {
    explicit specification_slots(std::size_t count)
        : values(count, 0.0f), columns(count, nullptr), second_columns(count, nullptr),
          lengths(count, 0) {}

    std::vector<float> values;
    std::vector<const float*> columns;
    std::vector<const float*> second_columns;
    std::vector<std::int32_t> lengths;
    std::vector<flumo_property*> calculated;
    std::vector<float> results;
};

std::string type_key_field(const std::string& class_sort_key) {
    std::string field = class_sort_key.substr(0, type_key_width);
    field.resize(type_key_width, ' ');
    return field;
}

// Puts the component's inputs into their slots and lists its calculated
// specifications. `spec` gives the component's name for a refusal.
template <class Spec>
void fill_slots(flumo_component& component, int common, int slot_count, Spec spec,
                specification_slots& slots) {
    // The slot of a property or column, refused when the definition database
    // placed it outside the component's specifications.
    auto checked_slot = [&](const flumo_property& property, char spec_code, int index) {
        const int slot = (spec_code == 'C' ? 0 : common) + index;
        if (slot < 0 || slot >= slot_count) {
            throw std::runtime_error(spec() + ": " + property.get_description() +
                                     " has the specification slot " + std::to_string(slot) +
                                     " outside 0.." + std::to_string(slot_count - 1));
        }
        return static_cast<std::size_t>(slot);
    };

    // In description order: where two properties name one slot, the later
    // one's value is passed, and the first refusal met is the one given.
    component.for_each_property_in_order([&](const std::string& description,
                                             flumo_property& property) {
        const flumo_property_type_data& data = property.type_data();
        if (data.property_type == HCS) {
            if (data.index < 0) {
                throw std::runtime_error(spec() + ": calculated specification " + description +
                                         " has the negative index " + std::to_string(data.index));
            }
            slots.calculated.push_back(&property);
            return;
        }
        if (data.property_type != HIS || description == action_table) {
            return;
        }
        if (!flumo_property::is_table_field(data.property_spec_inp_fld)) {
            const std::size_t slot = checked_slot(property, data.property_spec_code, data.index);
            slots.values[slot] =
                property.get_spec_status() ? property.get_scalar_float() : no_value;
            return;
        }
        // The library gets the table's cells in place, not a copy.
        const flumo_table& table = std::as_const(property).get_table();
        for (std::size_t position = 0; position < table.get_column_count(); ++position) {
            const flumo_table::column_view column = table.get_column(position);
            const std::vector<float>& cells = column.float_data;
            const char table_type = column.table_type;
            if (cells.empty() || table_type == 'S') {
                continue;
            }
            if (cells.size() > static_cast<std::size_t>(INT32_MAX)) {
                throw std::runtime_error(spec() + ": " + column.description + " has too many rows");
            }
            const std::size_t slot = checked_slot(property, data.property_spec_code, column.index);
            const bool second = table_type == 'T' && column.col_num == 1;
            (second ? slots.second_columns : slots.columns)[slot] = cells.data();
            slots.lengths[slot] = static_cast<std::int32_t>(cells.size());
        }
    });
}

// Calls the library on the filled slots and gives each calculated
// specification its result where the library computed one.
void calculate(const std::string& class_sort_key, const std::vector<float>& globals, int slot_count,
               specification_slots& slots) {
    // Room for the highest index, even where the indexes leave gaps.
    int result_count = 0;
    for (const flumo_property* property : slots.calculated) {
        result_count = std::max(result_count, property->get_index() + 1);
    }
    std::vector<float>& results = slots.results;
    results.assign(static_cast<std::size_t>(result_count), 0.0f);
    const char mode = globals.back() == 1.0f ? 'T' : 'E';
    const std::string type_key = type_key_field(class_sort_key);
    const std::int32_t passed_globals = global_values_passed;
    const std::int32_t passed_slots = slot_count;
    const std::int32_t passed_results = result_count;
    // The library gets a copy of the values: one that writes into them must
    // not reach the caller's, nor the next component.
    std::array<float, global_values_passed> passed_values;
    std::copy_n(globals.begin(), passed_values.size(), passed_values.begin());
    calc_hcs_c(&mode, type_key.data(), &passed_slots, slots.values.data(), slots.columns.data(),
               slots.second_columns.data(), slots.lengths.data(), &passed_globals,
               passed_values.data(), &passed_results, results.data(), 1, type_key_width);

    for (flumo_property* property : slots.calculated) {
        const float result = results[static_cast<std::size_t>(property->get_index())];
        if (result > 0.0f) {
            property->set_scalar(result);
        }
    }
}

} // namespace

void flumo_component::recalculate_hcs(const std::vector<float>& globals) {
    const int count = recalculate_hcs_values(globals);
    if (count >= 0) {
        set_num_elements(count);
    }
}

void flumo_component::recalculate_hcs(const std::vector<float>& globals,
                                      property_parts_setting::remembered_settings& remembered) {
    const int count = recalculate_hcs_values(globals);
    if (count >= 0) {
        set_num_elements(count, remembered);
    }
}

int flumo_component::recalculate_hcs_values(const std::vector<float>& globals) {
    // The name is made only for a refusal: most recalculations pass.
    auto spec = [this] { return get_complete_name_spec(); };
    if (globals.size() < global_values_needed) {
        throw std::invalid_argument(spec() + " needs " + std::to_string(global_values_needed) +
                                    " global values to recalculate, not " +
                                    std::to_string(globals.size()));
    }
    const int common = std::max(get_num_common_specs(), 0);
    const int slot_count = common + std::max(get_num_oper_specs(), 0);
    specification_slots slots(static_cast<std::size_t>(slot_count));

    fill_profile_table();
    fill_slots(*this, common, slot_count, spec, slots);
    if (slots.calculated.empty()) {
        return -1;
    }
    calculate(get_class_sort_key(), globals, slot_count, slots);

    flumo_property& element_count = get_property("Pipe element count");
    const float count = element_count.get_spec_status() ? element_count.get_scalar_float() : NAN;
    if (!(count >= 0.0f && count <= max_element_count)) {
        throw std::runtime_error(
            spec() + " has no valid Pipe element count: " +
            (element_count.get_spec_status() ? std::to_string(count) : std::string("no value")));
    }
    return static_cast<int>(count);
}
