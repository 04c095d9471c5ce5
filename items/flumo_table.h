// The table of a table property: named columns in a fixed order, each holding
// either texts or floats. A row is the same position in every column.
//
// Every item of a type holds a copy of the same tables, so what a column is
// (its description and position, unit, type, indices, related columns) is
// shared copy-on-write between the copies of a table; each table keeps only
// the cells and keys in the case file of its columns, each column's made when
// it first differs from the column as added (no cells, the key it was added
// with), and its modified flag.
// A caller that asks for a column's whole record (get_table_data) may write
// through it: from then on the table keeps every column's record itself.
#pragma once

#include "container/flumo_export.h"
#include "items/flumo_class_tag.h"
#include "items/flumo_copy_on_write.h"
#include "items/flumo_table_data.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class FLUMO_API flumo_table {
  public:
    inline static const std::string _object_name{flumo_class_names::table};
    static constexpr std::uint64_t class_tag = flumo_fnv1a_64(flumo_class_names::table);

    flumo_table() = default;
    flumo_table(const flumo_table& other);
    flumo_table(flumo_table&& other) noexcept = default;
    flumo_table& operator=(const flumo_table& other);
    flumo_table& operator=(flumo_table&& other) = default;
    ~flumo_table();

    // A new description appends a column; an existing one only takes the new
    // key and the related property (an empty related property is never stored).
    void add_column(const std::string& description, const std::string& unit, const std::string& key,
                    char table_type, int index, int col_num, const std::string& related_prop,
                    char spec_code);
    bool has_description(const std::string& description) const;
    std::vector<std::string> get_descriptions() const;
    // The descriptions in column order, in place: valid until a column is
    // added or the table is assigned to. A description from here is found
    // by the other members without a comparison of texts.
    const std::vector<std::string>& column_descriptions() const;
    // 'S' for each string column, 'F' for each float column, in column order.
    std::vector<char> get_table_types() const;
    bool is_string_column(const std::string& description) const;
    char get_table_type(const std::string& description) const;

    std::vector<float> get_float_column(const std::string& description) const;
    void set_float_column(const std::string& description, const std::vector<float>& cells);
    // As set_float_column with the `count` cells from `cells`, which must not
    // lie in this table.
    void assign_float_column(const std::string& description, const float* cells, std::size_t count);
    float* get_float_column_pnt(const std::string& description);
    // The float cells of a column in place, without a copy (empty for a
    // string column).
    const std::vector<float>& get_float_cells(const std::string& description) const;
    std::vector<std::string> get_string_column(const std::string& description) const;
    void set_string_column(const std::string& description, const std::vector<std::string>& cells);

    // The cells of every float (string) column, in column order.
    std::vector<std::vector<float>> get_float_data() const;
    // Entry i replaces the i-th float column; needs one entry per float column.
    void set_float_data(const std::vector<std::vector<float>>& data);
    std::vector<std::vector<std::string>> get_string_data() const;
    void set_string_data(const std::vector<std::vector<std::string>>& data);

    void clear_table();
    bool has_data(const std::string& description) const;
    bool has_data() const;

    std::string get_key(const std::string& description) const;
    void set_key(const std::string& description, const std::string& key);
    void set_keys(const std::string& key);
    std::string get_unit(const std::string& description) const;
    int get_index(const std::string& description) const;
    int get_col_num(const std::string& description) const;
    char get_spec_code(const std::string& description) const;
    std::vector<std::string> get_related_prop(const std::string& description) const;
    flumo_table_data* get_table_data(const std::string& description);

    // What one column is and holds, read by its position in the column
    // order without a lookup or a copy. The references stay valid while the
    // table is not changed: a caller that changes the table, a key
    // included, copies what it needs of the view first.
    struct column_view {
        const std::string& description;
        const std::string& unit;
        const std::string& key;
        char table_type;
        int index;
        int col_num;
        char spec_code;
        const std::vector<std::string>& related_prop;
        const std::vector<float>& float_data;
        const std::vector<std::string>& string_data;

        bool holds_data() const {
            return table_type == 'S' ? !string_data.empty() : !float_data.empty();
        }
    };
    std::size_t get_column_count() const { return column_count(); }
    // The column at `position` (0 to get_column_count() - 1).
    column_view get_column(std::size_t position) const;

    // Rows present, every column equally long, and a 'T' first column non-decreasing.
    bool check_table() const;
    // Takes the cells of every column that both tables have.
    void copy_table(flumo_table other);

    bool is_modified() const { return modified; }
    void set_modified(bool m) { modified = m; }
    std::uint64_t flm_get_hash() const { return hash; }

  private:
    // What a table holds of a column.
    struct column_cells {
        std::string key;
        std::vector<float> float_data;
        std::vector<std::string> string_data;
    };
    // What a column is, alike in every copy of the table.
    struct column_type {
        std::string unit;
        char table_type = 'N';
        std::int32_t index = 0;
        std::int32_t col_num = 0;
        char spec_code = ' ';
        std::vector<std::string> related_prop;
        column_cells blank; // the column as added: its key, no cells
    };
    struct column_layout {
        std::vector<std::string> descriptions;    // alone defines the column order
        std::map<std::string, std::size_t> slots; // position of each description
        std::vector<column_type> types;           // by position
    };

    std::size_t slot_of(const std::string& description) const;
    std::size_t column_count() const { return layout.read().descriptions.size(); }
    // Calls visit(cells, type) with the column's cells and its type: the
    // table's own records once they were handed out, else the cells the
    // table keeps and the shared type.
    template <class Visit> decltype(auto) visit_column(std::size_t slot, Visit visit) const {
        if (records) {
            const flumo_table_data& record = (*records)[slot];
            return visit(record, record);
        }
        const column_type& type = layout.read().types[slot];
        const column_cells* own = own_cells(slot);
        return visit(own ? *own : type.blank, type);
    }
    template <class Visit> decltype(auto) visit_cells(std::size_t slot, Visit visit) {
        if (records) {
            return visit((*records)[slot]);
        }
        return visit(writable_cells(slot));
    }
    const column_cells* own_cells(std::size_t slot) const;
    // The table's own cells of the column, made from the blank column first.
    column_cells& writable_cells(std::size_t slot);
    void set_column_key(std::size_t slot, const std::string& key);
    bool holds_strings(std::size_t slot) const;
    std::size_t row_count(std::size_t slot) const;
    std::vector<float>& float_cells(std::size_t slot);
    // The float cells of the column of a description, for a caller that
    // replaces them; refuses a string column.
    std::vector<float>& float_cells_to_set(const std::string& description);
    std::vector<std::string>& string_cells(std::size_t slot);
    // The float (strings false) or string columns, in column order.
    std::vector<std::size_t> columns_of_kind(bool strings) const;
    static flumo_table_data record_of(column_cells&& column, const column_type& type);
    static std::vector<std::unique_ptr<column_cells>>
    copy_of_cells(const std::vector<std::unique_ptr<column_cells>>& cells);
    // Moves every column into a whole record of its own, which then stays at
    // its address.
    void keep_records();

    std::uint64_t hash = class_tag;
    bool modified = false;
    flumo_copy_on_write<column_layout> layout;
    // By position; empty while every column is as added, and once records are
    // kept. A column still as added has no cells of its own (a null entry), so
    // a table that differs in a few columns keeps only those.
    std::vector<std::unique_ptr<column_cells>> cells;
    std::unique_ptr<std::deque<flumo_table_data>> records;
};
