/*
 * Keeps a table's columns in layers: a copy-on-write layout with descriptions, types and blank
 * cells, which copied tables can share, and the cells a table gets of its own once it writes to a
 * column. A description is turned into a slot, and that slot indexes the layout, the cells and the
 * records alike. get_table_data() moves the table to another form, one record per column, and from
 * then on the records hold the contents. The methods that replace or clear column data set the
 * modified flag.
 */
#include "items/flumo_table.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// Most tables have a few columns: a walk over their descriptions, which
// compares the lengths and the first characters before the texts, finds one
// faster than the map does.
constexpr std::size_t columns_searched_in_order = 16;
// The largest std::size_t value, which no slot can reach.
constexpr std::size_t absent_column = static_cast<std::size_t>(-1);

// The position of the column of a description, or absent_column.
template <class Layout>
std::size_t column_position(const Layout& columns, const std::string& description) {
    const std::vector<std::string>& descriptions = columns.descriptions;
    // A description handed out by column_descriptions() is known by its
    // address: no text is compared.
    const auto address = reinterpret_cast<std::uintptr_t>(&description);
    // The addresses are compared as integers because the description may be an unrelated string,
    // for which an ordering of raw pointers is not specified. If it lies in the array, the
    // distance divided by the string size is the slot: two strings past the start gives 2.
    const auto first = reinterpret_cast<std::uintptr_t>(descriptions.data());
    if (address >= first && address < first + descriptions.size() * sizeof(std::string)) {
        return (address - first) / sizeof(std::string);
    }
    // With 17 or more columns the map is asked; up to 16 the loop below runs.
    if (descriptions.size() > columns_searched_in_order) {
        const auto found = columns.slots.find(description);
        return found == columns.slots.end() ? absent_column : found->second;
    }
    for (std::size_t slot = 0; slot < descriptions.size(); ++slot) {
        const std::string& candidate = descriptions[slot];
        // Equal sizes are established first, so one empty() test is enough to protect both front()
        // calls.
        if (candidate.size() == description.size() &&
            (candidate.empty() || candidate.front() == description.front()) &&
            candidate == description) {
            return slot;
        }
    }
    return absent_column;
}

} // namespace

// A slot without cells of its own stays null in the copy, so it goes on reading the blank of the
// layout.
std::vector<std::unique_ptr<flumo_table::column_cells>>
flumo_table::copy_of_cells(const std::vector<std::unique_ptr<column_cells>>& cells) {
    std::vector<std::unique_ptr<column_cells>> copy(cells.size());
    for (std::size_t slot = 0; slot < cells.size(); ++slot) {
        if (cells[slot]) {
            copy[slot] = std::make_unique<column_cells>(*cells[slot]);
        }
    }
    return copy;
}

// Cells and records are copied deeply, so a pointer from get_table_data() of the other table does
// not reach into this one.
flumo_table::flumo_table(const flumo_table& other)
    : hash(other.hash), modified(other.modified), layout(other.layout),
      cells(copy_of_cells(other.cells)),
      records(other.records ? std::make_unique<std::deque<flumo_table_data>>(*other.records)
                            : nullptr) {}

// The copy is completed before anything here changes, so a failed allocation leaves this table as
// it was.
flumo_table& flumo_table::operator=(const flumo_table& other) {
    if (this != &other) {
        flumo_table copy(other);
        *this = std::move(copy);
    }
    return *this;
}

flumo_table::~flumo_table() = default;

// The lookup for methods that need an existing column; has_description() asks without throwing.
std::size_t flumo_table::slot_of(const std::string& description) const {
    const std::size_t slot = column_position(layout.read(), description);
    if (slot == absent_column) {
        throw std::invalid_argument(description + " not in table");
    }
    return slot;
}

// 'S' marks a string column. Other type letters, such as the 'T' that check_table() looks for,
// count as float columns.
bool flumo_table::holds_strings(std::size_t slot) const {
    return visit_column(slot, [](const auto&, const auto& type) { return type.table_type == 'S'; });
}

// A column normally fills the list that suits its type, so the longer of the two gives its rows.
std::size_t flumo_table::row_count(std::size_t slot) const {
    return visit_column(slot, [](const auto& column, const auto&) {
        return std::max(column.float_data.size(), column.string_data.size());
    });
}

std::vector<float>& flumo_table::float_cells(std::size_t slot) {
    return visit_cells(slot, [](auto& column) -> std::vector<float>& { return column.float_data; });
}

std::vector<std::string>& flumo_table::string_cells(std::size_t slot) {
    return visit_cells(
        slot, [](auto& column) -> std::vector<std::string>& { return column.string_data; });
}

// The cells are moved but the type is copied, because it may belong to a layout that other tables
// still read.
flumo_table_data flumo_table::record_of(column_cells&& column, const column_type& type) {
    flumo_table_data record;
    record.string_data = std::move(column.string_data);
    record.float_data = std::move(column.float_data);
    record.unit = type.unit;
    record.key = std::move(column.key);
    record.table_type = type.table_type;
    record.index = type.index;
    record.col_num = type.col_num;
    record.spec_code = type.spec_code;
    record.related_prop = type.related_prop;
    return record;
}

// Null means that the column has not been written in this table. The size test also covers an
// empty cells list, which stands for no own cells at all.
const flumo_table::column_cells* flumo_table::own_cells(std::size_t slot) const {
    return slot < cells.size() ? cells[slot].get() : nullptr;
}

// The list is either empty or has one entry per column. It is sized at the first write, and
// add_column() extends it after that.
flumo_table::column_cells& flumo_table::writable_cells(std::size_t slot) {
    if (cells.empty()) {
        cells.resize(column_count());
    }
    std::unique_ptr<column_cells>& own = cells[slot];
    if (!own) {
        // Starting from the blank keeps the column's key, which would otherwise be lost with the
        // first value written.
        own = std::make_unique<column_cells>(layout.read().types[slot].blank);
    }
    return *own;
}

// Skips the write when the column still reads its blank and the blank has this key already, so
// setting an unchanged key creates no cells. With records or own cells the key is stored there.
void flumo_table::set_column_key(std::size_t slot, const std::string& key) {
    if (records || own_cells(slot) != nullptr || layout.read().types[slot].blank.key != key) {
        visit_cells(slot, [&key](auto& column) { column.key = key; });
    }
}

// Changes the table over to one record per column, in slot order. Repeated calls do nothing, so
// records handed out before stay where they are.
void flumo_table::keep_records() {
    if (records) {
        return;
    }
    auto kept = std::make_unique<std::deque<flumo_table_data>>();
    const column_layout& shared = layout.read();
    for (std::size_t slot = 0; slot < shared.types.size(); ++slot) {
        // Moved, so that pointers to the cells stay valid.
        column_cells* own = slot < cells.size() ? cells[slot].get() : nullptr;
        column_cells column = own ? std::move(*own) : shared.types[slot].blank;
        kept->push_back(record_of(std::move(column), shared.types[slot]));
    }
    // The cells are dropped once the records hold their contents, so a column's data lives in one
    // place.
    records = std::move(kept);
    cells.clear();
    cells.shrink_to_fit();
}

// For a description already present this adds the related property, if one is given, and sets the
// key; the unit, type letter and numbers passed in are ignored. A new description gets the next
// slot at the end, so existing slots keep their numbers.
void flumo_table::add_column(const std::string& description, const std::string& unit,
                             const std::string& key, char table_type, int index, int col_num,
                             const std::string& related_prop, char spec_code) {
    auto found = layout.read().slots.find(description);
    if (found != layout.read().slots.end()) {
        // The slot is copied out because layout.write() below may switch this table to a layout of
        // its own, and found belongs to the one read before.
        const std::size_t slot = found->second;
        if (!related_prop.empty()) {
            if (records) {
                (*records)[slot].related_prop.push_back(related_prop);
            } else {
                layout.write().types[slot].related_prop.push_back(related_prop);
            }
        }
        set_column_key(slot, key);
        return;
    }
    // The blank holds the key and two empty lists. Tables that share the layout read it until they
    // write to the column.
    column_type type{unit, table_type, index, col_num, spec_code, {}, column_cells{key, {}, {}}};
    if (!related_prop.empty()) {
        type.related_prop.push_back(related_prop);
    }
    // Whichever form is in use has to grow with the layout, as slots index both. An empty cells
    // list may stay empty, since writable_cells() sizes it later.
    if (records) {
        records->push_back(record_of(column_cells{key, {}, {}}, type));
    } else if (!cells.empty()) {
        cells.emplace_back();
    }
    column_layout& own = layout.write();
    // The size is taken before the description is appended, so with 3 columns the new one gets
    // slot 3. The map, the descriptions and the types have to change together.
    own.slots.emplace(description, own.descriptions.size());
    own.descriptions.push_back(description);
    own.types.push_back(std::move(type));
}

bool flumo_table::has_description(const std::string& description) const {
    return column_position(layout.read(), description) != absent_column;
}

std::vector<std::string> flumo_table::get_descriptions() const {
    return layout.read().descriptions;
}

// Returns a reference into the layout, so its strings take the address shortcut in
// column_position(). Adding a column can invalidate it; get_descriptions() gives an independent
// copy.
const std::vector<std::string>& flumo_table::column_descriptions() const {
    return layout.read().descriptions;
}

// Reduces the type letters to 'S' and 'F', so a 'T' column is listed as 'F'. get_table_type()
// gives the stored letter.
std::vector<char> flumo_table::get_table_types() const {
    std::vector<char> types;
    types.reserve(column_count());
    for (std::size_t slot = 0; slot < column_count(); ++slot) {
        types.push_back(holds_strings(slot) ? 'S' : 'F');
    }
    return types;
}

bool flumo_table::is_string_column(const std::string& description) const {
    return holds_strings(slot_of(description));
}

char flumo_table::get_table_type(const std::string& description) const {
    return visit_column(slot_of(description),
                        [](const auto&, const auto& type) { return type.table_type; });
}

std::vector<float> flumo_table::get_float_column(const std::string& description) const {
    const std::size_t slot = slot_of(description);
    if (holds_strings(slot)) {
        throw std::runtime_error(description + " is not a float collumn");
    }
    return get_float_cells(description);
}

// Returns the cells without a copy and without testing the column's kind, unlike
// get_float_column().
const std::vector<float>& flumo_table::get_float_cells(const std::string& description) const {
    return visit_column(slot_of(description),
                        [](const auto& column, const auto&) -> const std::vector<float>& {
                            return column.float_data;
                        });
}

// Refuses a string column before float_cells() can create cells for it. Setting modified is left
// to the callers.
std::vector<float>& flumo_table::float_cells_to_set(const std::string& description) {
    const std::size_t slot = slot_of(description);
    if (holds_strings(slot)) {
        throw std::runtime_error(description + " is not a float collumn");
    }
    return float_cells(slot);
}

// The length is not compared with the other columns, so columns can be filled one after another;
// check_table() tells whether they agree.
void flumo_table::set_float_column(const std::string& description,
                                   const std::vector<float>& values) {
    float_cells_to_set(description) = values;
    modified = true;
}

// values must point to count readable floats, and not into this same column, as assign() does not
// allow a source inside its own vector.
void flumo_table::assign_float_column(const std::string& description, const float* values,
                                      std::size_t count) {
    float_cells_to_set(description).assign(values, values + count);
    modified = true;
}

float* flumo_table::get_float_column_pnt(const std::string& description) {
    const std::size_t slot = slot_of(description);
    if (holds_strings(slot)) {
        throw std::runtime_error(description + " is not a float column");
    }
    // Tested through the reading path, so asking for an empty column creates no cells. The pointer
    // below stays valid until the column is resized or replaced.
    if (get_float_cells(description).empty()) {
        throw std::runtime_error(description + " has no data");
    }
    return float_cells(slot).data();
}

std::vector<std::string> flumo_table::get_string_column(const std::string& description) const {
    const std::size_t slot = slot_of(description);
    if (!holds_strings(slot)) {
        throw std::runtime_error(description + " is not a string collumn");
    }
    return visit_column(slot, [](const auto& column, const auto&) { return column.string_data; });
}

void flumo_table::set_string_column(const std::string& description,
                                    const std::vector<std::string>& values) {
    const std::size_t slot = slot_of(description);
    if (!holds_strings(slot)) {
        throw std::runtime_error(description + " is not a string collumn");
    }
    string_cells(slot) = values;
    modified = true;
}

// Lists the float columns in slot order and leaves out string columns, so a position in the result
// is not a slot number. set_float_data() expects the same order.
std::vector<std::vector<float>> flumo_table::get_float_data() const {
    std::vector<std::vector<float>> data;
    for (std::size_t slot : columns_of_kind(false)) {
        data.push_back(
            visit_column(slot, [](const auto& column, const auto&) { return column.float_data; }));
    }
    return data;
}

namespace {

// Fewer entries than targets are refused before any column changes; extra
// entries are ignored.
void check_entry_count(std::size_t targets, std::size_t entries, const char* kind) {
    if (entries < targets) {
        throw std::invalid_argument("Table has " + std::to_string(targets) + " " + kind +
                                    " columns but only " + std::to_string(entries) +
                                    " lists were given");
    }
}

} // namespace

void flumo_table::set_float_data(const std::vector<std::vector<float>>& data) {
    // For columns of types 'T', 'S' and 'F' the targets are slots 0 and 2: data[0] goes to slot 0
    // and data[1] to slot 2.
    const std::vector<std::size_t> targets = columns_of_kind(false);
    check_entry_count(targets.size(), data.size(), "float");
    for (std::size_t i = 0; i < targets.size(); ++i) {
        float_cells(targets[i]) = data[i];
    }
    modified = true;
}

std::vector<std::vector<std::string>> flumo_table::get_string_data() const {
    std::vector<std::vector<std::string>> data;
    for (std::size_t slot : columns_of_kind(true)) {
        data.push_back(
            visit_column(slot, [](const auto& column, const auto&) { return column.string_data; }));
    }
    return data;
}

void flumo_table::set_string_data(const std::vector<std::vector<std::string>>& data) {
    // Entries are matched to the string columns in slot order, as get_string_data() returns them.
    const std::vector<std::size_t> targets = columns_of_kind(true);
    check_entry_count(targets.size(), data.size(), "string");
    for (std::size_t i = 0; i < targets.size(); ++i) {
        string_cells(targets[i]) = data[i];
    }
    modified = true;
}

std::vector<std::size_t> flumo_table::columns_of_kind(bool strings) const {
    std::vector<std::size_t> found;
    for (std::size_t slot = 0; slot < column_count(); ++slot) {
        if (holds_strings(slot) == strings) {
            found.push_back(slot);
        }
    }
    return found;
}

// Empties the cells but keeps the columns, their keys and units. The blanks need no clearing,
// because add_column() makes them with empty lists.
void flumo_table::clear_table() {
    // Takes auto because it is applied to records as well as to column cells.
    auto clear = [](auto& column) {
        column.string_data.clear();
        column.float_data.clear();
    };
    if (records) {
        std::for_each(records->begin(), records->end(), clear);
    }
    for (const std::unique_ptr<column_cells>& own : cells) {
        if (own) {
            clear(*own);
        }
    }
    modified = true;
}

// Looks at the list that suits the column's type. An unknown description throws instead of
// counting as empty.
bool flumo_table::has_data(const std::string& description) const {
    const std::size_t slot = slot_of(description);
    const bool strings = holds_strings(slot);
    return visit_column(slot, [strings](const auto& column, const auto&) {
        return strings ? !column.string_data.empty() : !column.float_data.empty();
    });
}

// One filled column is enough; check_table() is the test for equal lengths. A table without
// columns gives false.
bool flumo_table::has_data() const {
    for (const auto& description : layout.read().descriptions) {
        if (has_data(description)) {
            return true;
        }
    }
    return false;
}

std::string flumo_table::get_key(const std::string& description) const {
    return visit_column(slot_of(description),
                        [](const auto& column, const auto&) { return column.key; });
}

void flumo_table::set_key(const std::string& description, const std::string& key) {
    set_column_key(slot_of(description), key);
}

// Goes through set_column_key(), so columns whose blank already has the key get no cells of their
// own.
void flumo_table::set_keys(const std::string& key) {
    for (std::size_t slot = 0; slot < column_count(); ++slot) {
        set_column_key(slot, key);
    }
}

std::string flumo_table::get_unit(const std::string& description) const {
    return visit_column(slot_of(description),
                        [](const auto&, const auto& type) { return type.unit; });
}

int flumo_table::get_index(const std::string& description) const {
    return visit_column(slot_of(description),
                        [](const auto&, const auto& type) { return int{type.index}; });
}

int flumo_table::get_col_num(const std::string& description) const {
    return visit_column(slot_of(description),
                        [](const auto&, const auto& type) { return int{type.col_num}; });
}

char flumo_table::get_spec_code(const std::string& description) const {
    return visit_column(slot_of(description),
                        [](const auto&, const auto& type) { return type.spec_code; });
}

// Takes a position instead of a description, so walking over the columns needs no text lookup. The
// valid range is 0 to column_count() - 1.
flumo_table::column_view flumo_table::get_column(std::size_t position) const {
    if (position >= column_count()) {
        throw std::out_of_range("The table has no column " + std::to_string(position) + " of " +
                                std::to_string(column_count()));
    }
    const std::string& description = layout.read().descriptions[position];
    return visit_column(position, [&description](const auto& column, const auto& type) {
        return column_view{description,       type.unit,         column.key,     type.table_type,
                           int{type.index},   int{type.col_num}, type.spec_code, type.related_prop,
                           column.float_data, column.string_data};
    });
}

std::vector<std::string> flumo_table::get_related_prop(const std::string& description) const {
    return visit_column(slot_of(description),
                        [](const auto&, const auto& type) { return type.related_prop; });
}

// The lookup comes first, so an unknown description throws without changing the table's form. The
// pointer survives later add_column() calls, because appending to a deque leaves its existing
// elements in place.
flumo_table_data* flumo_table::get_table_data(const std::string& description) {
    const std::size_t slot = slot_of(description);
    keep_records();
    return &(*records)[slot];
}

// Requires at least one column, at least one row and the same number of rows throughout. Column 0
// sets the length the others are compared with.
bool flumo_table::check_table() const {
    if (column_count() == 0) {
        return false;
    }
    const std::size_t rows = row_count(0);
    if (rows == 0) {
        return false;
    }
    for (std::size_t slot = 0; slot < column_count(); ++slot) {
        if (row_count(slot) != rows) {
            return false;
        }
    }
    // The order is tested for column 0, and there for type 'T'. Equal neighbours pass: 0, 0.5,
    // 0.5, 1 is accepted and 0, 1, 0.5 is not.
    return visit_column(0, [](const auto& column, const auto& type) {
        return type.table_type != 'T' ||
               std::is_sorted(column.float_data.begin(), column.float_data.end());
    });
}

// Takes over cell data for the descriptions both tables have. Other columns keep their data, and
// keys, units and types stay as they are here. The argument is a copy, so passing the table itself
// works too.
void flumo_table::copy_table(flumo_table other) {
    // Everything is read from the other table before anything changes, so a
    // refused column leaves this table as it was.
    struct replacement {
        std::size_t slot;
        std::vector<float> floats;
        std::vector<std::string> strings;
    };
    std::vector<replacement> replacements;
    for (std::size_t slot = 0; slot < column_count(); ++slot) {
        const std::string& description = layout.read().descriptions[slot];
        if (!other.has_description(description)) {
            continue;
        }
        replacement cells_of_other{slot, {}, {}};
        // The kind is taken from this table, so a column that holds strings here and floats in the
        // other is refused by the getter.
        if (holds_strings(slot)) {
            cells_of_other.strings = other.get_string_column(description);
        } else {
            cells_of_other.floats = other.get_float_column(description);
        }
        replacements.push_back(std::move(cells_of_other));
    }
    for (replacement& taken : replacements) {
        if (holds_strings(taken.slot)) {
            string_cells(taken.slot) = std::move(taken.strings);
        } else {
            float_cells(taken.slot) = std::move(taken.floats);
        }
        // Set inside the loop, so a table with no description in common is not marked as modified.
        modified = true;
    }
}
