#include "platform/programs/standin_results.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/output_writer/recognisable_output.h"

namespace standin {

namespace {

constexpr float no_value = -999.0f;
constexpr int max_time_steps = 100;
constexpr int rows_per_node = 8;
constexpr int rows_per_control_component = 32;
constexpr const char* free_cell = "Free";
const std::vector<std::string> single_value_postfixes = {"HOV", "NOV", "COV"};

int physical_block_rows(const case_item& item) {
    return 8 * (std::max(item.elements, 0) + 2);
}

float sum_of_set_values(const std::vector<float>& values, std::size_t first, std::size_t count) {
    float sum = 0.0f;
    for (std::size_t i = first; i < first + count && i < values.size(); ++i) {
        if (values[i] != no_value) {
            sum += values[i];
        }
    }
    return sum;
}

// The items of an item group, by their key element; free cells are passed
// over. values_element holds the inputs summed into each item, or is empty.
std::vector<case_item> read_items(case_container& file, const std::string& group,
                                  const std::string& key_element,
                                  const std::string& values_element) {
    std::vector<case_item> items;
    if (!file.has_group(group)) {
        return items;
    }
    const int cells = file.cell_count(group);
    const std::vector<std::string> keys = file.texts(group, key_element, cells);
    std::vector<float> values;
    std::size_t per_cell = 0;
    if (!values_element.empty() && cells > 0) {
        values = file.floats(group, values_element, cells);
        per_cell = values.size() / static_cast<std::size_t>(cells);
    }
    for (std::size_t cell = 0; cell < keys.size(); ++cell) {
        if (keys[cell].empty() || keys[cell] == free_cell) {
            continue;
        }
        items.push_back({keys[cell], 0, sum_of_set_values(values, cell * per_cell, per_cell)});
    }
    return items;
}

// Physical components: their element counts, and the inputs of the
// operational specification cell that each names.
std::vector<case_item> read_physical_components(case_container& file) {
    std::vector<case_item> items;
    const int cells = file.cell_count("H_COMPONENTS");
    if (cells == 0) {
        return items;
    }
    const auto keys = file.texts("H_COMPONENTS", "H_comp_key", cells);
    const auto elements = file.ints("H_COMPONENTS", "N_elements", cells);
    const auto spec_keys = file.texts("H_COMPONENTS", "Spec_oper_key", cells);

    std::map<std::string, float> sums_by_spec_key;
    const int spec_cells = file.cell_count("H_OPE_SPEC_VAL");
    if (spec_cells > 0) {
        const auto cell_keys = file.texts("H_OPE_SPEC_VAL", "Spec_oper_key", spec_cells);
        const auto values = file.floats("H_OPE_SPEC_VAL", "Spec_numval_his", spec_cells);
        const std::size_t per_cell = values.size() / static_cast<std::size_t>(spec_cells);
        for (std::size_t cell = 0; cell < cell_keys.size(); ++cell) {
            sums_by_spec_key.emplace(cell_keys[cell],
                                     sum_of_set_values(values, cell * per_cell, per_cell));
        }
    }
    for (std::size_t cell = 0; cell < keys.size(); ++cell) {
        if (keys[cell].empty() || keys[cell] == free_cell) {
            continue;
        }
        const auto sum = sums_by_spec_key.find(spec_keys[cell]);
        items.push_back({keys[cell], cell < elements.size() ? elements[cell] : 0,
                         sum == sums_by_spec_key.end() ? 0.0f : sum->second});
    }
    return items;
}

// The rows of one postfix while blocks are handed out: the input sum of the
// item that owns each row.
struct postfix_rows {
    std::vector<float> row_offsets;

    int add_block(int rows, float offset) {
        const int first = static_cast<int>(row_offsets.size()) + 1;
        row_offsets.insert(row_offsets.end(), static_cast<std::size_t>(rows), offset);
        return first;
    }
};

bool is_single_value(const std::string& postfix) {
    return std::find(single_value_postfixes.begin(), single_value_postfixes.end(), postfix) !=
           single_value_postfixes.end();
}

std::vector<std::vector<float>> row_values(const postfix_rows& rows, int steps) {
    std::vector<std::vector<float>> values(rows.row_offsets.size());
    for (std::size_t r = 0; r < values.size(); ++r) {
        values[r].resize(static_cast<std::size_t>(steps));
        for (int t = 1; t <= steps; ++t) {
            values[r][t - 1] =
                output_writer::recognisable_value(static_cast<int>(r) + 1, t) + rows.row_offsets[r];
        }
    }
    return values;
}

// Hands each item a block in every postfix; the first rows by postfix.
output_writer::first_rows_by_postfix allot_blocks(const std::vector<case_item>& items,
                                                  const std::vector<std::string>& postfixes,
                                                  int (*block_rows)(const case_item&),
                                                  std::map<std::string, postfix_rows>& rows) {
    output_writer::first_rows_by_postfix first_rows;
    for (const std::string& postfix : postfixes) {
        std::vector<int>& firsts = first_rows[postfix];
        postfix_rows& postfix_row_set = rows[postfix];
        for (const case_item& item : items) {
            firsts.push_back(postfix_row_set.add_block(block_rows(item), item.input_sum));
        }
    }
    return first_rows;
}

std::vector<std::string> keys_of(const std::vector<case_item>& items) {
    std::vector<std::string> keys;
    for (const case_item& item : items) {
        keys.push_back(item.key);
    }
    return keys;
}

std::vector<std::string> with_quantities(std::vector<std::string> postfixes,
                                         const std::vector<std::string>& quantities) {
    postfixes.insert(postfixes.end(), quantities.begin(), quantities.end());
    return postfixes;
}

} // namespace

case_inputs read_case_inputs(case_container& file) {
    case_inputs inputs;
    inputs.physical_components = read_physical_components(file);
    inputs.nodes = read_items(file, "H_NODES", "H_node_key", "Spec_numval_nis");
    inputs.control_components = read_items(file, "C_COMPONENTS", "C_comp_key", "Spec_numval_cis");
    inputs.start_time = file.last_float("CALC_CONTR_DATA", "Start_time");
    inputs.time_step = file.last_float("CALC_CONTR_DATA", "Time_step");
    inputs.end_time = file.last_float("CALC_CONTR_DATA", "End_time");
    return inputs;
}

std::vector<std::string> quantity_postfixes(const std::string& definition_path) {
    case_container definitions(definition_path, 'r');
    std::vector<std::string> postfixes;
    if (!definitions.has_group("GLOBAL_QUANTITIE")) {
        return postfixes;
    }
    const int cells = definitions.cell_count("GLOBAL_QUANTITIE");
    for (const std::string& postfix : definitions.texts("GLOBAL_QUANTITIE", "HYO_postfix", cells)) {
        if (!postfix.empty() &&
            std::find(postfixes.begin(), postfixes.end(), postfix) == postfixes.end()) {
            postfixes.push_back(postfix);
        }
    }
    return postfixes;
}

std::vector<float> time_axis(const case_inputs& inputs, bool unsteady) {
    if (!unsteady) {
        return {0.0f};
    }
    int steps = 1;
    if (inputs.time_step > 0.0f && inputs.end_time >= inputs.start_time) {
        const double intervals =
            std::floor((inputs.end_time - inputs.start_time) / inputs.time_step + 1e-6);
        steps = static_cast<int>(std::min<double>(intervals + 1.0, max_time_steps));
    }
    std::vector<float> times(static_cast<std::size_t>(steps));
    for (int i = 0; i < steps; ++i) {
        times[i] = inputs.start_time + static_cast<float>(i) * inputs.time_step;
    }
    return times;
}

void write_results(const std::string& output_path, const case_inputs& inputs,
                   const std::vector<std::string>& quantities, const std::vector<float>& times,
                   const program_messages& messages) {
    std::map<std::string, postfix_rows> rows;
    const auto physical_rows =
        allot_blocks(inputs.physical_components, with_quantities({"HOS", "HOV"}, quantities),
                     physical_block_rows, rows);
    const auto node_rows = allot_blocks(
        inputs.nodes, with_quantities({"NOS", "NOV"}, quantities),
        [](const case_item&) { return rows_per_node; }, rows);
    auto control_rows = allot_blocks(
        inputs.control_components, {"CHANNEL", "COS", "COV"},
        [](const case_item&) { return rows_per_control_component; }, rows);

    output_writer::output_file_writer writer(output_path);
    writer.write_time_axis(times);
    writer.write_physical_index(keys_of(inputs.physical_components), physical_rows);
    writer.write_node_index(keys_of(inputs.nodes), node_rows);
    writer.write_control_index(keys_of(inputs.control_components), control_rows["CHANNEL"],
                               control_rows["COS"], control_rows["COV"]);
    const std::vector<float> first_time(times.begin(), times.begin() + 1);
    for (const auto& [postfix, postfix_row_set] : rows) {
        const bool single = is_single_value(postfix);
        const auto values =
            row_values(postfix_row_set, single ? 1 : static_cast<int>(times.size()));
        writer.write_rows(postfix, values);
        writer.write_extremes(postfix,
                              output_writer::extremes_of(values, single ? first_time : times));
    }
    writer.write_messages("STEADY_MESSAGE", messages.steady);
    writer.write_messages("UNSTEADY_MESSAGE", messages.unsteady);
    writer.close();
}

} // namespace standin
