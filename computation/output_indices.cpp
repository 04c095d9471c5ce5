// Where each item's output rows lie: the index groups of the output file
// give, per item key and postfix, the item's first row; the properties keep
// it as their group index. A group index of 0 means the item has no rows
// for that postfix, and its properties stay unbound.
#include <algorithm>
#include <cctype>
#include <climits>
#include <stdexcept>

#include "model/flumo_model.h"
#include "model/composition_block_rows.h"

namespace {

constexpr int key_width = 8;
constexpr int no_rows = 0;

// The cell position (from 0) of each key; a key listed twice counts at its
// first cell.
std::map<std::string, std::size_t> positions_of(const std::vector<std::string>& keys) {
    std::map<std::string, std::size_t> positions;
    for (std::size_t cell = 0; cell < keys.size(); ++cell) {
        positions.emplace(keys[cell], cell);
    }
    return positions;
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
int first_row_at(const std::vector<int>& first_rows,
                 const std::map<std::string, std::size_t>& positions, const std::string& key) {
    const auto found = positions.find(key);
    if (found == positions.end() || found->second >= first_rows.size()) {
        return no_rows;
    }
    const int row = first_rows[found->second];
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
        output_index_cache.clear();
        const int cells = cell_count(output_file, phase.group);
        const auto positions =
            positions_of(read_keys(output_file, phase.group, phase.key_element, cells));
        auto first_rows_of = [&](const std::string& postfix) -> const std::vector<int>& {
            auto cached = output_index_cache.find(postfix);
            if (cached == output_index_cache.end()) {
                std::vector<int> rows(static_cast<std::size_t>(cells));
                if (cells > 0) {
                    output_file.get_int_element(phase.group, "Ndx_" + lower_case(postfix), 1, cells,
                                                1, rows);
                }
                cached = output_index_cache.emplace(postfix, std::move(rows)).first;
            }
            return cached->second;
        };
        auto index_item = [&](flumo_item& item, int num_elements, bool with_offsets) {
            if (item.is_disused()) {
                return;
            }
            const std::string key = item.get_key_as_string();
            for (auto& [description, property] : item) {
                const flumo_property_types type = property.get_property_type();
                if (type != GLO_QUANT && type != phase.series_kind && type != phase.value_kind) {
                    continue;
                }
                int row = first_row_at(first_rows_of(property.get_hyo_postfix()), positions, key);
                if (row != no_rows && with_offsets && type == GLO_QUANT &&
                    property.get_species_number() <= number_of_species) {
                    row = with_quantity_offsets(row, property, num_elements, block_rows);
                }
                property.set_group_index(row);
            }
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
    output_index_cache.clear();
    const std::string group = "C_COMP_INDEX";
    const int cells = cell_count(output_file, group);
    if (cells == 0) {
        return;
    }
    const auto positions = positions_of(read_keys(output_file, group, "C_comp_key", cells));
    const std::pair<const char*, const char*> arrays[] = {
        {"CHANNEL", "Frst_chn_ndx"}, {"COS", "Frst_cos_ndx"}, {"COV", "Frst_cov_ndx"}};
    for (const auto& [postfix, element] : arrays) {
        std::vector<int> rows(static_cast<std::size_t>(cells));
        output_file.get_int_element(group, element, 1, cells, 1, rows);
        output_index_cache.emplace(postfix, std::move(rows));
    }
    for (auto& [key, component] : control_components) {
        if (component.is_disused()) {
            continue;
        }
        for (auto& [description, property] : component) {
            const flumo_property_types type = property.get_property_type();
            if (type != GLO_QUANT && type != COS && type != COV) {
                continue;
            }
            const auto first_rows = output_index_cache.find(property.get_hyo_postfix());
            if (first_rows != output_index_cache.end()) {
                property.set_group_index(first_row_at(first_rows->second, positions, key));
            }
        }
    }
}
