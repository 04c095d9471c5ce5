// Where each item's output rows lie: the index groups of the output file
// give, per item key and postfix, the item's first row; the properties keep
// it as their group index. A group index of 0 means the item has no rows
// for that postfix, and its properties stay unbound.
#include <algorithm>
#include <cassert>
#include <cctype>
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <variant>

#include "computation/output_index_pass.h"
#include "items/address_table.h"
#include "model/composition_block_rows.h"
#include "model/flumo_model.h"

namespace {

constexpr int key_width = 8;
constexpr int no_rows = 0;

constexpr std::size_t not_listed = static_cast<std::size_t>(-1);

// The cell position (from 0) of each key of an index group; a key listed
// twice counts at its first cell. An index group mostly lists its items in
// the order of their keys, which is the order a pass walks them in: then
// each key is looked for in the cell after the last one found, and else by
// a binary search. A group in any other order gets a table of positions.
class key_positions {
  public:
    explicit key_positions(std::vector<std::string> listed) : keys(std::move(listed)) {
        ascending = std::adjacent_find(keys.begin(), keys.end(),
                                       std::greater_equal<std::string>()) == keys.end();
        if (!ascending) {
            table.reserve(keys.size());
            for (std::size_t cell = 0; cell < keys.size(); ++cell) {
                table.emplace(keys[cell], cell);
            }
        }
    }

    std::size_t of(const std::string& key) {
        std::size_t found = not_listed;
        if (!ascending) {
            const auto listed = table.find(key);
            found = listed == table.end() ? not_listed : listed->second;
        } else if (next < keys.size() && keys[next] == key) {
            found = next;
        } else if (const auto at = std::lower_bound(keys.begin(), keys.end(), key);
                   at != keys.end() && *at == key) {
            found = static_cast<std::size_t>(at - keys.begin());
        }
        if (found != not_listed) {
            next = found + 1;
        }
        assert(keys.size() > 2048 || found == first_cell_by_walk(key));
        return found;
    }

  private:
    std::size_t first_cell_by_walk(const std::string& key) const {
        const auto at = std::find(keys.begin(), keys.end(), key);
        return at == keys.end() ? not_listed : static_cast<std::size_t>(at - keys.begin());
    }

    std::vector<std::string> keys;
    bool ascending = true; // strictly: no key listed twice
    std::size_t next = 0;
    std::unordered_map<std::string, std::size_t> table;
};

// The first rows of each postfix's items, by the cell position of their
// keys, as one index pass reads them. Properties copied from one template
// share their type data, and with it their postfix, so a property finds its
// postfix's rows by its type data and the postfix is looked up once per
// template.
class first_rows_table {
  public:
    // `read(postfix)` gives the rows of a postfix met for the first time,
    // or nothing when the output lists none for it.
    template <class Read>
    const std::vector<int>* rows_of(const flumo_property_type_data& type, Read&& read) {
        const auto key = reinterpret_cast<std::uintptr_t>(&type);
        const std::vector<int>* rows = nullptr;
        if (const std::size_t at = by_type.find(key); at != rows_by_type::none) {
            rows = by_type.object_at(at);
        } else {
            auto held = by_postfix.find(type.hyo_postfix);
            if (held == by_postfix.end()) {
                held = by_postfix.emplace(type.hyo_postfix, read(type.hyo_postfix)).first;
            }
            rows = held->second ? &*held->second : nullptr;
            by_type.insert(key, rows, {});
        }
#ifndef NDEBUG
        const auto by_name = by_postfix.find(type.hyo_postfix);
        if (by_name == by_postfix.end() ||
            rows != (by_name->second ? &*by_name->second : nullptr)) {
            throw std::logic_error("first_rows_table: the rows found for " + type.description +
                                   " are not those of " + type.hyo_postfix);
        }
#endif
        return rows;
    }

  private:
    std::unordered_map<std::string, std::optional<std::vector<int>>> by_postfix;
    // Asked once for each property a pass indexes.
    using rows_by_type = address_table<const std::vector<int>*, std::monostate>;
    rows_by_type by_type;
};

std::string lower_case(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The keys of an index group's cells 1..cells.
std::vector<std::string> read_keys(vexis_file& file, const std::string& group,
                                   const std::string& element, int cells) {
    std::vector<std::string> keys(static_cast<std::size_t>(cells));
    if (cells > 0) {
        file.get_string_element(group, element, 1, cells, 1, key_width, keys);
    }
    return keys;
}

int cell_count(vexis_file& file, const std::string& group) {
    const int cells = file.get_maxdim_index(group);
    if (cells < 0) {
        throw std::runtime_error(group + " has a negative cell count: " + std::to_string(cells));
    }
    return cells;
}

// The first row listed for the item at `position`, or no_rows when the item
// is not listed or the index gives no row.
int first_row_at(const std::vector<int>& first_rows, std::size_t position) {
    if (position >= first_rows.size()) {
        return no_rows;
    }
    const int row = first_rows[position];
    return row > 0 ? row : no_rows;
}

// The first row of a species quantity at a connection point: after the rows
// of the points before it and the blocks of the species before it.
int with_quantity_offsets(int first_row, const flumo_property& property, int num_elements,
                          long long species_block_size) {
    long long row = first_row;
    row += static_cast<long long>(property.get_connection_point()) *
           (num_elements != 0 ? num_elements : 1);
    if (property.get_species_number() != 0) {
        row += static_cast<long long>(property.get_species_number() - 1) * species_block_size;
    }
    return row > 0 && row <= INT_MAX ? static_cast<int>(row) : no_rows;
}

} // namespace

// One index group as a pass reads it.
struct output_index_pass::phase {
    std::string group;
    int cells = 0;
    key_positions positions;
    first_rows_table first_rows;
    // The arrays read at once (the control components'), and whether a
    // postfix without one has no rows.
    std::vector<std::pair<std::string, std::vector<int>>> listed;
    bool only_listed = false;

    phase(vexis_file& file, const char* name, const char* key_element)
        : group(name), cells(cell_count(file, group)),
          positions(read_keys(file, group, key_element, cells)) {}

    const std::vector<int>* rows_of(vexis_file& file, const flumo_property_type_data& type) {
        return first_rows.rows_of(
            type, [&](const std::string& postfix) -> std::optional<std::vector<int>> {
                for (const auto& [name, rows] : listed) {
                    if (name == postfix) {
                        return rows;
                    }
                }
                if (only_listed) {
                    return std::nullopt;
                }
                std::vector<int> rows(static_cast<std::size_t>(cells));
                if (cells > 0) {
                    file.get_int_element(group, "Ndx_" + lower_case(postfix), 1, cells, 1, rows);
                }
                return rows;
            });
    }
};

output_index_pass::output_index_pass(vexis_file& file, int number_of_species,
                                     long long species_block_rows)
    : file(file), number_of_species(number_of_species), species_block_rows(species_block_rows),
      physical(std::make_unique<phase>(file, "H_COMP_INDEX", "H_comp_key")),
      nodes(std::make_unique<phase>(file, "H_NODE_INDEX", "H_node_key")),
      control(std::make_unique<phase>(file, "C_COMP_INDEX", "C_comp_key")) {
    // Control components: first rows of the channels and of the COS and COV
    // outputs, read once; the output's other postfixes leave their
    // properties as they were.
    control->only_listed = true;
    if (control->cells == 0) {
        return;
    }
    const std::pair<const char*, const char*> arrays[] = {
        {"CHANNEL", "Frst_chn_ndx"}, {"COS", "Frst_cos_ndx"}, {"COV", "Frst_cov_ndx"}};
    for (const auto& [postfix, element] : arrays) {
        std::vector<int> rows(static_cast<std::size_t>(control->cells));
        file.get_int_element(control->group, element, 1, control->cells, 1, rows);
        control->listed.emplace_back(postfix, std::move(rows));
    }
}

output_index_pass::~output_index_pass() = default;

void output_index_pass::index_hydraulic(phase& of, flumo_item& item, int num_elements,
                                        bool with_offsets) {
    if (item.is_disused()) {
        return;
    }
    const flumo_property_types series_kind = with_offsets ? HOS : NOS;
    const flumo_property_types value_kind = with_offsets ? HOV : NOV;
    const std::size_t position = of.positions.of(item.get_key_as_string());
    // Each property's row is its own: any order of the walk gives them.
    item.for_each_property_unordered([&](flumo_property& property) {
        const flumo_property_type_data& type = property.type_data();
        const flumo_property_types kind = type.property_type;
        if (kind != GLO_QUANT && kind != series_kind && kind != value_kind) {
            return;
        }
        int row = first_row_at(*of.rows_of(file, type), position);
        if (row != no_rows && with_offsets && kind == GLO_QUANT &&
            property.get_species_number() <= number_of_species) {
            row = with_quantity_offsets(row, property, num_elements, species_block_rows);
        }
        property.set_group_index(row);
    });
}

void output_index_pass::index_physical(flumo_component& component) {
    index_hydraulic(*physical, component, component.get_num_elements(), true);
}

void output_index_pass::index_node(flumo_node& node) {
    index_hydraulic(*nodes, node, 0, false);
}

void output_index_pass::index_control(flumo_component& component) {
    if (control->cells == 0 || component.is_disused()) {
        return;
    }
    const std::size_t position = control->positions.of(component.get_key_as_string());
    component.for_each_property_unordered([&](flumo_property& property) {
        const flumo_property_type_data& type = property.type_data();
        if (type.property_type != GLO_QUANT && type.property_type != COS &&
            type.property_type != COV) {
            return;
        }
        if (const std::vector<int>* rows = control->rows_of(file, type)) {
            property.set_group_index(first_row_at(*rows, position));
        }
    });
}

long long flumo_model::count_species_block_rows() {
    // Summed from the components as they are now, so that components added,
    // deleted or retyped since the case was read count as a reopened case
    // counts them.
    long long block_rows = 0;
    for (const auto& [key, component] : physical_components) {
        // Disused components count: their cells hold species rows too.
        block_rows += species_rows_of(component);
    }
    species_block_size = block_rows <= INT_MAX ? static_cast<int>(block_rows) : INT_MAX;
    return block_rows;
}

void flumo_model::reload_component_indices() {
    output_index_pass pass(output_file, number_of_species, count_species_block_rows());
    for (auto& [key, component] : physical_components) {
        pass.index_physical(component);
    }
    for (auto& [key, node] : nodes) {
        pass.index_node(node);
    }
    for (auto& [key, component] : control_components) {
        pass.index_control(component);
    }
}
