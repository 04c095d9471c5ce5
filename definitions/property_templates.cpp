// Property templates: the merge of a type's template sets, the two rules that
// turn definition records into templates, and the builders of physical types.
#include <stdexcept>
#include <utility>

#include "definitions/definition_records.h"
#include "definitions/flumo_definitions.h"

namespace {

// Turns the definition records of a type key into a map from description to flumo_property.
// get_property_templates picks a branch by the kind of key and merges the input set first, so an
// input keeps its place when an output has the same description. For a physical type, inputs and
// outputs come through caches of their own, calculated specifications are read directly, and the
// merged set is checked before it is cached as well. The output builders pass a running index
// along, so the order of records and of calls decides the number each property gets.
const std::string composition = "Composition";
const std::string unreferenced_key = "Unrefrnc";

// Adds the entries of more whose description the set does not hold yet.
void merge_missing(flumo_property_map& merged, const flumo_property_map& more) {
    // insert leaves a description that is already present untouched, so the order of the merge
    // calls sets the precedence: inputs, then calculated specifications, then outputs.
    merged.insert(more.begin(), more.end());
}

// A copy of the cached set of the key; a set is built and kept only when the
// whole build succeeds.
template <class Build>
flumo_property_map cached_or_built(std::map<std::string, flumo_property_map>& cache,
                                   const std::string& key, Build build) {
    const auto cached = cache.find(key);
    if (cached != cache.end()) {
        return cached->second;
    }
    // The argument build() is evaluated before emplace starts, which is what keeps a throwing
    // build out of the map. The build may fill other caches on its way: phys_input_templates can
    // hold its set although the merged set of the same key is refused afterwards.
    return cache.emplace(key, build()).first->second;
}

} // namespace

// The kinds are tried in a fixed order, and a key of none of them throws. Physical and node sets
// are cached after the merge; a control set is merged anew on each call. The caller gets its own
// map and may change it.
flumo_property_map flumo_definitions::get_property_templates(std::string key) {
    if (is_physical_sort(key)) {
        return cached_or_built(phys_templates, key, [&] {
            flumo_property_map merged = build_phys_input_templates(key);
            merge_missing(merged, build_calc_spec_templates(key));
            merge_missing(merged, build_phys_output_templates(key));
            // The check needs the merged map, because it counts the entries that survived the
            // merge. It runs inside the build, so a type that fails is not cached and is refused
            // again on the next request.
            check_output_indexes(merged, key);
            return merged;
        });
    }
    if (is_control_class(key)) {
        flumo_property_map merged = build_ctrl_input_templates(key);
        merge_missing(merged, build_ctrl_output_templates(key));
        return merged;
    }
    if (is_node_class(key)) {
        return cached_or_built(node_templates, key, [&] {
            flumo_property_map merged = build_node_input_templates(key);
            merge_missing(merged, build_node_output_templates(key));
            return merged;
        });
    }
    throw std::invalid_argument(key + " does not exist in Flumodef");
}

flumo_property flumo_definitions::quantity_template(int index, const std::string& description,
                                                    const quantity_record& quantity, char symbol) {
    // The symbol becomes a one-character text in the position where the record-based templates put
    // their short name.
    return flumo_property(index, description, '0', 'G', quantity.postfix, quantity.unit_dim,
                          GLO_QUANT, std::string(1, symbol), 0.0f, 0.0f, 0.0f, "", 0, ' ', 0);
}

flumo_property flumo_definitions::template_from_input(const input_record& record, int index,
                                                      char spec_code, const std::string& postfix,
                                                      flumo_property_types type) {
    // Index and spec code come from the caller, because the index depends on the record's place
    // among its neighbours. Toggles and table columns are not set here; add_input_details adds
    // them.
    return flumo_property(index, record.description, spec_code, record.field_letter, postfix,
                          record.unit_dim, type, record.short_name, record.default_value,
                          record.min_value, record.max_value, record.list_dependency,
                          record.view_list_mask, record.input_type_code, record.view_mask);
}

void flumo_definitions::add_input_details(flumo_property& property, const input_record& record,
                                          int index, char column_spec_code,
                                          const std::string& key) const {
    // The letter is taken from the property, not from the record. The two can differ when a later
    // record repeats a description: the property keeps the letter of the first record, while the
    // switch below goes by the letter of the current one.
    const char letter = property.get_property_spec_inp_fld();
    if (letter == 'C') {
        property.set_list(record.toggles);
        return;
    }
    if (letter == 'I' || letter == 'R') {
        return;
    }
    // Refuses a property that is not a table.
    flumo_table& table = property.get_table();
    // Stays null until the switch picks a list, so the default case has to leave by an exception;
    // the lookup after the switch dereferences the pointer.
    const std::map<std::string, tabcol_type_def>* types = nullptr;
    switch (record.field_letter) {
    case 'S':
        types = &lists.charcolumn_types;
        break;
    case 'N':
        types = &lists.numcolumn_types;
        break;
    case 'T':
        types = &lists.table_types;
        break;
    default:
        throw_bad_definition(type_owner(key), "gives the table " + quoted(record.description) +
                                                  " a record with the input field letter '" +
                                                  record.field_letter + "', which has no columns");
    }
    const auto type = types->find(record.table_type_key);
    if (type == types->end()) {
        throw_bad_definition(type_owner(key), "gives " + quoted(record.description) +
                                                  " the unknown table type key " +
                                                  quoted(record.table_type_key));
    }
    add_columns(table, type->second, record.field_letter, index, column_spec_code);
}

void flumo_definitions::add_columns(flumo_table& table, const tabcol_type_def& type,
                                    char table_type, int index, char spec_code) const {
    // The descriptions set the number of columns, so unit_dims needs at least as many entries.
    const size_t columns = type.descriptions.size();
    for (size_t k = 0; k < columns; ++k) {
        // A column of an x/y pair relates to the other column, a single column to itself.
        const std::string& related = type.descriptions[columns == 2 ? 1 - k : k];
        // The column number k restarts at 0 on each call, and index tells the records apart. Two
        // common inputs at positions 3 and 4 that share a description and have two columns each
        // add (3,0), (3,1), (4,0) and (4,1) to one table.
        table.add_column(type.descriptions[k], type.unit_dims[k], unreferenced_key, table_type,
                         index, static_cast<int>(k), related, spec_code);
    }
}

flumo_property flumo_definitions::template_from_output(const output_record& record, int index,
                                                       const std::string& postfix,
                                                       flumo_property_types type) {
    // Outputs carry no default, limits or list dependency, so those arguments are zero or empty.
    return flumo_property(index, record.description, '0', record.field_letter, postfix,
                          record.unit_dim, type, record.short_name, 0.0f, 0.0f, 0.0f, "", 0, ' ',
                          0);
}

void flumo_definitions::add_output_templates(flumo_property_map& templates,
                                             const std::string& group, const std::string& attribute,
                                             const std::string& postfix, flumo_property_types type,
                                             int& index, const std::string& key,
                                             bool set_output_index) {
    // The same attribute name can be read from different groups, so the count belongs to the group
    // and not to the type as a whole.
    const int count = read_record_count(def_file, group, attribute, type_owner(key));
    const auto records = read_output_records(def_file, group, count);
    for (size_t i = 0; i < records.size(); ++i) {
        // The index is raised before use and handed back through the reference. A caller that
        // starts at -1 gets 0 for the first record, and a following call continues after the last
        // number used.
        flumo_property output = template_from_output(records[i], ++index, postfix, type);
        if (set_output_index) {
            // The output index is the position within this group, counted from 0, and is
            // independent of the running index, which may already be far higher.
            output.set_hos_index(static_cast<int>(i));
        }
        // A later record with the same description replaces the earlier one, yet both have used up
        // an index. This leaves a gap in the numbering.
        templates.insert_or_assign(records[i].description, std::move(output));
    }
}

void flumo_definitions::check_output_indexes(const flumo_property_map& templates,
                                             const std::string& key) {
    // Counts the entries left after the merge and then requires each index to be below its count.
    // Example: three calculated specifications get the indexes 0, 1 and 2; if the first two share
    // a description, two entries remain with the indexes 1 and 2, and index 2 is refused because
    // it is not below 2. Losing only the last entry leaves 0 and 1, which passes.
    int calculated = 0;
    int outputs = 0;
    for (const auto& [description, property] : templates) {
        calculated += property.get_property_type() == HCS;
        outputs += property.get_property_type() == HOS;
    }
    for (const auto& [description, property] : templates) {
        if (property.get_property_type() == HCS && property.get_index() >= calculated) {
            throw_bad_definition(type_owner(key), "has the calculated specification " +
                                                      quoted(description) + " at index " +
                                                      std::to_string(property.get_index()) +
                                                      ", beyond its " + std::to_string(calculated) +
                                                      " calculated specifications");
        }
        if (property.get_property_type() == HOS && property.get_hos_index() >= outputs) {
            throw_bad_definition(type_owner(key),
                                 "has the output " + quoted(description) + " at output index " +
                                     std::to_string(property.get_hos_index()) + ", beyond its " +
                                     std::to_string(outputs) + " outputs");
        }
    }
}

flumo_property_map flumo_definitions::build_phys_input_templates(std::string key) {
    return cached_or_built(phys_input_templates, key, [&] { return read_phys_inputs(key); });
}

flumo_property_map flumo_definitions::read_phys_inputs(const std::string& key) {
    const std::string owner = type_owner(key);
    const std::string gen = key + "_GEN";
    const std::string his = key + "_HIS";
    const std::string related_his = read_first_text(def_file, gen, "Related_his", 30);
    const std::string action_table_type = read_first_text(def_file, gen, "Table_type_key", 8);
    const int common = checked_count(def_file.get_int_attribute(his, "N_his_com"),
                                     max_input_records, "N_his_com", owner);
    const int operational = checked_count(def_file.get_int_attribute(his, "N_his_ope"),
                                          max_input_records, "N_his_ope", owner);
    const int count = common + operational;
    flumo_property_map templates;
    // Without inputs no records are read, and no action table is added either, even if Related_his
    // names something.
    if (count > 0) {
        check_cells_present(def_file, his, count, owner);
        const auto records = read_input_records(def_file, his, count, true, owner);
        for (int j = 0; j < count; ++j) {
            const input_record& record = records[j];
            // Operational inputs follow the common ones in the records but are numbered from 0
            // again. With 3 common and 2 operational inputs the indexes are 0, 1, 2, 0, 1.
            const int index = j < common ? j : j - common;
            // Several records may share a description. The first one creates the property and
            // fixes its index, default and limits; the later ones only add their details to it.
            auto kept = templates.find(record.description);
            if (kept == templates.end()) {
                kept =
                    templates
                        .emplace(record.description,
                                 template_from_input(record, index, record.spec_code, "HIS", HIS))
                        .first;
            }
            add_input_details(kept->second, record, index, record.spec_code, key);
        }
        // Both an empty text and "None" mean that the type has no action table.
        if (!related_his.empty() && related_his != "None") {
            const auto type = lists.table_types.find(action_table_type);
            if (type == lists.table_types.end()) {
                throw_bad_definition(owner, "gives its action table the unknown table type key " +
                                                quoted(action_table_type));
            }
            // The index -999 lies outside the range of the record-based inputs, which start at 0.
            // The columns below get the same value, so they match their property.
            flumo_property action(-999, "Action table", 'N', 'T', "HIS",
                                  type->second.unit_dims.front(), HIS, "AT", 0.0f, 0.0f, 0.0f, "",
                                  0, ' ', 0);
            add_columns(action.get_table(), type->second, 'T', -999, 'C');
            // Replaces an input that happens to have this description, so the generated table wins
            // over a record.
            templates.insert_or_assign("Action table", std::move(action));
        }
    }
    return templates;
}

flumo_property_map flumo_definitions::build_calc_spec_templates(std::string key) {
    flumo_property_map templates;
    // Calculated specifications have a numbering of their own from 0, which check_output_indexes
    // relies on.
    int index = -1;
    add_output_templates(templates, key + "_HCS", "N_hydr_calc_spec", "HCS", HCS, index, key,
                         false);
    return templates;
}

flumo_property_map flumo_definitions::build_phys_output_templates(std::string key) {
    return cached_or_built(phys_output_templates, key, [&] { return read_phys_outputs(key); });
}

flumo_property_map flumo_definitions::read_phys_outputs(const std::string& key) {
    const std::string gen = key + "_GEN";
    const auto core = read_texts(def_file, gen, "Glob_core_quant", 1, 1, 8, max_connect_points);
    const auto rest = read_texts(def_file, gen, "Glob_rest_quant", 1, 1, 8, max_connect_points);
    const bool pipe = read_first_text(def_file, gen, "Comp_type", 8) == "PIPE";
    // The point number p is used directly on core and rest, so the node count must not exceed the
    // entries read for them.
    const int points = get_h_node_count(key);
    const auto quantities = read_global_quantities(def_file);

    flumo_property_map templates;
    // One index runs through all the outputs of the type. For a pipe with one plain quantity at
    // two points, point 1 gets 0, the value without a point gets 1 and point 2 gets 2.
    int index = -1;
    bool pipe_species_made = false;
    for (int p = 0; p < points; ++p) {
        const std::string point = std::to_string(p + 1);
        // Each character is one quantity symbol, core symbols before rest symbols. A point with
        // two empty texts yields nothing.
        for (char symbol : core[p] + rest[p]) {
            const quantity_record* quantity = find_quantity(quantities, symbol);
            if (quantity == nullptr) {
                throw std::out_of_range(std::string("Cannot find ") + symbol +
                                        " in global quantity list");
            }
            const std::string& name = quantity->name;
            if (name != composition) {
                flumo_property at_point =
                    quantity_template(++index, name + " " + point, *quantity, symbol);
                // The stored point counts from 0, while the description counts from 1:
                // "Composition 2 1" is species 2 at the point stored as 0.
                at_point.set_connection_point(p);
                templates.insert_or_assign(name + " " + point, std::move(at_point));
            } else {
                // Templates are made for max_species species, whatever number a case uses, because
                // the set is shared by type key.
                for (int k = 1; k <= max_species; ++k) {
                    const std::string description = name + " " + std::to_string(k) + " " + point;
                    flumo_property species =
                        quantity_template(++index, description, *quantity, symbol);
                    species.set_species_number(k);
                    species.set_connection_point(p);
                    templates.insert_or_assign(description, std::move(species));
                }
            }
            if (!pipe) {
                continue;
            }
            // A pipe also gets each quantity once without a point number. The lookup stops the
            // second point from making it again and from using up another index.
            if (name != composition && templates.find(name) == templates.end()) {
                flumo_property along = quantity_template(++index, name, *quantity, symbol);
                along.set_con_point_quant(false);
                templates.emplace(name, std::move(along));
            } else if (name == composition && !pipe_species_made) {
                // Composition needs a flag instead of the lookup, because this loop stores only
                // numbered descriptions such as "Composition 1" and not the bare name.
                pipe_species_made = true;
                for (int k = 1; k <= max_species; ++k) {
                    const std::string description = name + " " + std::to_string(k);
                    flumo_property species =
                        quantity_template(++index, description, *quantity, symbol);
                    species.set_species_number(k);
                    species.set_con_point_quant(false);
                    templates.insert_or_assign(description, std::move(species));
                }
            }
        }
    }
    // Both groups continue the running index after the quantities, while their output indexes each
    // start at 0. They come last, so a record replaces a quantity of the same description.
    add_output_templates(templates, key + "_HOS", "N_hydr_out_specs", "HOS", HOS, index, key, true);
    add_output_templates(templates, key + "_HOV", "N_hydr_out_specs", "HOV", HOV, index, key, true);
    return templates;
}
