/*
 * Stores the value of a model property, which is a number, a choice from a list held as a 1-based
 * position, or a table, and checks values on the way in. The kind and the one-letter input field
 * code decide which form applies. Scalar setters check first, then store the value and raise the
 * specified and modified flags. Type data is changed through set_shared, while unit factors go
 * through set_parts with an encoded setting. flumo_parts_memo keeps the parts that one setting led
 * to, behind a pointer whose lowest bit serves as a lock.
 */
#include "items/flumo_property.h"

#include "items/flumo_float_text.h"
#include "items/flumo_helper_functions.h"
#include "items/property_parts_setting.h"

#include <cmath>
#include <iostream>
#include <stdexcept>

namespace {

bool is_input_kind(flumo_property_types type) {
    return type == HIS || type == CIS || type == NIS;
}

// The 0-based list position that a 1-based position held in a float names,
// its fraction dropped, or -1 when that is not between 1 and the list size.
long list_position(float position, std::size_t list_size) {
    // The finite test comes first because converting NaN or infinity to long is undefined. For a
    // list of three, 2.7 gives 1 and 3.5 still gives 2, since the floor is compared with the size,
    // while 4.0 and 0.9 give -1.
    if (!std::isfinite(position) || position < 1.0f ||
        std::floor(position) > static_cast<float>(list_size)) {
        return -1;
    }
    return static_cast<long>(position) - 1;
}

// Parts that hold the type data alone: no table or output binding yet.
flumo_property_parts parts_of(flumo_property_type_data type_data) {
    return {.type_data = flumo_copy_on_write(std::move(type_data)),
            .table = {},
            .output = {},
            .last_setting = {}};
}

} // namespace

// A large case holds millions of properties.
static_assert(sizeof(flumo_property) <= 32, "a property stays small");

flumo_property::flumo_property() {
    // The type data of a default property are the block's defaults; no block is
    // allocated until a setter changes one of them.
}

flumo_property::flumo_property(int index, const std::string& description, char spec_code,
                               char input_field_code, const std::string& hyo_postfix,
                               const std::string& unit_dim, flumo_property_types type,
                               const std::string& short_quant_name, float default_value,
                               float min_value, float max_value, const std::string& list_dependency,
                               int view_list, char input_type_code, int view_mask)
    : parts(parts_of(flumo_property_type_data{
          .property_type = type,
          .description = description,
          .index = index,
          .hos_index = 0,
          .property_spec_code = spec_code,
          .property_spec_inp_fld = input_field_code,
          .input_type_code = input_type_code,
          .con_point_quant = true,
          .hyo_postfix = hyo_postfix,
          .unit_dim = unit_dim,
          .short_quant_name = short_quant_name,
          .list_dependency = list_dependency,
          .default_input_value = default_value,
          .min_input_value = min_value,
          .max_input_value = max_value,
          .view_list = view_list,
          .view_mask = view_mask,
          .species_number = 0,
          .connection_point = 0,
          .list = {},
          .measurable = {},
          .measured_list = false,
      })),
      scalar(default_value) {
    // A choice counts as specified unless its default is 0, which selects no list position; other
    // fields count unless the default is -999. A number field with default 0 therefore starts out
    // specified.
    set_spec_status(input_field_code == 'C' ? default_value != 0.0f : default_value != -999.0f);
}

float flumo_property::get_scalar_float() const {
    if (!get_spec_status()) {
        throw std::runtime_error(get_description() + " has no input yet");
    }
    return scalar;
}

void flumo_property::set_scalar(float value) {
    // Checked before anything is stored, so a refused position leaves the old value and flags in
    // place.
    refuse_unmeasurable(value);
    set_stored_scalar(value);
}

// Stores a value without asking whether the list allows it, which copy_data relies on. Input kinds
// must be finite and not below their minimum; other kinds take the value as it is.
void flumo_property::set_stored_scalar(float value) {
    const flumo_property_type_data& data = shared();
    if (is_input_kind(data.property_type)) {
        if (!std::isfinite(value)) {
            throw std::invalid_argument(data.description + " value is not a finite number");
        }
        // The default may lie below the minimum, so that it can be set again: with minimum 0 and
        // default -999, -999 is accepted and -5 throws.
        if (value < data.min_input_value && value != data.default_input_value) {
            throw std::runtime_error(data.description + " value below minimum value");
        }
    }
    scalar = value;
    set_flag(flumo_change_link::spec_status, true);
    set_flag(flumo_change_link::modified, true);
}

void flumo_property::set_scalar(const std::string& text) {
    choose_text(text, true);
}

// Finds the text in the list and stores its 1-based position. Properties without field code 'C',
// and kinds other than the inputs and GLOV, are left unchanged without an error. With refuse false
// the measurable marks are ignored.
void flumo_property::choose_text(const std::string& text, bool refuse) {
    const flumo_property_type_data& data = shared();
    const bool choice_kind = is_input_kind(data.property_type) || data.property_type == GLOV;
    if (!has_string() || !choice_kind) {
        return;
    }
    // Text that is not in the list falls back to the first item; of equal items the earliest is
    // taken.
    float position = 1.0f;
    for (std::size_t i = 0; i < data.list.size(); ++i) {
        if (data.list[i] == text) {
            position = static_cast<float>(i + 1);
            break;
        }
    }
    if (refuse) {
        refuse_unmeasurable(position);
    }
    assign_choice(position);
}

// Positions are stored without the finite and minimum checks of set_stored_scalar, because
// choose_text builds them itself.
void flumo_property::assign_choice(float position) {
    scalar = position;
    set_flag(flumo_change_link::modified, true);
    set_flag(flumo_change_link::spec_status, true);
}

void flumo_property::set_scalar_by_ref(const float& value) {
    // Stricter than set_scalar: a default that lies below the minimum is refused here as well.
    if (is_input_kind(shared().property_type) && value < shared().min_input_value) {
        throw std::runtime_error("Value below minimum value");
    }
    set_scalar(value);
}

std::string flumo_property::get_scalar_str() const {
    // The selected item, or the empty text when the scalar selects none.
    return get_selected_item();
}

std::string flumo_property::get_selected_item() const {
    const std::vector<std::string>& list = shared().list;
    const long position = list_position(scalar, list.size());
    return position < 0 ? std::string() : list[static_cast<std::size_t>(position)];
}

std::vector<std::string> flumo_property::get_list() const {
    return shared().list;
}

// Also drops the marks of an earlier measured list, so that any position may be chosen again. The
// stored scalar is kept, and may now select another item or none.
void flumo_property::set_list(const std::vector<std::string>& items) {
    set_shared(&flumo_property_type_data::list, items);
    set_shared(&flumo_property_type_data::measurable, std::vector<bool>());
    set_shared(&flumo_property_type_data::measured_list, false);
}

// measurable runs parallel to items. Items beyond its end cannot be chosen, as may_select treats a
// missing mark as false.
void flumo_property::set_measured_list(const std::vector<std::string>& items,
                                       const std::vector<bool>& measurable) {
    set_shared(&flumo_property_type_data::list, items);
    set_shared(&flumo_property_type_data::measurable, measurable);
    set_shared(&flumo_property_type_data::measured_list, true);
}

bool flumo_property::may_select(float position) const {
    const flumo_property_type_data& data = shared();
    // Without a measured list everything passes, even values that are no list position, which lets
    // set_scalar run this check on plain numbers too.
    if (!data.measured_list) {
        return true;
    }
    const long at = list_position(position, data.list.size());
    return at >= 0 && static_cast<std::size_t>(at) < data.measurable.size() &&
           data.measurable[static_cast<std::size_t>(at)];
}

void flumo_property::refuse_unmeasurable(float position) const {
    if (may_select(position)) {
        return;
    }
    const flumo_property_type_data& data = shared();
    const long at = list_position(position, data.list.size());
    // Separates a position outside the list, which has no entry to name, from a listed item that
    // is not marked measurable.
    if (at < 0) {
        throw std::invalid_argument(data.description +
                                    ": the chosen position selects no quantity of the item "
                                    "the sensor measures");
    }
    const std::string& entry = data.list[static_cast<std::size_t>(at)];
    throw std::invalid_argument(data.description + " \"" + entry +
                                "\" cannot be chosen: the item the sensor measures has no "
                                "property " +
                                entry);
}

std::string flumo_property::get_list_item(int position) const {
    const std::vector<std::string>& list = shared().list;
    if (position < 1 || static_cast<std::size_t>(position) > list.size()) {
        return {};
    }
    return list[static_cast<std::size_t>(position) - 1];
}

flumo_table& flumo_property::get_table() {
    if (!has_table()) {
        throw std::runtime_error(get_description() + " is not a table");
    }
    // The caller can change the table through the returned reference, so both the parts and the
    // table are opened for writing. Code that just reads should use the const overload.
    return parts.write_for_reference().table.write_for_reference();
}

const flumo_table& flumo_property::get_table() const {
    if (!has_table()) {
        throw std::runtime_error(get_description() + " is not a table");
    }
    return table();
}

std::vector<int> flumo_property::get_view_list_numbers() const {
    std::vector<int> numbers;
    // Unsigned, so that a set top bit ends the walk like any other.
    std::uint32_t bits = static_cast<std::uint32_t>(shared().view_list);
    // Bit 0 stands for number 1: a view_list of 5, binary 101, gives 1 and 3, and 0 gives an empty
    // list.
    for (int number = 1; bits != 0; ++number, bits >>= 1) {
        if (bits & 1u) {
            numbers.push_back(number);
        }
    }
    return numbers;
}

bool flumo_property::is_modified() const {
    return change_link.is_set(flumo_change_link::modified) ||
           (has_table() && table().is_modified());
}

void flumo_property::set_modified(bool m) {
    set_flag(flumo_change_link::modified, m);
    // The table is opened for writing just when its flag really changes, so a table already in the
    // wanted state is left alone.
    if (has_table() && table().is_modified() != m) {
        parts.write().table.write().set_modified(m);
    }
}

// Leaves the property's own modified flag as it is; set_modified changes both.
void flumo_property::clear_table_modified() {
    if (table().is_modified()) {
        parts.write().table.write().set_modified(false);
    }
}

// Derives the kind from the postfix by exact match, and any unlisted postfix becomes GLO_QUANT.
// set_hyo_postfix does not update the kind, so call this after it.
void flumo_property::settype() {
    static const std::map<std::string, flumo_property_types> kinds_by_postfix = {
        {"HIS", HIS}, {"HCS", HCS}, {"HOS", HOS}, {"HOV", HOV}, {"CIS", CIS},   {"COS", COS},
        {"COV", COV}, {"NIS", NIS}, {"NOS", NOS}, {"NOV", NOV}, {"GLOV", GLOV}, {"MAO", MAO}};
    auto found = kinds_by_postfix.find(shared().hyo_postfix);
    set_shared(&flumo_property_type_data::property_type,
               found == kinds_by_postfix.end() ? GLO_QUANT : found->second);
}

void flumo_property::set_unit_factor(const flumo_unit_tables& unit_tables,
                                     const flumo_units_in_use& units) {
    set_unit_factor(unit_factor_in(unit_tables, units));
}

// The two ways to miss differ: a dimension with no unit in use gives 1, while a unit in use that
// the tables do not list gives 0.
float flumo_property::unit_factor_in(const flumo_unit_tables& unit_tables,
                                     const flumo_units_in_use& units) const {
    const std::string& dimension = shared().unit_dim;
    auto unit = units.find(dimension);
    if (unit == units.end()) {
        return 1.0f;
    }
    float unit_factor = 0.0f;
    auto dimension_table = unit_tables.find(dimension);
    if (dimension_table != unit_tables.end()) {
        auto factor = dimension_table->second.find(unit->second);
        if (factor != dimension_table->second.end()) {
            unit_factor = factor->second;
        }
    }
    return unit_factor;
}

// The memo holds at most one entry, and its address is kept as an integer. Alignment leaves the
// lowest bit of that address clear, which frees it for the lock.
struct flumo_parts_memo::entry {
    std::uint64_t setting;
    parts_handle after;
};

// Takes no lock, so no other thread may still be using the memo.
flumo_parts_memo::~flumo_parts_memo() {
    delete reinterpret_cast<entry*>(bits.load(std::memory_order_acquire));
}

// Spins until it changes the word from unlocked to locked, then returns the entry's address
// without the mark. The expected value has its lowest bit clear, so the exchange fails while
// another thread holds the lock.
std::uintptr_t flumo_parts_memo::lock() const noexcept {
    std::uintptr_t held = bits.load(std::memory_order_relaxed) & ~std::uintptr_t{1};
    while (!bits.compare_exchange_weak(held, held | 1, std::memory_order_acquire,
                                       std::memory_order_relaxed)) {
        // A failed exchange loads the current word into held, perhaps with the mark set; clearing
        // it again keeps the loop waiting for the unlocked form.
        held &= ~std::uintptr_t{1};
    }
    return held;
}

// One store both publishes the address and frees the lock, so held must have its lowest bit clear.
// Passing another address than lock returned replaces the entry.
void flumo_parts_memo::unlock(std::uintptr_t held) const noexcept {
    bits.store(held, std::memory_order_release);
}

// Copies the handle while the lock is held, since remember or forget may delete the entry as soon
// as it is released. The result is an empty handle when nothing is held or the setting differs.
flumo_parts_memo::parts_handle flumo_parts_memo::find(std::uint64_t setting) const {
    const std::uintptr_t held = lock();
    parts_handle found;
    const auto* known = reinterpret_cast<const entry*>(held);
    if (known != nullptr && known->setting == setting) {
        found = known->after; // a handle that is never marked: no allocation
    }
    unlock(held);
    return found;
}

void flumo_parts_memo::remember(std::uint64_t setting, const parts_handle& after) const {
    // Allocating before the lock and deleting after it keeps the locked stretch to a pointer swap,
    // and an allocation that throws cannot leave the memo locked.
    auto* fresh = new entry{setting, after};
    const std::uintptr_t held = lock();
    unlock(reinterpret_cast<std::uintptr_t>(fresh));
    delete reinterpret_cast<entry*>(held);
}

void flumo_parts_memo::forget() noexcept {
    // Skips the lock when the memo is empty; an entry, or a lock held by another thread, makes the
    // word nonzero.
    if (bits.load(std::memory_order_relaxed) == 0) {
        return;
    }
    const std::uintptr_t held = lock();
    unlock(0);
    delete reinterpret_cast<entry*>(held);
}

void flumo_property::set_unit_factor(float factor) {
    set_factor_parts(factor, nullptr);
}

void flumo_property::set_number_of_elements(int n) {
    set_element_count_parts(n, nullptr);
}

void flumo_property::set_unit_factor(float factor,
                                     property_parts_setting::remembered_settings& remembered) {
    set_factor_parts(factor, &remembered);
}

void flumo_property::set_factor_parts(float factor,
                                      property_parts_setting::remembered_settings* remembered) {
    const std::uint64_t setting = property_parts_setting::unit_factor(factor);
    // Compares the encoded settings, and returns before any parts are touched when the factor
    // stays the same.
    if (setting == property_parts_setting::unit_factor(get_unit_factor())) {
        return;
    }
    set_parts(
        setting, [factor](flumo_property_parts& own) { own.unit_factor = factor; }, remembered);
}

// The source is taken by value, so copying a property onto itself works. A scalar source goes
// through set_scalar with all its checks, and throws if it has no input yet.
void flumo_property::copy_data(flumo_property other) {
    if (other.has_scalar()) {
        set_scalar(other.get_scalar_float());
    } else if (has_string()) {
        // A copy takes the value whatever the list allows: it does not choose.
        set_stored_scalar(other.scalar);
        // Matches the item by its text, as the lists may be ordered differently: the source's item
        // 2, found third here, is stored as 3. Kinds that choose_text skips keep the number stored
        // just above.
        choose_text(other.get_selected_item(), false);
    } else if (has_table()) {
        // as_const selects the reading overload, so the source's table is not opened for writing.
        get_table().copy_table(std::as_const(other).get_table());
    }
}

// An entry with no rows for a table, or no text for anything else, leaves the present value alone.
void flumo_property::set_value_from_template(std::pair<std::string, flumo_prop_template> entry) {
    const flumo_prop_template& templ = entry.second;
    if (has_table()) {
        if (!templ.rows.empty()) {
            apply_template_table(templ.rows);
        }
        return;
    }
    if (templ.value.empty()) {
        return;
    }
    if (has_string()) {
        set_scalar(templ.value);
        return;
    }
    float value = 0.0f;
    try {
        value = flumo_stof(templ.value);
    } catch (const std::invalid_argument&) {
        // Flushed, so that the message stands where it belongs among what the
        // caller (a Python script, for one) writes itself.
        std::cout << "invalid stof argument" << std::flush;
        return;
    }
    // Outside the try block on purpose of order: a value that parses but is refused, such as one
    // below the minimum, throws to the caller instead of printing the message.
    set_scalar(value);
}

void flumo_property::apply_template_table(const std::vector<std::vector<std::string>>& rows) {
    // Template rows become columns, so each pass sees a column name followed by that column's
    // cells.
    for (const std::vector<std::string>& cells : transpose_rows(rows)) {
        const std::string& description = cells.front();
        // Tested through the reading table(), so a template with no known column never opens the
        // table for writing.
        if (!table().has_description(description)) {
            continue;
        }
        flumo_table& own = get_table();
        if (own.is_string_column(description)) {
            own.set_string_column(description,
                                  std::vector<std::string>(cells.begin() + 1, cells.end()));
            continue;
        }
        std::vector<float> values;
        values.reserve(cells.size() - 1);
        // Each cell adds exactly one value, which keeps later cells in their rows: 4, a cell
        // without a number, then 6 become 4, 4, 6.
        for (auto cell = cells.begin() + 1; cell != cells.end(); ++cell) {
            try {
                values.push_back(flumo_stof(*cell));
            } catch (const std::invalid_argument&) {
                // A cell without a number repeats the cell before it; the
                // first cell of a column has none and takes 0.
                std::cout << "invalid stof argument" << std::flush;
                values.push_back(values.empty() ? 0.0f : values.back());
            }
        }
        own.set_float_column(description, values);
    }
}

void flumo_property::set_description(const std::string& description) {
    set_shared(&flumo_property_type_data::description, description);
}

void flumo_property::set_hyo_postfix(const std::string& postfix) {
    set_shared(&flumo_property_type_data::hyo_postfix, postfix);
}

void flumo_property::set_unit_dim(const std::string& unit_dim) {
    set_shared(&flumo_property_type_data::unit_dim, unit_dim);
}

void flumo_property::set_index(int index) {
    set_shared(&flumo_property_type_data::index, index);
}

void flumo_property::set_hos_index(int index) {
    // Runs before the new index is stored, so keep_output_rows still sees the old one; setting the
    // same index again skips it.
    if (index != shared().hos_index) {
        keep_output_rows();
    }
    set_shared(&flumo_property_type_data::hos_index, index);
}

void flumo_property::set_property_spec_inp_fld(char code) {
    set_shared(&flumo_property_type_data::property_spec_inp_fld, code);
}

void flumo_property::set_con_point_quant(bool flag) {
    set_shared(&flumo_property_type_data::con_point_quant, flag);
}

void flumo_property::set_species_number(int number) {
    set_shared(&flumo_property_type_data::species_number, number);
}

void flumo_property::set_connection_point(int point) {
    set_shared(&flumo_property_type_data::connection_point, point);
}

bool flumo_property::is_input() const {
    return is_input_kind(shared().property_type);
}

bool flumo_property::is_output() const {
    const flumo_property_types type = shared().property_type;
    return type == HOS || type == COS || type == NOS;
}

bool flumo_property::has_series() const {
    const flumo_property_types type = shared().property_type;
    return type == GLO_QUANT || type == HOS || type == COS || type == NOS;
}

// True for the listed kinds unless the field code makes the property a table. HCS, the output
// kinds and GLO_QUANT fall to the default and have no scalar.
bool flumo_property::has_scalar() const {
    switch (shared().property_type) {
    case HIS:
    case HOV:
    case CIS:
    case COV:
    case NIS:
    case NOV:
    case GLOV:
    case MAO:
        return !has_table();
    default:
        return false;
    }
}

bool flumo_property::has_table() const {
    return is_table_field(shared().property_spec_inp_fld);
}

// Independent of the kind, so a HIS property with code 'C' answers true here and in has_scalar;
// the order of the tests in copy_data depends on that.
bool flumo_property::has_string() const {
    return shared().property_spec_inp_fld == 'C';
}

bool flumo_property::is_glo_quant() const {
    return shared().property_type == GLO_QUANT;
}
