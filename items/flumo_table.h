// The table of a table property: named columns in a fixed order, each holding
// either texts or floats. A row is the same position in every column.
#pragma once

#include "container/flumo_export.h"
#include "items/flumo_class_tag.h"
#include "items/flumo_table_data.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class FLUMO_API flumo_table {
  public:
    inline static const std::string _object_name{flumo_class_names::table};
    static constexpr std::uint64_t class_tag = flumo_fnv1a_64(flumo_class_names::table);

    flumo_table() = default;

    // A new description appends a column; an existing one only takes the new
    // key and the related property (an empty related property is never stored).
    void add_column(const std::string& description, const std::string& unit, const std::string& key,
                    char table_type, int index, int col_num, const std::string& related_prop,
                    char spec_code);
    bool has_description(const std::string& description) const;
    std::vector<std::string> get_descriptions() const;
    // 'S' for each string column, 'F' for each float column, in column order.
    std::vector<char> get_table_types() const;
    bool is_string_column(const std::string& description) const;
    char get_table_type(const std::string& description) const;

    std::vector<float> get_float_column(const std::string& description) const;
    void set_float_column(const std::string& description, const std::vector<float>& cells);
    float* get_float_column_pnt(const std::string& description);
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

    // Rows present, every column equally long, and a 'T' first column non-decreasing.
    bool check_table() const;
    // Takes the cells of every column that both tables have.
    void copy_table(flumo_table other);

    bool is_modified() const { return modified; }
    void set_modified(bool m) { modified = m; }
    std::uint64_t flm_get_hash() const { return hash; }

  private:
    const flumo_table_data& column(const std::string& description) const;
    flumo_table_data& column(const std::string& description);
    // The float (strings false) or string columns, in column order.
    std::vector<flumo_table_data*> columns_of_kind(bool strings);
    std::vector<const flumo_table_data*> columns_of_kind(bool strings) const;

    std::uint64_t hash = class_tag;
    std::vector<std::string> descriptions; // alone defines the column order
    bool modified = false;
    std::map<std::string, flumo_table_data> columns;
};
