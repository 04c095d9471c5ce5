// Reading the case output file: the time axis, and the binding of every
// item's output properties to rows of the records loaded once per postfix.
#include <climits>
#include <filesystem>
#include <stdexcept>
#include <unordered_map>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "computation/output_index_pass.h"
#include "computation/output_record_loader.h"
#include "model/flumo_model.h"

namespace {

bool is_input_kind(flumo_property_types type) {
    return type == HIS || type == HCS || type == CIS || type == NIS;
}

bool is_single_value_kind(flumo_property_types type) {
    return type == HOV || type == COV || type == NOV;
}

// A count attribute of the output file, refused when it is negative or
// claims more than `held`, what the file holds for it: the count sizes what
// the readers allocate.
int checked_count(vexis_file& file, const std::string& group, const std::string& attribute,
                  int held) {
    const int count = file.get_int_attribute(group, attribute);
    if (count < 0) {
        throw std::runtime_error(group + " attribute " + attribute +
                                 " is negative: " + std::to_string(count));
    }
    if (count > held) {
        throw std::runtime_error(file.get_filename() + ": " + group + " attribute " + attribute +
                                 " is " + std::to_string(count) + ", but the group holds " +
                                 std::to_string(held));
    }
    return count;
}

// The time axis of the output: at most the cells of its group, and its
// times rising from step to step. Cells beyond what the file holds read as
// zeros, so a count that claims them is refused here, before the records
// are sized by it.
std::vector<float> time_axis(vexis_file& file) {
    const int steps =
        checked_count(file, "OUTPUT_TIME", "N_timesteps", file.get_maxdim_index("OUTPUT_TIME"));
    std::vector<float> axis(static_cast<std::size_t>(steps));
    if (steps > 0) {
        file.get_float_element("OUTPUT_TIME", "Value", 1, steps, 1, axis);
    }
    for (std::size_t step = 1; step < axis.size(); ++step) {
        if (!(axis[step] > axis[step - 1])) {
            throw std::runtime_error(
                file.get_filename() + ": OUTPUT_TIME claims " + std::to_string(steps) +
                " time steps, but its times do not rise after step " + std::to_string(step));
        }
    }
    return axis;
}

// The rows of a values group: at most the declared size of its first
// dimension.
int row_count(vexis_file& file, const std::string& group) {
    const std::vector<int> sizes = file.get_group_sizes(group);
    return checked_count(file, group, "N_values", sizes.empty() ? 0 : sizes.front());
}

// Row k of the property in its record, or -1 when the property has no rows
// (its item is not listed in the output's index, or its rows lie outside
// the record's 0..R-1).
long long first_row_in_record(const flumo_property& property, const flumo_output_record& record) {
    if (property.get_group_index() <= 0) {
        return -1;
    }
    const long long first = static_cast<long long>(property.get_group_index()) +
                            static_cast<long long>(property.get_hos_index()) - 1;
    const long long last = first + property.get_number_of_elements();
    if (first < 0 || last >= record.rows() || last > INT_MAX) {
        return -1;
    }
    return first;
}

// Binds the property to its rows. Only the scalar is read now, from the
// first time step of the row; the series and extremes are read from the
// file when a getter first asks for them.
void bind_to_record(flumo_property& property,
                    const std::shared_ptr<const flumo_output_record>& record) {
    const long long first = first_row_in_record(property, *record);
    if (first < 0) {
        return;
    }
    const int k = static_cast<int>(first);
    const bool has_values = record->values_per_row() > 0;
    if (is_single_value_kind(property.get_property_type())) {
        if (has_values) {
            property.set_scalar_by_ref(record->first_value(k));
        }
        return;
    }
    // Series and extremes of row k, or along a pipe of rows k..k+N.
    property.bind_own_rows(record);
    if (property.get_number_of_elements() == 0 && has_values) {
        property.set_scalar_by_ref(record->first_value(k));
    }
}

} // namespace

// The records one binding pass finds for its properties. Properties copied
// from one template share their type data, and with it their postfix and
// kind, so a property finds its record by its type data and the model's
// cache is searched once per template, not once per property.
class output_binding_pass {
  public:
    template <class Find>
    const std::shared_ptr<const flumo_output_record>*
    record_for(const flumo_property_type_data& type, Find&& find) {
        const auto [known, added] = by_type.try_emplace(&type, nullptr);
        if (added) {
            known->second = find(type.hyo_postfix, is_single_value_kind(type.property_type));
        }
#ifndef NDEBUG
        if (known->second != find(type.hyo_postfix, is_single_value_kind(type.property_type))) {
            throw std::logic_error("output_binding_pass: the record found for " + type.description +
                                   " is not the cache's record of " + type.hyo_postfix);
        }
#endif
        return known->second;
    }

  private:
    std::unordered_map<const flumo_property_type_data*,
                       const std::shared_ptr<const flumo_output_record>*>
        by_type;
};

void flumo_model::release_output_records(bool give_memory_back) {
    const bool held = !output_cache.empty() || output_rows;
    output_cache.clear();
    output_rows.reset();
#ifdef __GLIBC__
    // The tiles of a large output leave the heap's top free: give it back.
    if (held && give_memory_back) {
        malloc_trim(0);
    }
#else
    (void)give_memory_back;
#endif
}

void flumo_model::keep_with_output_records(replaced_file_pin&& pin) {
    pin.release_unless_replaced();
    if (pin.is_held() && output_rows) {
        output_rows->keep(std::move(pin));
    }
    pin.release();
}

void flumo_model::reload_output() {
    rebind_output(nullptr);
}

void flumo_model::reindex_and_reload_output() {
    output_index_pass indexing(output_file, number_of_species, count_species_block_rows());
    rebind_output(&indexing);
}

void flumo_model::rebind_output(output_index_pass* indexing) {
    const std::string path = output_file.get_filename();
    std::error_code error;
    if (path.empty() || !std::filesystem::exists(path, error)) {
        throw std::runtime_error("Flumo output file doesn't exist, run steady and/or unsteady "
                                 "computations to create simulation output");
    }
    // An output that could not be read when the case was loaded, or that a
    // failed run left, counts as none until a run writes a new one.
    if (output_unreadable) {
        throw std::runtime_error("Flumo output file " + path + " could not be read (" +
                                 output_failure +
                                 "), run steady and/or unsteady computations to create "
                                 "simulation output");
    }
    if (!output_file.is_open()) {
        output_file.open('u');
    }
    // Every binding into the old records ends here: properties hold weak
    // handles, and the records go with the cache.
    release_output_records();
    std::vector<float> axis = time_axis(output_file);
    const int steps = static_cast<int>(axis.size());
    num_time_steps = steps;
    time_steps = std::move(axis);

    output_binding_pass pass;
    for (auto& [key, component] : physical_components) {
        if (!component.is_disused()) {
            if (indexing != nullptr) {
                indexing->index_physical(component);
            }
            bind_component_output(component, pass);
        }
    }
    for (auto& [key, component] : control_components) {
        if (!component.is_disused()) {
            if (indexing != nullptr) {
                indexing->index_control(component);
            }
            bind_component_output(component, pass);
        }
    }
    for (auto& [key, node] : nodes) {
        if (!node.is_disused()) {
            if (indexing != nullptr) {
                indexing->index_node(node);
            }
            bind_node_output(node, pass);
        }
    }
}

void flumo_model::read_component_output(flumo_component& component) {
    output_binding_pass pass;
    bind_component_output(component, pass);
}

void flumo_model::read_node_output(flumo_node& node) {
    output_binding_pass pass;
    bind_node_output(node, pass);
}

void flumo_model::read_prop_output(flumo_property& property) {
    output_binding_pass pass;
    bind_prop_output(property, pass);
}

void flumo_model::bind_component_output(flumo_component& component, output_binding_pass& pass) {
    if (!component_exists(component)) {
        throw component.get_complete_name_spec() + " does not exist in Flumo model";
    }
    component.for_each_property_in_order([&](const std::string&, flumo_property& property) {
        if (property.get_species_number() <= number_of_species) {
            bind_prop_output(property, pass);
        }
    });
}

void flumo_model::bind_node_output(flumo_node& node, output_binding_pass& pass) {
    if (!node_exists(node)) {
        throw node.get_complete_name_spec() + " does not exist in Flumo model";
    }
    node.for_each_property_in_order(
        [&](const std::string&, flumo_property& property) { bind_prop_output(property, pass); });
}

void flumo_model::bind_prop_output(flumo_property& property, output_binding_pass& pass) {
    const flumo_property_type_data& type = property.type_data();
    if (is_input_kind(type.property_type)) {
        return;
    }
    if (!is_single_value_kind(type.property_type) && !property.has_series()) {
        throw std::runtime_error(type.description + " property has no series");
    }
    // An item the output's index does not list has no rows to read.
    if (property.get_group_index() <= 0) {
        return;
    }
    const auto* record = pass.record_for(type, [this](const std::string& postfix, bool single) {
        return output_record_of(postfix, single);
    });
    if (record != nullptr) {
        bind_to_record(property, *record);
    }
}

const std::shared_ptr<const flumo_output_record>*
flumo_model::output_record_of(const std::string& postfix, bool single_value) {
    auto cached = output_cache.find(postfix);
    if (cached == output_cache.end()) {
        const std::string group = "OUTP_" + postfix;
        const int rows = row_count(output_file, group);
        if (rows == 0) {
            return nullptr;
        }
        num_time_steps = static_cast<int>(time_axis(output_file).size());
        if (!output_rows) {
            output_rows = std::make_shared<output_rows_file>(output_file.get_filename());
        }
        cached = output_cache
                     .emplace(postfix, make_output_record(output_rows, postfix, single_value, rows,
                                                          num_time_steps))
                     .first;
    }
    return &cached->second;
}
