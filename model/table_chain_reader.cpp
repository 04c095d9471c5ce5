// The table index of a case file and the reading of table columns along
// their chains of cells.
#include <algorithm>
#include <iterator>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/case_element_reader.h"
#include "model/case_file_layout.h"
#include "model/flumo_model.h"
#include "model/table_chain_blocks.h"

namespace {

namespace layout = case_layout;
using table_index_map = std::map<std::string, tabcol_meta_record>;

// The elements that chain the cells of one table group.
struct chain_elements {
    const layout::group_def& group;
    const layout::element_def& key;
    const layout::element_def& next_key;
    const layout::element_def& size;
};

const chain_elements tables_chain{layout::groups::tables, layout::elements::table_key,
                                  layout::elements::table_key_next, layout::elements::table_size};
const chain_elements numcolumns_chain{layout::groups::numcolumns, layout::elements::column_key,
                                      layout::elements::column_key_next,
                                      layout::elements::column_size};
const chain_elements charcolumns_chain{layout::groups::charcolumns, layout::elements::column_key,
                                       layout::elements::column_key_next,
                                       layout::elements::column_size};

// Adds every cell of the group to the index; of cells that carry the same
// key (freed cells all carry "Free") the lowest keeps the entry. Returns the
// group's highest cell index.
int index_chain_cells(vexis_file& file, const chain_elements& chain, table_index_map& index) {
    const int count = file.get_maxdim_index(std::string(chain.group.name));
    if (count <= 0) {
        return count;
    }
    const auto keys = case_element_reader::read_texts(file, chain.group, chain.key, 1, count);
    const auto next_keys =
        case_element_reader::read_texts(file, chain.group, chain.next_key, 1, count);
    const auto sizes = case_element_reader::read_ints(file, chain.group, chain.size, 1, count);
    // An element of more than one value per cell gives each cell's first.
    const std::size_t key_stride = keys.size() / count;
    const std::size_t next_stride = next_keys.size() / count;
    const std::size_t size_stride = sizes.size() / count;
    // The cells of a group mostly hold ascending keys: each goes in right
    // after the one before it.
    auto hint = index.end();
    for (std::size_t cell = 0; cell < static_cast<std::size_t>(count); ++cell) {
        hint = std::next(index.try_emplace(hint, keys[cell * key_stride],
                                           tabcol_meta_record{static_cast<std::int32_t>(cell),
                                                              next_keys[cell * next_stride],
                                                              sizes[cell * size_stride]}));
    }
    return count;
}

// The entry of a chain key among the entries the pass found last and those
// right after them, or the index's end.
table_index_map::const_iterator
recent_entry(const table_index_map& index, const table_chain_blocks& pass, const std::string& key) {
    for (std::size_t i = 0; i < pass.found_count; ++i) {
        const auto entry = pass.found_last[i];
        if (entry->first == key) {
            return entry;
        }
        const auto after = std::next(entry);
        if (after != index.end() && after->first == key) {
            return after;
        }
    }
    return index.end();
}

// The index entry of a chain key. In the value pass (`pass` not null) the
// entries near the ones found last are tried before a search.
const tabcol_meta_record& chain_cell(const table_index_map& index, const std::string& key,
                                     table_chain_blocks* pass) {
    auto found = pass != nullptr ? recent_entry(index, *pass, key) : index.end();
    if (found == index.end()) {
        found = index.find(key);
    }
    if (found == index.end()) {
        throw std::out_of_range("Table chain key \"" + key +
                                "\" is not a cell of the case file's table groups");
    }
    if (pass != nullptr && (pass->found_count == 0 || pass->found_last[0] != found)) {
        pass->found_last[1] = pass->found_last[0];
        pass->found_last[0] = found;
        pass->found_count = std::min<std::size_t>(pass->found_count + 1, 2);
    }
    return found->second;
}

// Where a column's values start in each cell of its chain; a column number
// that would read past the cell's values is refused.
std::size_t column_offset(const flumo_table_data& column, std::size_t values_in_cell,
                          const layout::element_def& element) {
    const long long offset = static_cast<long long>(column.col_num) * layout::chain_rows_per_cell;
    if (column.col_num < 0 ||
        offset + layout::chain_rows_per_cell > static_cast<long long>(values_in_cell)) {
        throw std::out_of_range("Column number " + std::to_string(column.col_num) +
                                " of the table column " + column.key + " reads past the " +
                                std::to_string(values_in_cell) + " values of a cell of " +
                                std::string(element.name));
    }
    return static_cast<std::size_t>(offset);
}

// Collects a column's values along its chain: the chain's size n (a negative
// size counts as 0) decides how many values are taken, 100 from each cell,
// and the walk visits at most n / 100 + 1 cells whatever the links say. A
// chain that links back to one of its own cells is refused.
template <class Value, class ReadCell>
std::vector<Value> walk_chain(const table_index_map& index, table_chain_blocks* pass,
                              const flumo_table_data& column, const layout::element_def& element,
                              ReadCell read_cell) {
    const tabcol_meta_record* cell = &chain_cell(index, column.key, pass);
    const long long rows = cell->size > 0 ? cell->size : 0;
    long long remaining = rows;
    std::vector<Value> values;
    // Most chains hold one cell: the cells after the first are kept apart.
    const std::int32_t first_cell = cell->index;
    std::set<std::int32_t> later_cells;
    for (bool first = true;; first = false) {
        if (!first && (cell->index == first_cell || !later_cells.insert(cell->index).second)) {
            throw std::runtime_error("The table chain of " + column.key + " in " +
                                     std::string(element.name) + " links back to its cell " +
                                     std::to_string(cell->index + 1));
        }
        // The values of the cell, held by read_cell or by this reference.
        const auto& cell_values = read_cell(cell->index + 1);
        const std::size_t offset = column_offset(column, cell_values.size(), element);
        const long long take = std::min<long long>(remaining, layout::chain_rows_per_cell);
        values.insert(values.end(), cell_values.begin() + offset,
                      cell_values.begin() + offset + take);
        if (cell->next_key == layout::unreferenced_key) {
            break;
        }
        remaining -= layout::chain_rows_per_cell;
        if (remaining < 0) {
            break;
        }
        cell = &chain_cell(index, cell->next_key, pass);
    }
    return values;
}

template <class Value> std::vector<Value> cell_copy(std::span<const Value> values) {
    return std::vector<Value>(values.begin(), values.end());
}

} // namespace

void flumo_model::load_table() {
    struct group_state {
        const chain_elements& chain;
        bool& loaded;
        int& count;
    };
    const group_state groups[] = {{tables_chain, tables_loaded, num_tables},
                                  {numcolumns_chain, numcolumns_loaded, num_numcolumns},
                                  {charcolumns_chain, charcolumns_loaded, num_charcolumns}};
    for (const group_state& group : groups) {
        if (!group.loaded) {
            group.count = index_chain_cells(input_file, group.chain, table_index);
            group.loaded = true;
        }
    }
}

void flumo_model::load_table_data(flumo_table_data* column, std::string group,
                                  std::string element) {
    const bool xy_table = group == layout::groups::tables.name;
    const layout::group_def& chain_group =
        xy_table ? layout::groups::tables : layout::groups::numcolumns;
    const layout::element_def& values_element =
        xy_table ? layout::elements::table_values : layout::elements::column_numval;
    if (group != chain_group.name || element != values_element.name) {
        throw std::invalid_argument("Table columns are not read from " + group + "/" + element);
    }
    column->float_data = read_float_chain(*column, xy_table, nullptr);
}

std::vector<float> flumo_model::read_float_chain(const flumo_table_data& column, bool xy_table,
                                                 table_chain_blocks* tables) {
    const layout::group_def& chain_group =
        xy_table ? layout::groups::tables : layout::groups::numcolumns;
    const layout::element_def& values_element =
        xy_table ? layout::elements::table_values : layout::elements::column_numval;
    std::vector<float> read;
    return walk_chain<float>(
        table_index, tables, column, values_element, [&](int cell) -> std::span<const float> {
            if (tables != nullptr) {
                return (xy_table ? tables->tables : tables->numcolumns).cell(cell);
            }
            read = case_element_reader::read_floats(input_file, chain_group, values_element, cell,
                                                    cell);
            return read;
        });
}

void flumo_model::read_table(flumo_table& table, table_chain_blocks* tables) {
    load_table();
    const std::vector<std::string>& descriptions = table.column_descriptions();
    for (std::size_t position = 0; position < descriptions.size(); ++position) {
        const std::string& description = descriptions[position];
        // The chain is read into a record of the column's key and place, and
        // its cells are then set in the table.
        flumo_table_data column;
        bool unstored_data = false;
        {
            // The view is let go of before the table changes.
            const flumo_table::column_view view = table.get_column(position);
            column.table_type = view.table_type;
            if (view.key.empty() || view.key == layout::unreferenced_key) {
                unstored_data = view.holds_data();
            } else {
                column.key = view.key;
                column.col_num = view.col_num;
            }
        }
        if (column.key.empty()) {
            // The file holds no chain for the column, so it holds no values:
            // values a change gave the column since the last save go, as a
            // read again of the case gives none, and the table, whose flag
            // the read clears, counts as the file holds it.
            if (unstored_data && column.table_type == layout::key_letter::text_column_chain) {
                table.set_string_column(description, {});
            } else if (unstored_data &&
                       (column.table_type == layout::key_letter::xy_table_chain ||
                        column.table_type == layout::key_letter::number_column_chain)) {
                table.set_float_column(description, {});
            }
            continue;
        }
        switch (column.table_type) {
        case layout::key_letter::xy_table_chain:
            table.set_float_column(description, read_float_chain(column, true, tables));
            break;
        case layout::key_letter::number_column_chain:
            table.set_float_column(description, read_float_chain(column, false, tables));
            break;
        case layout::key_letter::text_column_chain:
            column.string_data = walk_chain<std::string>(
                table_index, tables, column, layout::elements::column_charval, [&](int cell) {
                    if (tables != nullptr) {
                        return cell_copy(tables->charcolumns.cell(cell));
                    }
                    return case_element_reader::read_texts(input_file, layout::groups::charcolumns,
                                                           layout::elements::column_charval, cell,
                                                           cell);
                });
            table.set_string_column(description, column.string_data);
            break;
        default:
            break;
        }
    }
    table.set_modified(false);
}

std::vector<std::string> flumo_model::get_table_description(const std::string& key) {
    load_table();
    auto found = table_index.find(key);
    if (found == table_index.end()) {
        throw std::invalid_argument(key + " ot a key in flumo model");
    }
    const int cell = found->second.index + 1;
    // A column chain keeps its one description in its own group.
    const char letter = key.empty() ? '\0' : key.front();
    if (letter == layout::key_letter::number_column_chain) {
        return case_element_reader::read_texts(input_file, layout::groups::numcolumns,
                                               layout::elements::column_descr, cell, cell);
    }
    if (letter == layout::key_letter::text_column_chain) {
        return case_element_reader::read_texts(input_file, layout::groups::charcolumns,
                                               layout::elements::column_descr, cell, cell);
    }
    return case_element_reader::read_texts(input_file, layout::groups::tables,
                                           layout::elements::table_descr, cell, cell);
}
