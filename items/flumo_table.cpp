#include "items/flumo_table.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

std::size_t row_count(const flumo_table_data& data) {
    return std::max(data.float_data.size(), data.string_data.size());
}

bool holds_strings(const flumo_table_data& data) {
    return data.table_type == 'S';
}

// Entry i of the data replaces the cells of target i. Fewer entries than
// targets are refused before any column changes; extra entries are ignored.
template <class Cell>
void replace_cells(const std::vector<flumo_table_data*>& targets,
                   const std::vector<std::vector<Cell>>& data,
                   std::vector<Cell> flumo_table_data::*cells, const char* kind) {
    if (data.size() < targets.size()) {
        throw std::invalid_argument("Table has " + std::to_string(targets.size()) + " " + kind +
                                    " columns but only " + std::to_string(data.size()) +
                                    " lists were given");
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
        targets[i]->*cells = data[i];
    }
}

} // namespace

const flumo_table_data& flumo_table::column(const std::string& description) const {
    auto found = columns.find(description);
    if (found == columns.end()) {
        throw std::invalid_argument(description + " not in table");
    }
    return found->second;
}

flumo_table_data& flumo_table::column(const std::string& description) {
    return const_cast<flumo_table_data&>(std::as_const(*this).column(description));
}

void flumo_table::add_column(const std::string& description, const std::string& unit,
                             const std::string& key, char table_type, int index, int col_num,
                             const std::string& related_prop, char spec_code) {
    auto found = columns.find(description);
    if (found != columns.end()) {
        if (!related_prop.empty()) {
            found->second.related_prop.push_back(related_prop);
        }
        found->second.key = key;
        return;
    }
    flumo_table_data data;
    data.unit = unit;
    data.key = key;
    data.table_type = table_type;
    data.index = index;
    data.col_num = col_num;
    data.spec_code = spec_code;
    if (!related_prop.empty()) {
        data.related_prop.push_back(related_prop);
    }
    columns.emplace(description, std::move(data));
    descriptions.push_back(description);
}

bool flumo_table::has_description(const std::string& description) const {
    return columns.count(description) != 0;
}

std::vector<std::string> flumo_table::get_descriptions() const {
    return descriptions;
}

std::vector<char> flumo_table::get_table_types() const {
    std::vector<char> types;
    types.reserve(descriptions.size());
    for (const auto& description : descriptions) {
        types.push_back(holds_strings(column(description)) ? 'S' : 'F');
    }
    return types;
}

bool flumo_table::is_string_column(const std::string& description) const {
    return holds_strings(column(description));
}

char flumo_table::get_table_type(const std::string& description) const {
    return column(description).table_type;
}

std::vector<float> flumo_table::get_float_column(const std::string& description) const {
    const flumo_table_data& data = column(description);
    if (holds_strings(data)) {
        throw std::runtime_error(description + " is not a float collumn");
    }
    return data.float_data;
}

void flumo_table::set_float_column(const std::string& description,
                                   const std::vector<float>& cells) {
    flumo_table_data& data = column(description);
    if (holds_strings(data)) {
        throw std::runtime_error(description + " is not a float collumn");
    }
    data.float_data = cells;
    modified = true;
}

float* flumo_table::get_float_column_pnt(const std::string& description) {
    flumo_table_data& data = column(description);
    if (holds_strings(data)) {
        throw std::runtime_error(description + " is not a float column");
    }
    if (data.float_data.empty()) {
        throw std::runtime_error(description + " has no data");
    }
    return data.float_data.data();
}

std::vector<std::string> flumo_table::get_string_column(const std::string& description) const {
    const flumo_table_data& data = column(description);
    if (!holds_strings(data)) {
        throw std::runtime_error(description + " is not a string collumn");
    }
    return data.string_data;
}

void flumo_table::set_string_column(const std::string& description,
                                    const std::vector<std::string>& cells) {
    flumo_table_data& data = column(description);
    if (!holds_strings(data)) {
        throw std::runtime_error(description + " is not a string collumn");
    }
    data.string_data = cells;
    modified = true;
}

std::vector<std::vector<float>> flumo_table::get_float_data() const {
    std::vector<std::vector<float>> data;
    for (const flumo_table_data* col : columns_of_kind(false)) {
        data.push_back(col->float_data);
    }
    return data;
}

void flumo_table::set_float_data(const std::vector<std::vector<float>>& data) {
    replace_cells(columns_of_kind(false), data, &flumo_table_data::float_data, "float");
    modified = true;
}

std::vector<std::vector<std::string>> flumo_table::get_string_data() const {
    std::vector<std::vector<std::string>> data;
    for (const flumo_table_data* col : columns_of_kind(true)) {
        data.push_back(col->string_data);
    }
    return data;
}

void flumo_table::set_string_data(const std::vector<std::vector<std::string>>& data) {
    replace_cells(columns_of_kind(true), data, &flumo_table_data::string_data, "string");
    modified = true;
}

std::vector<flumo_table_data*> flumo_table::columns_of_kind(bool strings) {
    std::vector<flumo_table_data*> found;
    for (const flumo_table_data* col : std::as_const(*this).columns_of_kind(strings)) {
        found.push_back(const_cast<flumo_table_data*>(col));
    }
    return found;
}

std::vector<const flumo_table_data*> flumo_table::columns_of_kind(bool strings) const {
    std::vector<const flumo_table_data*> found;
    for (const auto& description : descriptions) {
        const flumo_table_data& col = column(description);
        if (holds_strings(col) == strings) {
            found.push_back(&col);
        }
    }
    return found;
}

void flumo_table::clear_table() {
    for (auto& [description, data] : columns) {
        data.string_data.clear();
        data.float_data.clear();
    }
    modified = true;
}

bool flumo_table::has_data(const std::string& description) const {
    const flumo_table_data& data = column(description);
    return holds_strings(data) ? !data.string_data.empty() : !data.float_data.empty();
}

bool flumo_table::has_data() const {
    for (const auto& description : descriptions) {
        if (has_data(description)) {
            return true;
        }
    }
    return false;
}

std::string flumo_table::get_key(const std::string& description) const {
    return column(description).key;
}

void flumo_table::set_key(const std::string& description, const std::string& key) {
    column(description).key = key;
}

void flumo_table::set_keys(const std::string& key) {
    for (auto& [description, data] : columns) {
        data.key = key;
    }
}

std::string flumo_table::get_unit(const std::string& description) const {
    return column(description).unit;
}

int flumo_table::get_index(const std::string& description) const {
    return column(description).index;
}

int flumo_table::get_col_num(const std::string& description) const {
    return column(description).col_num;
}

char flumo_table::get_spec_code(const std::string& description) const {
    return column(description).spec_code;
}

std::vector<std::string> flumo_table::get_related_prop(const std::string& description) const {
    return column(description).related_prop;
}

flumo_table_data* flumo_table::get_table_data(const std::string& description) {
    return &column(description);
}

bool flumo_table::check_table() const {
    if (descriptions.empty()) {
        return false;
    }
    const flumo_table_data& first = column(descriptions.front());
    const std::size_t rows = row_count(first);
    if (rows == 0) {
        return false;
    }
    for (const auto& description : descriptions) {
        if (row_count(column(description)) != rows) {
            return false;
        }
    }
    if (first.table_type == 'T') {
        return std::is_sorted(first.float_data.begin(), first.float_data.end());
    }
    return true;
}

void flumo_table::copy_table(flumo_table other) {
    // Everything is read from the other table before anything changes, so a
    // refused column leaves this table as it was.
    std::vector<std::pair<flumo_table_data*, flumo_table_data>> replacements;
    for (const auto& description : descriptions) {
        if (!other.has_description(description)) {
            continue;
        }
        flumo_table_data& mine = column(description);
        flumo_table_data cells;
        if (holds_strings(mine)) {
            cells.string_data = other.get_string_column(description);
        } else {
            cells.float_data = other.get_float_column(description);
        }
        replacements.emplace_back(&mine, std::move(cells));
    }
    for (auto& [mine, cells] : replacements) {
        if (holds_strings(*mine)) {
            mine->string_data = std::move(cells.string_data);
        } else {
            mine->float_data = std::move(cells.float_data);
        }
        modified = true;
    }
}
