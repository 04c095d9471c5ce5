// The case-wide values that every save writes: the unit system, the modes
// and options as one mask, and the global variables.
#include <string>
#include <vector>

#include "model/case_file_layout.h"
#include "model/flumo_model.h"
#include "model/global_variable_table.h"
#include "saving/case_cell_writer.h"
#include "saving/case_save_state.h"

namespace {

namespace layout = case_layout;
namespace el = case_layout::elements;

const std::string user_unit_group = "UNIT_GROUP_USER";

} // namespace

void flumo_model::save_unit_system(case_save_state& state) {
    case_cell_writer::cell_writes& writes = state.writes;
    const auto& info = layout::groups::case_information;
    case_cell_writer::write_text(writes, info, el::unit_group, 1, unit_group);
    if (unit_group != user_unit_group) {
        return;
    }
    // A dimension without a unit is left out: an empty unit would make the
    // next load take the pair for the end of the list.
    std::vector<std::string> units;
    std::vector<std::string> dimensions;
    for (const auto& [dimension, unit] : current_units) {
        if (unit.empty() || dimension.empty()) {
            continue;
        }
        if (units.size() == static_cast<std::size_t>(layout::user_unit_count)) {
            break;
        }
        units.push_back(unit);
        dimensions.push_back(dimension);
    }
    units.resize(layout::user_unit_count);
    dimensions.resize(layout::user_unit_count);
    case_cell_writer::write_texts(writes, info, el::user_unit_descr, 1, units);
    case_cell_writer::write_texts(writes, info, el::user_unit_dims, 1, dimensions);
}

void flumo_model::save_mode_and_options(case_save_state& state) {
    case_cell_writer::write_int(state.writes, layout::groups::case_information, el::view_mask, 1,
                                get_view_mask());
}

void flumo_model::save_glob_vars(case_save_state& state) {
    // The table variable is written once, before its rows, and then every
    // one of its columns' keys, so that no row is passed over because the
    // table's own flag was cleared by the write.
    case_cell_writer::cell_writes& writes = state.writes;
    bool table_variable_saved = false;
    for (const globvar_def& row : global_variable_table) {
        auto found = global_variables.find(std::string(row.display_name));
        if (found == global_variables.end()) {
            continue;
        }
        flumo_property& variable = found->second;
        const std::string group(row.group->name);
        const std::string element(row.element->name);
        switch (row.value_type) {
        case globvar_value_type::real: {
            if (!variable.is_modified() && !is_new_case) {
                break;
            }
            // Written at once, at the count of values the file's element has.
            std::vector<float> values = writes.read_floats(*row.group, *row.element, 1, 1);
            values.back() = variable.get_scalar_float();
            writes.written_out().write_float_elements(group, element, 1, 1, 1, values);
            break;
        }
        case globvar_value_type::integer:
        case globvar_value_type::choice: {
            if (!variable.is_modified() && !is_new_case) {
                break;
            }
            std::vector<int> values = writes.read_ints(*row.group, *row.element, 1, 1);
            // Truncated toward zero; the checks before the save keep it in range.
            values.back() = static_cast<int>(variable.get_scalar_float());
            writes.written_out().write_int_elements(group, element, 1, 1, 1, values);
            break;
        }
        case globvar_value_type::table: {
            if (!table_variable_saved) {
                if (!variable.is_modified() && !is_new_case) {
                    break;
                }
                save_table(state, variable.get_table());
                table_variable_saved = true;
            }
            const flumo_table& table = std::as_const(variable).get_table();
            case_cell_writer::write_text(writes, *row.group, *row.element, 1,
                                         table.get_key(std::string(row.column_description)));
            break;
        }
        }
    }
}
