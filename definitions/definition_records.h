// Reading the records of the definition database: counts, input and output
// specification records and the global quantity list. Every count is checked
// against its limit and against the cells its group holds before any cell is
// read, so a bad database gives a clear error instead of a read beyond its
// values.
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "container/vexis_file.h"

// Limits that the definition database must respect.
inline constexpr int max_class_sorts = 250;
inline constexpr int max_connect_points = 4;
inline constexpr int max_toggle_fields = 10;
inline constexpr int max_channels = 16;
inline constexpr int max_input_records = 36;

// Throws std::out_of_range "Definition database: <owner> <detail>".
[[noreturn]] void throw_bad_definition(const std::string& owner, const std::string& detail);

// The value when it lies within 0 to limit, else the error above naming what
// was counted.
int checked_count(int value, int limit, const std::string& what, const std::string& owner);

// The owner text of a type key in these errors: "type <key>".
std::string type_owner(const std::string& key);
// The text in double quotes.
std::string quoted(const std::string& text);

// The first character of a field; a blank for an empty (all blank) field.
char first_character(const std::string& text);

// One input specification record.
struct input_record {
    std::string description;
    std::string short_name;
    char field_letter = ' ';
    std::string unit_dim;
    std::string table_type_key;
    std::vector<std::string> toggles; // the choice texts in use
    float min_value = 0.0f;
    float max_value = 0.0f;
    float default_value = 0.0f;
    std::string list_dependency;
    int view_list_mask = 0;
    int view_mask = 0;
    char input_type_code = ' ';
    char spec_code = ' '; // only for records read with their specification code
};

// One output specification record.
struct output_record {
    std::string description;
    std::string short_name;
    char field_letter = ' ';
    std::string unit_dim;
};

// One entry of GLOBAL_QUANTITIE.
struct quantity_record {
    std::string symbol;
    std::string name;
    std::string postfix;
    std::string unit_dim;
};

// Values of one element of cells first to last (none when last < first),
// values_per_cell values per cell, back to back.
std::vector<std::string> read_texts(vexis_file& file, const std::string& group,
                                    const std::string& element, int first, int last, int width,
                                    int values_per_cell = 1);
std::vector<int> read_ints(vexis_file& file, const std::string& group, const std::string& element,
                           int first, int last, int values_per_cell = 1);
std::vector<float> read_floats(vexis_file& file, const std::string& group,
                               const std::string& element, int first, int last,
                               int values_per_cell = 1);
// One value of cell 1.
std::string read_first_text(vexis_file& file, const std::string& group, const std::string& element,
                            int width);
int read_first_int(vexis_file& file, const std::string& group, const std::string& element);

// The number of records a group holds by its count attribute: 0 for a count
// of 0 or less; a count above limit or above the cells of the group is
// refused.
int read_record_count(vexis_file& file, const std::string& group, const std::string& attribute,
                      const std::string& owner, int limit = std::numeric_limits<int>::max());
// Refuses a count above the cells that the group holds.
void check_cells_present(vexis_file& file, const std::string& group, int count,
                         const std::string& owner);

// Input records of cells 1 to count, with Comp_spec_code when asked.
std::vector<input_record> read_input_records(vexis_file& file, const std::string& group, int count,
                                             bool with_spec_code, const std::string& owner);
// Output records of cells 1 to count.
std::vector<output_record> read_output_records(vexis_file& file, const std::string& group,
                                               int count);
// The first quantity whose symbol is exactly this character, or null.
const quantity_record* find_quantity(const std::vector<quantity_record>& quantities, char symbol);
// Every entry of GLOBAL_QUANTITIE, in cell order.
std::vector<quantity_record> read_global_quantities(vexis_file& file);
