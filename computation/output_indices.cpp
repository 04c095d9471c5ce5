// Where each item's output rows lie: the index groups of the output file
// give, per item key and postfix, the item's first row; the properties keep
// it as their group index. A group index of 0 means the item has no rows
// for that postfix, and its properties stay unbound.
#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "model/composition_block_rows.h"
#include "model/flumo_model.h"

namespace {

constexpr int key_width = 8;
constexpr int no_rows = 0;

// The cell position (from 0) of each key; a key listed twice counts at its
// first cell.
using key_positions = std::unordered_map<std::string, std::size_t>;
key_positions positions_of(const std::vector<std::string>& keys) {
    key_positions positions(keys.size());
    for (std::size_t cell = 0; cell < keys.size(); ++cell) {
        positions.emplace(keys[cell], cell);
    }
    return positions;
}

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
        const auto [known, added] = by_type.try_emplace(&type, nullptr);
        if (added) {
            auto held = by_postfix.find(type.hyo_postfix);
            if (held == by_postfix.end()) {
                held = by_postfix.emplace(type.hyo_postfix, read(type.hyo_postfix)).first;
            }
            known->second = held->second ? &*held->second : nullptr;
        }
#ifndef NDEBUG
        const auto by_name = by_postfix.find(type.hyo_postfix);
        if (by_name == by_postfix.end() ||
            known->second != (by_name->second ? &*by_name->second : nullptr)) {
            throw std::logic_error("first_rows_table: the rows found for " + type.description +
                                   " are not those of " + type.hyo_postfix);
        }
#endif
        return known->second;
    }

  private:
    std::unordered_map<std::string, std::optional<std::vector<int>>> by_postfix;
    std::unordered_map<const flumo_property_type_data*, const std::vector<int>*> by_type;
};

constexpr std::size_t not_listed = static_cast<std::size_t>(-1);

std::size_t position_of(const key_positions& positions, const std::string& key) {
    const auto found = positions.find(key);
    return found == positions.end() ? not_listed : found->second;
}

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

void flumo_model::reload_component_indices() {
    // Summed from the components as they are now, so that components added,
    // deleted or retyped since the case was read count as a reopened case
    // counts them.
    long long block_rows = 0;
    for (const auto& [key, component] : physical_components) {
        // Disused components count: their cells hold species rows too.
        block_rows += species_rows_of(component);
    }
    species_block_size = block_rows <= INT_MAX ? static_cast<int>(block_rows) : INT_MAX;
    // Physical components and nodes: one Ndx_ array per postfix.
    struct hydraulic_phase {
        const char* group;
        const char* key_element;
        flumo_property_types series_kind;
        flumo_property_types value_kind;
    };
    const hydraulic_phase phases[] = {{"H_COMP_INDEX", "H_comp_key", HOS, HOV},
                                      {"H_NODE_INDEX", "H_node_key", NOS, NOV}};
    for (const hydraulic_phase& phase : phases) {
        const int cells = cell_count(output_file, phase.group);
        const key_positions positions =
            positions_of(read_keys(output_file, phase.group, phase.key_element, cells));
        // Each postfix's Ndx_ array, read when a property first needs it.
        first_rows_table first_rows;
        auto read_first_rows = [&](const std::string& postfix) {
            std::vector<int> rows(static_cast<std::size_t>(cells));
            if (cells > 0) {
                output_file.get_int_element(phase.group, "Ndx_" + lower_case(postfix), 1, cells, 1,
                                            rows);
            }
            return std::optional<std::vector<int>>(std::move(rows));
        };
        auto index_item = [&](flumo_item& item, int num_elements, bool with_offsets) {
            if (item.is_disused()) {
                return;
            }
            const std::size_t position = position_of(positions, item.get_key_as_string());
            // Each property's row is its own: any order of the walk gives them.
            item.for_each_property_unordered([&](flumo_property& property) {
                const flumo_property_type_data& type = property.type_data();
                const flumo_property_types kind = type.property_type;
                if (kind != GLO_QUANT && kind != phase.series_kind && kind != phase.value_kind) {
                    return;
                }
                int row = first_row_at(*first_rows.rows_of(type, read_first_rows), position);
                if (row != no_rows && with_offsets && kind == GLO_QUANT &&
                    property.get_species_number() <= number_of_species) {
                    row = with_quantity_offsets(row, property, num_elements, block_rows);
                }
                property.set_group_index(row);
            });
        };
        if (phase.series_kind == HOS) {
            for (auto& [key, component] : physical_components) {
                index_item(component, component.get_num_elements(), true);
            }
        } else {
            for (auto& [key, node] : nodes) {
                index_item(node, 0, false);
            }
        }
    }

    // Control components: first rows of the channels and of the COS and COV
    // outputs, read once. An output without control components leaves their
    // indices as they were.
    const std::string group = "C_COMP_INDEX";
    const int cells = cell_count(output_file, group);
    if (cells == 0) {
        return;
    }
    const key_positions positions =
        positions_of(read_keys(output_file, group, "C_comp_key", cells));
    std::vector<std::pair<std::string, std::vector<int>>> listed;
    const std::pair<const char*, const char*> arrays[] = {
        {"CHANNEL", "Frst_chn_ndx"}, {"COS", "Frst_cos_ndx"}, {"COV", "Frst_cov_ndx"}};
    for (const auto& [postfix, element] : arrays) {
        std::vector<int> rows(static_cast<std::size_t>(cells));
        output_file.get_int_element(group, element, 1, cells, 1, rows);
        listed.emplace_back(postfix, std::move(rows));
    }
    // The output's other postfixes leave their properties as they were.
    auto read_first_rows = [&](const std::string& postfix) -> std::optional<std::vector<int>> {
        for (const auto& [name, rows] : listed) {
            if (name == postfix) {
                return rows;
            }
        }
        return std::nullopt;
    };
    first_rows_table first_rows;
    for (auto& [key, component] : control_components) {
        if (component.is_disused()) {
            continue;
        }
        const std::size_t position = position_of(positions, component.get_key_as_string());
        component.for_each_property_unordered([&](flumo_property& property) {
            const flumo_property_type_data& type = property.type_data();
            if (type.property_type != GLO_QUANT && type.property_type != COS &&
                type.property_type != COV) {
                return;
            }
            if (const std::vector<int>* rows = first_rows.rows_of(type, read_first_rows)) {
                property.set_group_index(first_row_at(*rows, position));
            }
        });
    }
}
