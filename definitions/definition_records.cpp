/*
 * Turns the element arrays of a vexis_file into record structs. The range readers fetch one
 * element for a run of cells into a flat vector, and the record readers call them once per
 * element, then build record i from entry i of each vector. Counts have to pass read_record_count
 * or check_cells_present before they reach read_input_records or read_output_records, which use
 * them as given. A count that breaks a rule ends in throw_bad_definition. Nothing is kept between
 * calls.
 */
#include "definitions/definition_records.h"

#include <stdexcept>

namespace {

const std::string quantity_group = "GLOBAL_QUANTITIE";

// Both ends are inclusive: 1 to 3 gives 3, 4 to 4 gives 1, and 1 to 0 gives 0, which is how a
// count of zero reaches the readers as an empty range. A reversed range must not give a negative
// number, because the readers cast the result to size_t.
int cell_count(int first, int last) {
    return last < first ? 0 : last - first + 1;
}

} // namespace

std::string type_owner(const std::string& key) {
    return "type " + key;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The result points into the caller's vector, so it is valid only while that vector lives and is
// not resized.
const quantity_record* find_quantity(const std::vector<quantity_record>& quantities, char symbol) {
    for (const quantity_record& quantity : quantities) {
        // The size test has to come first, since front() on an empty string is undefined. It also
        // means that an empty symbol matches nothing, not even a lookup of a blank.
        if (quantity.symbol.size() == 1 && quantity.symbol.front() == symbol) {
            return &quantity;
        }
    }
    return nullptr;
}

void throw_bad_definition(const std::string& owner, const std::string& detail) {
    throw std::out_of_range("Definition database: " + owner + " " + detail);
}

// Both bounds are allowed: with a limit of 10, the values 0 and 10 pass while -1 and 11 throw. A
// negative value is an error here, whereas read_record_count turns it into 0.
int checked_count(int value, int limit, const std::string& what, const std::string& owner) {
    if (value < 0 || value > limit) {
        throw_bad_definition(owner, "has " + what + " " + std::to_string(value) +
                                        ", outside 0 to " + std::to_string(limit));
    }
    return value;
}

char first_character(const std::string& text) {
    return text.empty() ? ' ' : text.front();
}

// The result is flat: value v of cell c, with v counted from 0, sits at (c - first) *
// values_per_cell + v. With two values per cell, cells 1 to 3 give six entries and cell 2 owns
// entries 2 and 3. read_ints and read_floats use the same layout.
std::vector<std::string> read_texts(vexis_file& file, const std::string& group,
                                    const std::string& element, int first, int last, int width,
                                    int values_per_cell) {
    const int cells = cell_count(first, last);
    // The cast comes before the multiplication so that the product is formed in size_t and not in
    // int.
    std::vector<std::string> values(static_cast<size_t>(cells) * values_per_cell);
    // An empty range makes no file call, so callers can pass a count of 0 without a test of their
    // own.
    if (cells > 0) {
        file.get_string_element(group, element, first, last, 1, width, values);
    }
    return values;
}

std::vector<int> read_ints(vexis_file& file, const std::string& group, const std::string& element,
                           int first, int last, int values_per_cell) {
    const int cells = cell_count(first, last);
    std::vector<int> values(static_cast<size_t>(cells) * values_per_cell);
    if (cells > 0) {
        file.get_int_element(group, element, first, last, 1, values);
    }
    return values;
}

std::vector<float> read_floats(vexis_file& file, const std::string& group,
                               const std::string& element, int first, int last,
                               int values_per_cell) {
    const int cells = cell_count(first, last);
    std::vector<float> values(static_cast<size_t>(cells) * values_per_cell);
    if (cells > 0) {
        file.get_float_element(group, element, first, last, 1, values);
    }
    return values;
}

// The range 1 to 1 always yields one entry, so front() has an element to return.
std::string read_first_text(vexis_file& file, const std::string& group, const std::string& element,
                            int width) {
    return read_texts(file, group, element, 1, 1, width).front();
}

int read_first_int(vexis_file& file, const std::string& group, const std::string& element) {
    return read_ints(file, group, element, 1, 1).front();
}

// Tests the upper bound only: with 4 cells a count of 4 passes and 5 throws, while zero and
// negative counts pass and are left to the caller.
void check_cells_present(vexis_file& file, const std::string& group, int count,
                         const std::string& owner) {
    const int cells = file.get_maxdim_index(group);
    if (count > cells) {
        throw_bad_definition(owner, "counts " + std::to_string(count) + " records in " + group +
                                        ", which holds " + std::to_string(cells) + " cells");
    }
}

int read_record_count(vexis_file& file, const std::string& group, const std::string& attribute,
                      const std::string& owner, int limit) {
    const int count = file.get_int_attribute(group, attribute);
    // Returning here keeps an empty list from asking for the group's cell count, and ensures that
    // callers never get a negative number.
    if (count <= 0) {
        return 0;
    }
    if (count > limit) {
        throw_bad_definition(owner, "has " + attribute + " " + std::to_string(count) +
                                        ", more than " + std::to_string(limit));
    }
    check_cells_present(file, group, count, owner);
    return count;
}

// Makes one file call per element for the whole range rather than one per record. A count of 0 or
// less gives empty vectors and an empty result. The owner is used only to name the type when a
// toggle count is out of range.
std::vector<input_record> read_input_records(vexis_file& file, const std::string& group, int count,
                                             bool with_spec_code, const std::string& owner) {
    std::vector<input_record> records(static_cast<size_t>(count > 0 ? count : 0));
    const auto descriptions = read_texts(file, group, "Spec_descr", 1, count, 30);
    const auto short_names = read_texts(file, group, "Spec_descr_short", 1, count, 3);
    const auto letters = read_texts(file, group, "Comp_sp_inp_fld", 1, count, 1);
    const auto units = read_texts(file, group, "Unit_dimension", 1, count, 12);
    const auto table_keys = read_texts(file, group, "Table_type_key", 1, count, 8);
    // Each cell takes max_toggle_fields entries in this vector, however many of them are in use.
    const auto toggles = read_texts(file, group, "Toggle_fields", 1, count, 16, max_toggle_fields);
    const auto toggle_counts = read_ints(file, group, "N_toggle_fields", 1, count);
    const auto minima = read_floats(file, group, "Min_value", 1, count);
    const auto maxima = read_floats(file, group, "Max_value", 1, count);
    const auto defaults = read_floats(file, group, "Default_value", 1, count);
    const auto dependencies = read_texts(file, group, "List_dependency", 1, count, 30);
    const auto view_lists = read_ints(file, group, "View_list_mask", 1, count);
    const auto view_masks = read_ints(file, group, "View_mask", 1, count);
    const auto input_types = read_texts(file, group, "Input_type_code", 1, count, 1);
    std::vector<std::string> spec_codes;
    if (with_spec_code) {
        spec_codes = read_texts(file, group, "Comp_spec_code", 1, count, 1);
    }
    for (size_t i = 0; i < records.size(); ++i) {
        input_record& record = records[i];
        record.description = descriptions[i];
        record.short_name = short_names[i];
        record.field_letter = first_character(letters[i]);
        record.unit_dim = units[i];
        record.table_type_key = table_keys[i];
        // This check must come before the toggles are copied, because a larger count would run
        // into the next record's texts or past the end. The description is already set, so the
        // error can name the record.
        const int used = checked_count(toggle_counts[i], max_toggle_fields,
                                       "N_toggle_fields in " + quoted(record.description), owner);
        // Record i starts at entry i * 10: for i = 2 with 3 toggles in use, entries 20 to 22 are
        // copied and 23 to 29 are left out.
        const auto first_toggle = toggles.begin() + static_cast<long>(i) * max_toggle_fields;
        record.toggles.assign(first_toggle, first_toggle + used);
        record.min_value = minima[i];
        record.max_value = maxima[i];
        record.default_value = defaults[i];
        record.list_dependency = dependencies[i];
        record.view_list_mask = view_lists[i];
        record.view_mask = view_masks[i];
        record.input_type_code = first_character(input_types[i]);
        // spec_codes is empty unless the codes were asked for, so it must not be indexed
        // otherwise; the record then keeps its blank default.
        if (with_spec_code) {
            record.spec_code = first_character(spec_codes[i]);
        }
    }
    return records;
}

std::vector<output_record> read_output_records(vexis_file& file, const std::string& group,
                                               int count) {
    std::vector<output_record> records(static_cast<size_t>(count > 0 ? count : 0));
    const auto descriptions = read_texts(file, group, "Spec_descr", 1, count, 30);
    const auto short_names = read_texts(file, group, "Spec_descr_short", 1, count, 3);
    const auto letters = read_texts(file, group, "Comp_sp_inp_fld", 1, count, 1);
    const auto units = read_texts(file, group, "Unit_dimension", 1, count, 12);
    for (size_t i = 0; i < records.size(); ++i) {
        // The values are matched to the fields of output_record by position. Three of them are
        // strings, so a changed field order would still compile but mix them up.
        records[i] = {descriptions[i], short_names[i], first_character(letters[i]), units[i]};
    }
    return records;
}

std::vector<quantity_record> read_global_quantities(vexis_file& file) {
    const int count = file.get_int_attribute(quantity_group, "N_avail_quants");
    // The count was read directly, so it may be negative and still pass this check; the size below
    // and the readers then treat it as an empty list.
    check_cells_present(file, quantity_group, count, "global quantity list");
    std::vector<quantity_record> quantities(static_cast<size_t>(count > 0 ? count : 0));
    const auto symbols = read_texts(file, quantity_group, "Quantity_symbol", 1, count, 1);
    const auto names = read_texts(file, quantity_group, "Quantity_name", 1, count, 30);
    const auto postfixes = read_texts(file, quantity_group, "HYO_postfix", 1, count, 11);
    const auto units = read_texts(file, quantity_group, "Unit_dimension", 1, count, 12);
    for (size_t i = 0; i < quantities.size(); ++i) {
        quantities[i] = {symbols[i], names[i], postfixes[i], units[i]};
    }
    return quantities;
}
