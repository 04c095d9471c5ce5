// The writer of table chains: every column of a table is cut into cells of
// 100 rows, chained by keys, in TABLES (x/y tables), NUMCOLUMNS (float
// columns) or CHARCOLUMNS (text columns). The model's table index records
// each chain cell and is kept current as cells are made, linked and freed.
#include <algorithm>
#include <array>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/case_file_layout.h"
#include "model/flumo_model.h"
#include "saving/case_cell_writer.h"
#include "saving/case_save_state.h"

namespace {

namespace layout = case_layout;
namespace el = case_layout::elements;
using case_cell_writer::write_int;
using case_cell_writer::write_text;
using case_cell_writer::write_texts;

bool is_unset_key(const std::string& key) {
    return key.empty() || key == layout::unreferenced_key;
}

// The group and the elements that hold a chain's keys.
struct chain_group {
    const layout::group_def& group;
    const layout::element_def& key;
    const layout::element_def& next_key;
};

chain_group chain_group_of(char table_type) {
    switch (table_type) {
    case layout::key_letter::xy_table_chain:
        return {layout::groups::tables, el::table_key, el::table_key_next};
    case layout::key_letter::number_column_chain:
        return {layout::groups::numcolumns, el::column_key, el::column_key_next};
    case layout::key_letter::text_column_chain:
        return {layout::groups::charcolumns, el::column_key, el::column_key_next};
    default:
        throw std::invalid_argument(std::string("Not a table type letter: '") + table_type + "'");
    }
}

// The first column of the x/y table whose second column is `second`, among
// the second column's related columns.
std::string first_column_of(const flumo_table& table, const std::string& second,
                            const std::vector<std::string>& related_columns) {
    for (const std::string& related : related_columns) {
        if (related != second && table.has_description(related)) {
            return related;
        }
    }
    throw std::invalid_argument("The x/y table column " + second +
                                " names no first column of its table");
}

// Whether an x/y table column's pair is stored: both columns must hold rows.
// A table with one column cleared is a cleared table.
bool xy_pair_holds_data(const flumo_table& table, const flumo_table::column_view& view) {
    const std::string& column = view.description;
    if (!view.holds_data()) {
        return false;
    }
    for (const std::string& related : view.related_prop) {
        if (related != column && table.has_description(related) && !table.has_data(related)) {
            return false;
        }
    }
    return true;
}

// What the writer takes of a column, copied out of the table's view of it
// before any key of the table is set: setting a key may move the cells
// and the key the view refers to.
struct column_facts {
    std::string description;
    std::string key;
    char table_type;
    int col_num;
    bool holds_data;
    // The columns stored under the same key; taken only for a column that
    // holds data, the one whose chain is written.
    std::vector<std::string> related;
};

column_facts facts_of_column(const flumo_table& table, std::size_t position) {
    const flumo_table::column_view view = table.get_column(position);
    const bool xy = view.table_type == layout::key_letter::xy_table_chain;
    const bool holds_data = xy ? xy_pair_holds_data(table, view) : view.holds_data();
    return {.description = view.description,
            .key = view.key,
            .table_type = view.table_type,
            .col_num = view.col_num,
            .holds_data = holds_data,
            .related = holds_data ? view.related_prop : std::vector<std::string>()};
}

// Puts the rows of the chunk into `cells`, one chain cell's rows, and `fill`
// into the rows beyond the column's end.
template <class Value>
void chunk_into(std::span<const Value> values, std::size_t chunk, Value fill,
                std::span<Value> cells) {
    const std::size_t first = std::min(chunk * cells.size(), values.size());
    const std::size_t taken = std::min(cells.size(), values.size() - first);
    std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(first), taken, cells.begin());
    std::fill(cells.begin() + static_cast<std::ptrdiff_t>(taken), cells.end(), fill);
}

template <class Value>
std::vector<Value> chunk_of(const std::vector<Value>& values, std::size_t chunk, Value fill) {
    std::vector<Value> cells(layout::chain_rows_per_cell);
    chunk_into(std::span<const Value>(values), chunk, fill, std::span<Value>(cells));
    return cells;
}

int checked_row_count(std::size_t rows, const std::string& description) {
    if (rows > static_cast<std::size_t>(layout::max_key_number) * layout::chain_rows_per_cell) {
        throw std::length_error("The table column " + description + " has too many rows");
    }
    return static_cast<int>(rows);
}

// Records in the journal the keys of the table's columns and its modified
// flag as they are before the save writes the table.
void journal_column_keys(save_undo_journal& journal, flumo_table& table) {
    // By column position: a save changes keys, never the columns. The
    // columns of a table not saved before share one key (none), which
    // is kept alone instead of a list.
    const std::size_t columns = table.get_column_count();
    const bool modified_before = table.is_modified();
    bool one_key = true;
    if (columns > 1) {
        const std::string& first_key = table.get_column(0).key;
        for (std::size_t position = 1; position < columns && one_key; ++position) {
            one_key = table.get_column(position).key == first_key;
        }
    }
    if (one_key) {
        journal.record([&table, key = columns == 0 ? std::string() : table.get_column(0).key,
                        modified_before] {
            for (std::size_t position = 0; position < table.get_column_count(); ++position) {
                table.set_key(table.get_column(position).description, key);
            }
            table.set_modified(modified_before);
        });
    } else {
        std::vector<std::string> keys_before;
        keys_before.reserve(columns);
        for (std::size_t position = 0; position < columns; ++position) {
            keys_before.push_back(table.get_column(position).key);
        }
        journal.record([&table, keys_before = std::move(keys_before), modified_before] {
            for (std::size_t position = 0; position < keys_before.size(); ++position) {
                table.set_key(table.get_column(position).description, keys_before[position]);
            }
            table.set_modified(modified_before);
        });
    }
}

} // namespace

void flumo_model::save_table(case_save_state& state, flumo_table& table) {
    case_cell_writer::cell_writes& writes = state.writes;
    // A table index emptied by close is built again before any key is used,
    // from the file as this save has written it so far.
    if (!tables_loaded || !numcolumns_loaded || !charcolumns_loaded) {
        writes.written_out();
    }
    load_table();
    journal_column_keys(state.journal, table);
    auto journal_index_entry = [this, &state](const std::string& key) {
        auto found = table_index.find(key);
        if (found == table_index.end()) {
            state.journal.record([this, key] { table_index.erase(key); });
        } else {
            state.journal.record(
                [this, key, before = found->second] { table_index.insert_or_assign(key, before); });
        }
    };
    auto new_chain_key = [&](const std::string& description) {
        const std::string key = get_new_table_key(description, table);
        state.journal.record([this, key] { table_index.erase(key); });
        return key;
    };
    auto index_entry = [this](const std::string& key) -> tabcol_meta_record& {
        // A key drawn in this save is mostly the highest: it is looked at
        // first, without a search.
        if (!table_index.empty() && table_index.rbegin()->first == key) {
            return table_index.rbegin()->second;
        }
        auto found = table_index.find(key);
        if (found == table_index.end()) {
            throw std::out_of_range("Table chain key \"" + key +
                                    "\" is not a cell of the case file's table groups");
        }
        return found->second;
    };

    // Writes the chunks of a chain from the key of its first cell on; the
    // cells of an earlier, longer chain are reused in their order.
    auto write_chain = [&](const std::string& description, char table_type, int rows,
                           auto write_chunk) {
        const chain_group chain = chain_group_of(table_type);
        std::string key = table.get_key(description);
        const int chunks = rows / layout::chain_rows_per_cell;
        for (int chunk = 0; chunk <= chunks; ++chunk) {
            if (chunk >= 1) {
                tabcol_meta_record& previous = index_entry(key);
                if (!is_unset_key(previous.next_key)) {
                    key = previous.next_key;
                } else {
                    const std::string next = new_chain_key(description);
                    journal_index_entry(key);
                    tabcol_meta_record& linked = index_entry(key);
                    linked.next_key = next;
                    write_text(writes, chain.group, chain.next_key, linked.index + 1, next);
                    key = next;
                }
            }
            const tabcol_meta_record& entry = index_entry(key);
            write_chunk(static_cast<std::size_t>(chunk), entry.index + 1, key, entry.next_key);
        }
    };

    for (std::size_t position = 0; position < table.get_column_count(); ++position) {
        const column_facts column = facts_of_column(table, position);
        const std::string& d = column.description;
        const char table_type = column.table_type;
        const bool xy = table_type == layout::key_letter::xy_table_chain;
        if (column.holds_data) {
            const bool first_xy_column = xy && column.col_num == 0;
            if (!first_xy_column && is_unset_key(column.key)) {
                const std::string key = new_chain_key(d);
                table.set_key(d, key);
                for (const std::string& related : column.related) {
                    table.set_key(related, key);
                }
            }
            if (xy && !first_xy_column) {
                const std::string first = first_column_of(table, d, column.related);
                const std::vector<float> xs = table.get_float_column(first);
                const int rows = checked_row_count(xs.size(), first);
                // Rows of the second column beyond the first's are not stored.
                std::vector<float> ys = table.get_float_column(d);
                ys.resize(std::min<std::size_t>(ys.size(), xs.size()));
                const std::array<std::string, 2> descriptions{first, d};
                const std::array<std::string, 2> units{table.get_unit(first), table.get_unit(d)};
                // One cell's rows of both columns, the first column's first.
                std::array<float, 2 * layout::chain_rows_per_cell> values;
                const std::span<float> first_rows(values.data(), layout::chain_rows_per_cell);
                const std::span<float> second_rows(values.data() + layout::chain_rows_per_cell,
                                                   layout::chain_rows_per_cell);
                write_chain(d, table_type, rows,
                            [&](std::size_t chunk, int cell, const std::string& key,
                                const std::string& next_key) {
                                chunk_into(std::span<const float>(xs), chunk, 0.0f, first_rows);
                                chunk_into(std::span<const float>(ys), chunk, 0.0f, second_rows);
                                const auto& tables = layout::groups::tables;
                                case_cell_writer::write_floats(writes, tables, el::table_values,
                                                               cell,
                                                               std::span<const float>(values));
                                write_int(writes, tables, el::table_size, cell, rows);
                                write_texts(writes, tables, el::table_descr, cell,
                                            std::span<const std::string>(descriptions));
                                write_texts(writes, tables, el::table_unit_dim, cell,
                                            std::span<const std::string>(units));
                                write_text(writes, tables, el::table_key, cell, key);
                                write_text(writes, tables, el::table_name, cell, key);
                                write_text(writes, tables, el::table_type_key, cell,
                                           std::string(layout::unreferenced_key));
                                write_text(writes, tables, el::table_key_next, cell, next_key);
                            });
            } else if (table_type == layout::key_letter::number_column_chain) {
                const std::vector<float> values = table.get_float_column(d);
                const int rows = checked_row_count(values.size(), d);
                std::array<float, layout::chain_rows_per_cell> cell_rows;
                write_chain(d, table_type, rows,
                            [&](std::size_t chunk, int cell, const std::string& key,
                                const std::string& next_key) {
                                const auto& group = layout::groups::numcolumns;
                                chunk_into(std::span<const float>(values), chunk, 0.0f,
                                           std::span<float>(cell_rows));
                                case_cell_writer::write_floats(writes, group, el::column_numval,
                                                               cell,
                                                               std::span<const float>(cell_rows));
                                write_int(writes, group, el::column_size, cell, rows);
                                write_text(writes, group, el::column_key, cell, key);
                                write_text(writes, group, el::column_key_next, cell, next_key);
                                write_text(writes, group, el::column_descr, cell, d);
                            });
            } else if (table_type == layout::key_letter::text_column_chain) {
                const std::vector<std::string> values = table.get_string_column(d);
                const int rows = checked_row_count(values.size(), d);
                write_chain(d, table_type, rows,
                            [&](std::size_t chunk, int cell, const std::string& key,
                                const std::string& next_key) {
                                const auto& group = layout::groups::charcolumns;
                                write_texts(writes, group, el::column_charval, cell,
                                            chunk_of(values, chunk, std::string()));
                                write_int(writes, group, el::column_size, cell, rows);
                                write_text(writes, group, el::column_key, cell, key);
                                write_text(writes, group, el::column_key_next, cell, next_key);
                                write_text(writes, group, el::column_descr, cell, d);
                            });
            }
        } else if (!is_unset_key(column.key)) {
            // The column holds nothing any more: its chain is given up. Its
            // first cell is marked free; the cells behind it keep their keys.
            const std::string key = column.key;
            const chain_group chain = chain_group_of(table_type);
            const tabcol_meta_record& entry = index_entry(key);
            write_text(writes, chain.group, chain.key, entry.index + 1,
                       std::string(layout::free_key));
            journal_index_entry(key);
            table_index.erase(key);
            const std::string unreferenced(layout::unreferenced_key);
            table.set_key(d, unreferenced);
            if (xy) {
                for (const std::string& related : table.get_related_prop(d)) {
                    table.set_key(related, unreferenced);
                }
            }
        }
    }
    // The save sets them once, after its last table.
    state.tables_written = true;
    table.set_modified(false);
}
