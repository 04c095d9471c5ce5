// Case files for tests and benchmarks, built from rows of cells: a copy of
// the sample template case with cells written into its item and table groups.
// A test names only the cells and elements it cares about; every other
// element of a cell is written with its blank value (0, 0.0 or an empty
// text), node keys and action-table keys with "Unrefrnc".
//
//     case_fixture::case_builder build;
//     auto pipe = build.add_physical_component(3, "PIPE1", "PIPE", "P1");
//     pipe.component.set(case_layout::elements::keywords, "a b");
//     build.add_free_cell(case_layout::groups::h_components);
//     build.write(path);
#pragma once

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "container/vexis_file.h"
#include "model/case_file_layout.h"

namespace case_fixture {

namespace layout = case_layout;

// The value of one element in one cell: one number or text, or all the values
// of an element that holds several per cell.
using element_value = std::variant<int, float, std::string, std::vector<int>, std::vector<float>,
                                   std::vector<std::string>>;

// The three specification arrays of a cell of one item kind.
struct spec_arrays {
    const layout::element_def& values;
    const layout::element_def& status;
    const layout::element_def& texts;
};
inline const spec_arrays his_arrays{layout::elements::spec_numval_his,
                                    layout::elements::spec_status_his,
                                    layout::elements::spec_chrval_his};
inline const spec_arrays nis_arrays{layout::elements::spec_numval_nis,
                                    layout::elements::spec_status_nis,
                                    layout::elements::spec_chrval_nis};
inline const spec_arrays cis_arrays{layout::elements::spec_numval_cis,
                                    layout::elements::spec_status_cis,
                                    layout::elements::spec_chrval_cis};

// One cell of a group: the values of the elements that were set.
class cell {
  public:
    explicit cell(const layout::group_def& group) : group(&group) {}

    // Sets an element of the group's cell; a single value is taken for an
    // element of one value per cell, a list of exactly `count` values for the others.
    cell& set(const layout::element_def& element, element_value value) {
        if (!layout::group_holds(*group, element)) {
            throw std::invalid_argument(std::string(element.name) + " is not an element of " +
                                        std::string(group->name));
        }
        check_shape(element, value);
        values[element.name] = std::move(value);
        return *this;
    }
    cell& set(const layout::element_def& element, const char* text) {
        return set(element, std::string(text));
    }

    // One value of an element of several values per cell; the others keep
    // what was set before, or their blank value.
    template <typename Value>
    cell& set_at(const layout::element_def& element, int position, Value v) {
        using list = std::vector<Value>;
        auto found = values.find(element.name);
        list all = found != values.end() ? std::get<list>(found->second)
                                         : std::get<list>(blank_value(element));
        all.at(static_cast<std::size_t>(position)) = std::move(v);
        return set(element, std::move(all));
    }

    // A scalar specification slot: its value and its status text.
    cell& set_slot(const spec_arrays& arrays, int slot, float value, std::string status = "H") {
        set_at<float>(arrays.values, slot, value);
        return set_at<std::string>(arrays.status, slot, std::move(status));
    }
    // The text of a slot: a choice's entry or a table column's chain key.
    cell& set_slot_text(const spec_arrays& arrays, int slot, std::string text,
                        std::string status = "H") {
        set_at<std::string>(arrays.texts, slot, std::move(text));
        return set_at<std::string>(arrays.status, slot, std::move(status));
    }

    // The value set for the element, or its blank value.
    element_value value_of(const layout::element_def& element) const {
        const auto found = values.find(element.name);
        return found != values.end() ? found->second : blank_value(element);
    }
    bool has(std::string_view name) const { return values.count(name) > 0; }
    const std::map<std::string_view, element_value, std::less<>>& all_values() const {
        return values;
    }

    static element_value blank_value(const layout::element_def& element) {
        const bool reference = element.name == layout::elements::h_node_keys.name ||
                               element.name == layout::elements::org_act_tbl_key.name ||
                               element.name == layout::elements::action_table_key.name ||
                               element.name == layout::elements::conn_line_keys.name;
        const std::string blank_text(reference ? layout::unreferenced_key : "");
        const auto count = static_cast<std::size_t>(element.count);
        switch (element.type) {
        case layout::value_type::integer:
            return count == 1 ? element_value(0) : element_value(std::vector<int>(count, 0));
        case layout::value_type::real:
            return count == 1 ? element_value(0.0f)
                              : element_value(std::vector<float>(count, 0.0f));
        case layout::value_type::text:
            break;
        }
        return count == 1 ? element_value(blank_text)
                          : element_value(std::vector<std::string>(count, blank_text));
    }

  private:
    static void check_shape(const layout::element_def& element, const element_value& value) {
        const blank_shape expected = shape_of(blank_value(element));
        const blank_shape given = shape_of(value);
        if (expected.index != given.index || expected.size != given.size) {
            throw std::invalid_argument(std::string(element.name) + ": expected " +
                                        std::to_string(expected.size) + " value(s) of its type");
        }
    }
    struct blank_shape {
        std::size_t index;
        std::size_t size;
    };
    static blank_shape shape_of(const element_value& value) {
        std::size_t size = 1;
        std::visit(
            [&](const auto& held) {
                if constexpr (requires {
                                  held.size();
                                  held.begin();
                              } &&
                              !std::is_same_v<std::decay_t<decltype(held)>, std::string>) {
                    size = held.size();
                }
            },
            value);
        return {value.index(), size};
    }

    const layout::group_def* group;
    std::map<std::string_view, element_value, std::less<>> values;
};

// The cells of a physical component: its own and its two specification cells.
struct physical_cells {
    cell& component;
    cell& operational;
    cell& common;
};

class case_builder {
  public:
    // Chain cells after the first one take key numbers from here on, out of
    // the way of the numbers a test gives its items.
    static constexpr int first_chain_number = 5'000'000;

    explicit case_builder(std::string template_path = std::string(FLUMO_SAMPLE_BIN) +
                                                      "untitled.hyi")
        : template_path(std::move(template_path)) {}

    // Appends a cell to the group.
    cell& add_cell(const layout::group_def& group) { return cells_of(group).emplace_back(group); }
    // Appends a cell that no item owns.
    cell& add_free_cell(const layout::group_def& group) {
        return add_cell(group).set(*group.key_element, std::string(layout::free_key));
    }

    // A physical component with its operational cell 'O' and common cell 'C'
    // of the same number, each appended to its group.
    physical_cells add_physical_component(int key, const std::string& sort_key,
                                          const std::string& comp_type, const std::string& name) {
        using namespace layout::elements;
        note_key(key);
        cell& component =
            add_cell(layout::groups::h_components)
                .set(h_comp_key, key_text(layout::key_letter::physical_component, key))
                .set(class_name, sort_key)
                .set(class_sort_key, sort_key)
                .set(comp_type_element(), comp_type)
                .set(name_element(), name)
                .set(spec_oper_key, key_text(layout::key_letter::operational_spec_cell, key));
        cell& operational =
            add_cell(layout::groups::h_ope_spec_val)
                .set(spec_oper_key, key_text(layout::key_letter::operational_spec_cell, key))
                .set(spec_comm_key, key_text(layout::key_letter::common_spec_cell, key))
                .set(class_sort_key, sort_key);
        cell& common = add_cell(layout::groups::h_com_spec_val)
                           .set(spec_comm_key, key_text(layout::key_letter::common_spec_cell, key))
                           .set(class_sort_key, sort_key);
        return {component, operational, common};
    }

    cell& add_node(int key, const std::string& class_name, const std::string& name) {
        note_key(key);
        return add_cell(layout::groups::h_nodes)
            .set(layout::elements::h_node_key, key_text(layout::key_letter::node, key))
            .set(layout::elements::class_name, class_name)
            .set(name_element(), name);
    }

    cell& add_control_component(int key, const std::string& class_name, const std::string& name) {
        note_key(key);
        return add_cell(layout::groups::c_components)
            .set(layout::elements::c_comp_key, key_text(layout::key_letter::control_component, key))
            .set(layout::elements::class_name, class_name)
            .set(name_element(), name);
    }

    // A signal line from the source's output channel to the destination's
    // input channel; sources and destinations are named by key text.
    cell& add_signal_line(int key, const std::string& name, const std::string& type,
                          const std::string& source, int source_channel,
                          const std::string& destination, int destination_channel) {
        using namespace layout::elements;
        note_key(key);
        return add_cell(layout::groups::signal_lines)
            .set(sig_line_key, key_text(layout::key_letter::signal_line, key))
            .set(name_element(), name)
            .set(signal_type, type)
            .set(c_comp_keys, std::vector<std::string>{source, destination})
            .set(sig_chnl_ndx, std::vector<int>{source_channel, destination_channel});
    }

    // Connects a physical component's point (1 to 4) to a node by key text.
    static void connect_node(cell& component, int point, const std::string& node_key) {
        component.set_at<std::string>(layout::elements::h_node_keys, point - 1, node_key);
    }

    // Table chains of 100 rows a cell; each gives the key of its first cell.
    std::string add_number_column(int key, const std::vector<float>& values,
                                  const std::string& description = "") {
        using namespace layout::elements;
        return add_chain(layout::groups::numcolumns, layout::key_letter::number_column_chain, key,
                         values.size(), [&](cell& chunk, std::size_t first) {
                             chunk.set(column_numval, chunk_of(values, first, 0.0f))
                                 .set(column_descr, description);
                         });
    }
    std::string add_text_column(int key, const std::vector<std::string>& values,
                                const std::string& description = "") {
        using namespace layout::elements;
        return add_chain(layout::groups::charcolumns, layout::key_letter::text_column_chain, key,
                         values.size(), [&](cell& chunk, std::size_t first) {
                             chunk.set(column_charval, chunk_of(values, first, std::string()))
                                 .set(column_descr, description);
                         });
    }
    std::string add_xy_table(int key, const std::vector<float>& x, const std::vector<float>& y) {
        using namespace layout::elements;
        if (x.size() != y.size()) {
            throw std::invalid_argument("an x/y table needs columns of one length");
        }
        return add_chain(layout::groups::tables, layout::key_letter::xy_table_chain, key, x.size(),
                         [&](cell& chunk, std::size_t first) {
                             std::vector<float> both = chunk_of(x, first, 0.0f);
                             const std::vector<float> second = chunk_of(y, first, 0.0f);
                             both.insert(both.end(), second.begin(), second.end());
                             chunk.set(table_values, both);
                         });
    }

    static std::string key_text(char letter, int number) {
        return layout::make_key_text(letter, number);
    }

    // Copies the template to the path and writes every cell added, the group
    // in one write per element; the key counter of the case is set past the
    // highest key number used.
    void write(const std::string& path) const {
        std::filesystem::copy_file(template_path, path,
                                   std::filesystem::copy_options::overwrite_existing);
        vexis_file file(path);
        file.open('u');
        for (const auto& [name, group_cells] : groups) {
            write_group(file, *layout::find_group(name), group_cells);
        }
        file.write_int_elements(std::string(layout::groups::case_information.name),
                                std::string(layout::elements::next_seq_nr.name), 1, 1, 1,
                                {highest_key + 1});
        file.close();
    }

  private:
    static const layout::element_def& comp_type_element() { return layout::elements::comp_type; }
    static const layout::element_def& name_element() { return layout::elements::name; }

    std::deque<cell>& cells_of(const layout::group_def& group) { return groups[group.name]; }

    void note_key(int key) { highest_key = std::max(highest_key, key); }

    template <typename Value>
    static std::vector<Value> chunk_of(const std::vector<Value>& values, std::size_t first,
                                       Value fill) {
        std::vector<Value> chunk(layout::chain_rows_per_cell, fill);
        for (std::size_t i = 0; i < chunk.size() && first + i < values.size(); ++i) {
            chunk[i] = values[first + i];
        }
        return chunk;
    }

    template <typename FillChunk>
    std::string add_chain(const layout::group_def& group, char letter, int key, std::size_t rows,
                          FillChunk fill) {
        note_key(key);
        const int cell_count = layout::chain_cell_count(static_cast<int>(rows));
        std::vector<std::string> keys{key_text(letter, key)};
        for (int k = 1; k < cell_count; ++k) {
            note_key(next_chain_number);
            keys.push_back(key_text(letter, next_chain_number++));
        }
        for (int k = 0; k < cell_count; ++k) {
            const auto index = static_cast<std::size_t>(k);
            cell& chunk = add_cell(group);
            chunk.set(*group.key_element, keys[index]);
            const std::string next =
                index + 1 < keys.size() ? keys[index + 1] : std::string(layout::unreferenced_key);
            if (letter == layout::key_letter::xy_table_chain) {
                chunk.set(layout::elements::table_key_next, next)
                    .set(layout::elements::table_size, static_cast<int>(rows))
                    .set(layout::elements::table_name, keys[index])
                    .set(layout::elements::table_type_key, std::string(layout::unreferenced_key));
            } else {
                chunk.set(layout::elements::column_key_next, next)
                    .set(layout::elements::column_size, static_cast<int>(rows));
            }
            fill(chunk, index * layout::chain_rows_per_cell);
        }
        return keys.front();
    }

    // Writes every element that any cell of the group sets, over all cells.
    static void write_group(vexis_file& file, const layout::group_def& group,
                            const std::deque<cell>& cells) {
        if (cells.empty()) {
            return;
        }
        const int last = static_cast<int>(cells.size());
        const std::string group_name(group.name);
        for (const layout::element_def* element : group.elements) {
            const bool used = std::any_of(cells.begin(), cells.end(),
                                          [&](const cell& c) { return c.has(element->name); });
            if (!used) {
                continue;
            }
            const std::string name(element->name);
            switch (element->type) {
            case layout::value_type::integer:
                file.write_int_elements(group_name, name, 1, last, 1, flat<int>(cells, *element));
                break;
            case layout::value_type::real:
                file.write_float_elements(group_name, name, 1, last, 1,
                                          flat<float>(cells, *element));
                break;
            case layout::value_type::text:
                file.write_string_elements(group_name, name, 1, last, 1,
                                           element->width_set_by_file ? 0 : element->width,
                                           flat<std::string>(cells, *element));
                break;
            }
        }
    }

    // The element's values of every cell, cell after cell.
    template <typename Value>
    static std::vector<Value> flat(const std::deque<cell>& cells,
                                   const layout::element_def& element) {
        std::vector<Value> all;
        all.reserve(cells.size() * static_cast<std::size_t>(element.count));
        for (const cell& c : cells) {
            const element_value value = c.value_of(element);
            if (const auto* one = std::get_if<Value>(&value)) {
                all.push_back(*one);
            } else {
                const auto& many = std::get<std::vector<Value>>(value);
                all.insert(all.end(), many.begin(), many.end());
            }
        }
        return all;
    }

    std::string template_path;
    std::map<std::string_view, std::deque<cell>> groups;
    int highest_key = 0;
    int next_chain_number = first_chain_number;
};

} // namespace case_fixture
