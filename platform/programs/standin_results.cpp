/*
 * Derives an output file from a case: which rows exist follows from the case's items, and what
 * they hold follows from row, step and the inputs of the item that owns them. Reading reduces each
 * item to a key, an element count and one sum of its set inputs. Writing first allots a block of
 * rows per item in each postfix, because the index needs the first row numbers, and then generates
 * the values postfix by postfix. Since the sum is added to the values, a changed input shows up in
 * the output.
 */
#include "platform/programs/standin_results.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "platform/output_writer/recognisable_output.h"

namespace standin {

namespace {

// Marks an input that is not set; the sums leave it out.
constexpr float no_value = -999.0f;
constexpr int max_time_steps = 100;
constexpr int rows_per_node = 8;
constexpr int rows_per_control_component = 32;
constexpr const char* free_cell = "Free";
// Rows of these postfixes are written for the first time step alone.
const std::vector<std::string> single_value_postfixes = {"HOV", "NOV", "COV"};

int physical_block_rows(const case_item& item) {
    // An item with 3 elements gets 8 * 5 = 40 rows; a zero or negative count still gives 16.
    return 8 * (std::max(item.elements, 0) + 2);
}

float sum_of_set_values(const std::vector<float>& values, std::size_t first, std::size_t count) {
    float sum = 0.0f;
    // The second bound makes an empty or short vector add nothing, so items without inputs sum to
    // 0. The values {1.5, -999, 2} give 3.5.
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
        // Values per cell, recovered from the total: 12 values over 3 cells make 4, so cell 2 owns
        // values 8 to 11. It stays 0 when no values are read, and every sum is then 0.
        per_cell = values.size() / static_cast<std::size_t>(cells);
    }
    for (std::size_t cell = 0; cell < keys.size(); ++cell) {
        if (keys[cell].empty() || keys[cell] == free_cell) {
            continue;
        }
        // The element count is 0 because these items get a fixed number of rows.
        items.push_back({keys[cell], 0, sum_of_set_values(values, cell * per_cell, per_cell)});
    }
    return items;
}

// The sums of the set values of a specification group's cells, by the key
// of each cell, and the key element of the group that each cell names.
struct specification_cells {
    std::map<std::string, float> sums;
    std::map<std::string, std::string> named_keys;
};

specification_cells read_specification_cells(case_container& file, const std::string& group,
                                             const std::string& key_element,
                                             const std::string& named_key_element) {
    specification_cells cells;
    if (!file.has_group(group)) {
        return cells;
    }
    const int count = file.cell_count(group);
    // Returning here also keeps the division by count below from dividing by zero.
    if (count == 0) {
        return cells;
    }
    const auto keys = file.texts(group, key_element, count);
    const auto values = file.floats(group, "Spec_numval_his", count);
    const std::size_t per_cell = values.size() / static_cast<std::size_t>(count);
    std::vector<std::string> named;
    if (!named_key_element.empty()) {
        named = file.texts(group, named_key_element, count);
    }
    for (std::size_t cell = 0; cell < keys.size(); ++cell) {
        if (keys[cell].empty() || keys[cell] == free_cell) {
            continue;
        }
        // emplace keeps the first entry, so when a key occurs twice, the later cell is ignored in
        // both maps.
        cells.sums.emplace(keys[cell], sum_of_set_values(values, cell * per_cell, per_cell));
        if (cell < named.size()) {
            cells.named_keys.emplace(keys[cell], named[cell]);
        }
    }
    return cells;
}

float sum_of_cell(const specification_cells& cells, const std::string& key) {
    // A key without a cell counts as no input and gives 0, not an error.
    const auto found = cells.sums.find(key);
    return found == cells.sums.end() ? 0.0f : found->second;
}

// Physical components: their element counts, and the inputs of both their
// specification cells: the operational cell that each names, and the
// common cell that the operational cell names.
std::vector<case_item> read_physical_components(case_container& file) {
    std::vector<case_item> items;
    // No has_group check comes first, so a case whose component group cannot be sized throws,
    // while missing node or control groups give empty lists.
    const int cells = file.cell_count("H_COMPONENTS");
    if (cells == 0) {
        return items;
    }
    const auto keys = file.texts("H_COMPONENTS", "H_comp_key", cells);
    const auto elements = file.ints("H_COMPONENTS", "N_elements", cells);
    // Keys, element counts and specification keys are matched by cell index below, which relies on
    // one value per cell in each of these elements.
    const auto spec_keys = file.texts("H_COMPONENTS", "Spec_oper_key", cells);

    const specification_cells operational =
        read_specification_cells(file, "H_OPE_SPEC_VAL", "Spec_oper_key", "Spec_comm_key");
    const specification_cells common =
        read_specification_cells(file, "H_COM_SPEC_VAL", "Spec_comm_key", "");
    for (std::size_t cell = 0; cell < keys.size(); ++cell) {
        if (keys[cell].empty() || keys[cell] == free_cell) {
            continue;
        }
        // Follows the chain component, operational cell, common cell. Set values of 1.5 in the
        // operational cell and 2 in the common cell give 3.5; a link that leads nowhere adds 0.
        float sum = sum_of_cell(operational, spec_keys[cell]);
        const auto common_key = operational.named_keys.find(spec_keys[cell]);
        if (common_key != operational.named_keys.end()) {
            sum += sum_of_cell(common, common_key->second);
        }
        items.push_back({keys[cell], cell < elements.size() ? elements[cell] : 0, sum});
    }
    return items;
}

// The rows of one postfix while blocks are handed out: for each block, its
// rows and the input sum of the item that owns them.
struct postfix_rows {
    struct block {
        int rows = 0;
        float offset = 0.0f;
    };
    std::vector<block> blocks;
    int count = 0;

    // Returns the block's first row, counted from 1. On an empty postfix, blocks of 40 and 8 rows
    // start at 1 and 41 and leave count at 48.
    int add_block(int rows, float offset) {
        const int first = count + 1;
        blocks.push_back({rows, offset});
        count += rows;
        return first;
    }
};

bool is_single_value(const std::string& postfix) {
    return std::find(single_value_postfixes.begin(), single_value_postfixes.end(), postfix) !=
           single_value_postfixes.end();
}

// The values of the rows of a postfix, made as the writer asks for them,
// in row order: row r (from 0) at step t (from 1) holds
// recognisable_value(r + 1, t) plus its block's offset.
class row_maker {
  public:
    // Keeps a reference, so the blocks must outlive this object and stay unchanged while it is in
    // use.
    explicit row_maker(const postfix_rows& rows) : rows(rows) {}
    // Writes count * steps floats, all steps of one row before the next row. Calls must go forward
    // through the rows, because the block position is never moved back.
    void operator()(int first, int count, int steps, float* into) {
        for (int r = first; r < first + count; ++r) {
            // Moves on to the block that holds row r; block_end is the row just past the current
            // block. With blocks of 40 and 8 rows, row 40 moves block_end from 40 to 48 and takes
            // the second offset. Starting from 0, the first row loads the first block, so
            // next_block - 1 is valid below.
            while (r >= block_end) {
                block_end += rows.blocks[next_block++].rows;
            }
            const float offset = rows.blocks[next_block - 1].offset;
            for (int t = 1; t <= steps; ++t) {
                *into++ = output_writer::recognisable_value(r + 1, t) + offset;
            }
        }
    }

  private:
    const postfix_rows& rows;
    std::size_t next_block = 0;
    int block_end = 0;
};

// Hands each item a block in every postfix; the first rows by postfix.
output_writer::first_rows_by_postfix allot_blocks(const std::vector<case_item>& items,
                                                  const std::vector<std::string>& postfixes,
                                                  int (*block_rows)(const case_item&),
                                                  std::map<std::string, postfix_rows>& rows) {
    output_writer::first_rows_by_postfix first_rows;
    for (const std::string& postfix : postfixes) {
        // Both lookups create the entry when it is absent, so a postfix is present even without
        // items. An entry in rows left by an earlier call is extended, not replaced.
        std::vector<int>& firsts = first_rows[postfix];
        postfix_rows& postfix_row_set = rows[postfix];
        for (const case_item& item : items) {
            // First rows are stored in item order, the same order keys_of gives, so key i and
            // first row i belong to the same item.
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
    // The three times are required: a failed read throws instead of falling back to a default.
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
        // Drops blank and repeated postfixes, keeping the order of first appearance. A repeat
        // would make allot_blocks give the same item two blocks in one postfix.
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
    // A time step that is not positive, or an end before the start, leaves this single step at the
    // start time.
    int steps = 1;
    if (inputs.time_step > 0.0f && inputs.end_time >= inputs.start_time) {
        // The small addition lets a quotient that rounding left at 2.9999999 count as 3 intervals,
        // which gives 4 steps with both ends included.
        const double intervals =
            std::floor((inputs.end_time - inputs.start_time) / inputs.time_step + 1e-6);
        // The limit is applied in double, before the cast, so a huge quotient cannot overflow the
        // int; 500 intervals give 100 steps.
        steps = static_cast<int>(std::min<double>(intervals + 1.0, max_time_steps));
    }
    std::vector<float> times(static_cast<std::size_t>(steps));
    for (int i = 0; i < steps; ++i) {
        // Multiplied from the start instead of adding the step repeatedly, so rounding errors do
        // not pile up along the axis.
        times[i] = inputs.start_time + static_cast<float>(i) * inputs.time_step;
    }
    return times;
}

void write_results(const std::string& output_path, const case_inputs& inputs,
                   const std::vector<std::string>& quantities, const std::vector<float>& times,
                   const program_messages& messages) {
    // Shared by the three allotments below, whose order fixes the row numbers. In a quantity that
    // physical components and nodes have in common, the node rows follow the physical ones: after
    // 40 physical rows the first node starts at 41.
    std::map<std::string, postfix_rows> rows;
    const auto physical_rows =
        allot_blocks(inputs.physical_components, with_quantities({"HOS", "HOV"}, quantities),
                     physical_block_rows, rows);
    const auto node_rows = allot_blocks(
        inputs.nodes, with_quantities({"NOS", "NOV"}, quantities),
        [](const case_item&) { return rows_per_node; }, rows);
    // Control components take no part in the quantities. The map is not const because operator[]
    // is used on it below.
    auto control_rows = allot_blocks(
        inputs.control_components, {"CHANNEL", "COS", "COV"},
        [](const case_item&) { return rows_per_control_component; }, rows);

    output_writer::output_file_writer writer(output_path);
    writer.write_time_axis(times);
    writer.write_physical_index(keys_of(inputs.physical_components), physical_rows);
    writer.write_node_index(keys_of(inputs.nodes), node_rows);
    writer.write_control_index(keys_of(inputs.control_components), control_rows["CHANNEL"],
                               control_rows["COS"], control_rows["COV"]);
    // Needs at least one entry in times, which time_axis provides in both modes.
    const std::vector<float> first_time(times.begin(), times.begin() + 1);
    // The map is sorted, so postfixes are written in alphabetical order, whatever order they were
    // allotted in.
    for (const auto& [postfix, postfix_row_set] : rows) {
        const bool single = is_single_value(postfix);
        // A fresh maker per postfix starts again at row 0. It is passed by std::ref so that its
        // position carries on from one call to the next even if the callable is copied.
        row_maker values(postfix_row_set);
        writer.write_rows_and_extremes(postfix, postfix_row_set.count, single ? first_time : times,
                                       std::ref(values));
    }
    writer.write_messages("STEADY_MESSAGE", messages.steady);
    writer.write_messages("UNSTEADY_MESSAGE", messages.unsteady);
    writer.close();
}

} // namespace standin
