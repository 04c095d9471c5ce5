// One named quantity of a network item or of the case: an input value, a
// calculated specification, a choice, a table, or an output quantity whose
// series and extremes come from the model's output records.
//
// A large case holds millions of properties, each copied from its type's
// template. The data that is the same for every item of a type lives in a
// copy-on-write block shared by all copies; the table and the output
// bindings are shared the same way until a property changes them. Setting a
// value, a list, a table or a binding on one property never changes another.
#pragma once

#include "container/flumo_export.h"
#include "items/flumo_change_tracking.h"
#include "items/flumo_class_tag.h"
#include "items/flumo_copy_on_write.h"
#include "items/flumo_output_record.h"
#include "items/flumo_prop_template.h"
#include "items/flumo_property_types.h"
#include "items/flumo_table.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace property_parts_setting {
class remembered_settings;
}

// Unit tables of a case: for each unit dimension, each unit's factor.
using flumo_unit_tables = std::map<std::string, std::map<std::string, float>>;
// The unit in use for each unit dimension.
using flumo_units_in_use = std::map<std::string, std::string>;

// What every property copied from one template has in common.
struct flumo_property_type_data {
    flumo_property_types property_type = UNSET;
    std::string description = "not available";
    std::int32_t index = 0;
    std::int32_t hos_index = 0;
    char property_spec_code = ' ';
    char property_spec_inp_fld = ' ';
    char input_type_code = ' ';
    bool con_point_quant = true;
    std::string hyo_postfix = "-";
    std::string unit_dim = ".";
    std::string short_quant_name;
    std::string list_dependency;
    float default_input_value = 0.0f;
    float min_input_value = 0.0f;
    float max_input_value = 0.0f;
    std::int32_t view_list = 0;
    std::int32_t view_mask = 0;
    std::int32_t species_number = 0;
    std::int32_t connection_point = 0;
    std::vector<std::string> list; // items of a choice, in display order
    // A sensor's "Quantity" made for a measured item: for each entry of the
    // list whether that item has the property a save looks the entry up
    // by. Empty for every other choice, which takes any entry.
    std::vector<bool> measurable;
    bool measured_list = false;
};

// Where a property's output lies: one record of the model's output cache and
// rows in it. The handle is weak: once the model empties its cache the
// binding reads as not loaded. Row -1 marks an element that is not bound.
//
// The rows are listed, or they follow from the property's own first row k
// (its group index plus its index among its item's rows, less 1): row k for
// the series of an item, rows k+j for element j along a pipe. A binding of
// the second kind is the same for every property of one type bound to one
// record, so those properties share it.
struct flumo_output_binding {
    std::weak_ptr<const flumo_output_record> record;
    struct element_rows {
        std::int32_t pipe_series = -1;
        std::int32_t extremes = -1;
    };
    std::int32_t series_row = -1;
    std::vector<element_rows> elements; // per element 0..N, once one is bound
    // Rows from the first row: the series at k (when series_at_first), and
    // elements 0..first_row_elements-1 at k+j, their pipe series too when
    // pipe_series_at_first.
    bool rows_from_first = false;
    bool series_at_first = false;
    bool pipe_series_at_first = false;
    std::int32_t first_row_elements = 0;
};

// What a property holds besides its value, flags and cell: its type data,
// its table and its output binding, each shared copy-on-write with the
// property it was copied from, and its unit factor and element count, which
// most properties of one type have alike. They are shared together in one
// block, so that a copied property takes one word for them until it changes
// one.
struct flumo_property_parts;

// The last setting that properties sharing one parts block took without a
// table of remembered settings (property_parts_setting.h), and the parts it
// made: the block holds it, so that other copies taking the same setting
// take the same parts, and it goes with the block. A copy of the block's
// value remembers nothing, and a block written in place forgets. The block
// may be shared between threads: the entry is swapped under a lock bit.
class FLUMO_API flumo_parts_memo {
  public:
    using parts_handle = flumo_copy_on_write<flumo_property_parts, true>;

    flumo_parts_memo() = default;
    flumo_parts_memo(const flumo_parts_memo&) noexcept {}
    flumo_parts_memo& operator=(const flumo_parts_memo&) noexcept {
        forget();
        return *this;
    }
    ~flumo_parts_memo();

    // The parts that `setting` made, or an empty handle.
    parts_handle find(std::uint64_t setting) const;
    void remember(std::uint64_t setting, const parts_handle& after) const;
    void forget() noexcept;

  private:
    struct entry;
    std::uintptr_t lock() const noexcept;
    void unlock(std::uintptr_t held) const noexcept;

    mutable std::atomic<std::uintptr_t> bits{0}; // the entry's address and the lock bit
};

struct flumo_property_parts {
    flumo_copy_on_write<flumo_property_type_data> type_data;
    flumo_copy_on_write<flumo_table> table;
    flumo_copy_on_write<flumo_output_binding> output;
    float unit_factor = 0.0f;
    std::int32_t number_of_elements = 0;
    flumo_parts_memo last_setting;

    // Called when the block is written in place (flumo_copy_on_write).
    void written_in_place() noexcept { last_setting.forget(); }
};

class FLUMO_API flumo_property {
  public:
    inline static const std::string _object_name{flumo_class_names::property};
    static constexpr std::uint64_t class_tag = flumo_fnv1a_64(flumo_class_names::property);

    flumo_property();
    flumo_property(int index, const std::string& description, char spec_code, char input_field_code,
                   const std::string& hyo_postfix, const std::string& unit_dim,
                   flumo_property_types type, const std::string& short_quant_name,
                   float default_value, float min_value, float max_value,
                   const std::string& list_dependency, int view_list, char input_type_code,
                   int view_mask);

    // Values.
    float get_scalar_float() const;
    void set_scalar(float value);
    void set_scalar(const std::string& text);
    void set_scalar_by_ref(const float& value);
    std::string get_scalar_str() const;
    std::string get_selected_item() const;
    std::vector<std::string> get_list() const;
    void set_list(const std::vector<std::string>& items);
    std::string get_list_item(int position) const;
    // A sensor's quantity list with, for each entry, whether the measured
    // item can be measured by it; a choice that selects no measurable entry
    // is then refused before anything changes. set_list lifts that.
    void set_measured_list(const std::vector<std::string>& items,
                           const std::vector<bool>& measurable);
    // Whether the choice at the 1-based position may be selected.
    bool may_select(float position) const;
    // set_scalar without the refusal of an unmeasurable entry: for the
    // reader of a case, which gives the stored value before the list is
    // made again.
    void set_stored_scalar(float value);
    flumo_table& get_table();
    const flumo_table& get_table() const;
    std::vector<int> get_view_list_numbers() const;
    bool is_modified() const;
    void set_modified(bool m);
    // Clears the modified flag as set_modified(false) does and attaches the
    // property to the summary; gives whether the property has a table. In
    // the header: an item calls it for each of its properties, and most of
    // them have no table.
    bool clear_modified_and_attach(flumo_change_summary* summary) {
        set_flag(flumo_change_link::modified, false);
        change_link.attach(summary);
        if (!is_table_field(shared().property_spec_inp_fld)) {
            return false;
        }
        clear_table_modified();
        return true;
    }
    // From now on the property reports its changes to no summary
    // (flumo_change_tracking.h), as a copy of it does.
    void detach_changes() { change_link.detach(); }

    // Output. The getters refuse on a disused property before anything else.
    std::vector<float> get_series() const;
    std::vector<float> get_series(int element) const;
    std::vector<std::vector<float>> get_series_pipe() const;
    float get_extr_min() const;
    float get_extr_max() const;
    float get_extr_tmin() const;
    float get_extr_tmax() const;
    float get_extr_min(int element) const;
    float get_extr_max(int element) const;
    float get_extr_tmin(int element) const;
    float get_extr_tmax(int element) const;
    std::vector<float> get_extr_min_pipe() const;
    std::vector<float> get_extr_max_pipe() const;
    std::vector<float> get_extr_tmin_pipe() const;
    std::vector<float> get_extr_tmax_pipe() const;
    // Binding to rows of an output record; the record is referred to, not copied.
    void set_series_by_ref(const std::shared_ptr<const flumo_output_record>& record, int row);
    void set_series_pipe_by_ref(int element,
                                const std::shared_ptr<const flumo_output_record>& record, int row);
    void set_extremes(const std::shared_ptr<const flumo_output_record>& record, int row);
    void set_extremes(int element, const std::shared_ptr<const flumo_output_record>& record,
                      int row);
    // Binds the property to its own rows of the record, from its first row k
    // (its group index plus its index among its item's rows, less 1):
    // without elements the series and extremes of row k, along a pipe of N
    // elements the pipe series and extremes of rows k..k+N. The properties
    // of one type bound to one record share the binding. The rows must lie
    // in the record.
    void bind_own_rows(const std::shared_ptr<const flumo_output_record>& record);
    void set_number_of_elements(int n);
    // The same, taking the parts that the same count made before of the same
    // shared parts, as remembered in `remembered` (property_parts_setting.h).
    void set_number_of_elements(int n, property_parts_setting::remembered_settings& remembered);

    // Other operations.
    void settype();
    void set_unit_factor(const flumo_unit_tables& unit_tables, const flumo_units_in_use& units);
    // The factor that set_unit_factor(unit_tables, units) sets.
    float unit_factor_in(const flumo_unit_tables& unit_tables,
                         const flumo_units_in_use& units) const;
    void set_unit_factor(float factor);
    // The same, taking the parts that the same factor made before of the
    // same shared parts, as remembered in `remembered`: for the setting of
    // the factors of many items (property_parts_setting.h).
    void set_unit_factor(float factor, property_parts_setting::remembered_settings& remembered);
    float get_unit_factor() const { return parts.read().unit_factor; }
    void copy_data(flumo_property other);
    void set_value_from_template(std::pair<std::string, flumo_prop_template> entry);

    // Plain accessors; none of the setters touches the modified flag.
    std::string get_description() const { return shared().description; }
    void set_description(const std::string& description);
    std::string get_hyo_postfix() const { return shared().hyo_postfix; }
    void set_hyo_postfix(const std::string& postfix);
    std::string get_unit_dim() const { return shared().unit_dim; }
    // The unit dimension where the property's type data keeps it: properties
    // copied from one template give the same object until one of them
    // changes its type data.
    const std::string& unit_dim_in_type_data() const { return shared().unit_dim; }
    void set_unit_dim(const std::string& unit_dim);
    std::string get_short_quant_name() const { return shared().short_quant_name; }
    std::string get_list_dependency() const { return shared().list_dependency; }
    int get_index() const { return shared().index; }
    void set_index(int index);
    int get_group_index() const { return group_index; }
    void set_group_index(int index) {
        if (index != group_index) {
            keep_output_rows();
        }
        group_index = index;
    }
    int get_hos_index() const { return shared().hos_index; }
    void set_hos_index(int index);
    char get_property_spec_code() const { return shared().property_spec_code; }
    char get_property_spec_inp_fld() const { return shared().property_spec_inp_fld; }
    void set_property_spec_inp_fld(char code);
    flumo_property_types get_property_type() const { return shared().property_type; }
    // What the property has in common with every copy of its template, for
    // a pass that reads several of its fields.
    const flumo_property_type_data& type_data() const { return shared(); }
    // Whether an input field letter is that of a table (has_table).
    static bool is_table_field(char input_field) {
        return input_field == 'S' || input_field == 'T' || input_field == 'N';
    }
    float get_default_input_value() const { return shared().default_input_value; }
    float get_min_input_value() const { return shared().min_input_value; }
    float get_max_input_value() const { return shared().max_input_value; }
    int get_number_of_elements() const { return parts.read().number_of_elements; }
    bool get_spec_status() const { return change_link.is_set(flumo_change_link::spec_status); }
    void set_spec_status(bool status) { set_flag(flumo_change_link::spec_status, status); }
    bool is_con_point_quant() const { return shared().con_point_quant; }
    void set_con_point_quant(bool flag);
    char get_input_type_code() const { return shared().input_type_code; }
    int get_view_mask() const { return shared().view_mask; }
    void set_disused(bool flag) { set_flag(flumo_change_link::disused, flag); }
    int get_species_number() const { return shared().species_number; }
    void set_species_number(int number);
    int get_connection_point() const { return shared().connection_point; }
    void set_connection_point(int point);
    std::uint64_t flm_get_hash() const { return hash; }

    bool is_input() const;
    bool is_output() const;
    bool has_series() const;
    bool has_scalar() const;
    bool has_table() const;
    bool has_string() const;
    bool is_glo_quant() const;

    // Whether two properties still share their per-type data (for memory tests).
    bool shares_type_data_with(const flumo_property& other) const {
        return parts.read().type_data.shares_with(other.parts.read().type_data);
    }
    // Whether two properties share all they hold besides their value, flags
    // and cell (for memory tests).
    bool shares_parts_with(const flumo_property& other) const {
        return parts.shares_with(other.parts);
    }

  private:
    // The input check follows choice selections even where they have no input.
    friend class flumo_item;

    const flumo_property_type_data& shared() const { return parts.read().type_data.read(); }
    const flumo_table& table() const { return parts.read().table.read(); }
    const flumo_output_binding& output() const { return parts.read().output.read(); }
    flumo_output_binding& output_for_write() { return parts.write().output.write(); }
    // Every setter of a flag goes through here; the item's change summary
    // learns of the change (flumo_change_link::set).
    void set_flag(flumo_change_link::flag which, bool on) {
        const flumo_property_types type = shared().property_type;
        change_link.set(which, on, type == HIS || type == CIS || type == NIS);
    }
    void refuse_unmeasurable(float position) const;
    void assign_choice(float position);
    // set_scalar(text), refusing an unmeasurable entry when `refuse` is set.
    void choose_text(const std::string& text, bool refuse);
    // Sets a shared field, unsharing only when the value really changes.
    template <class Field, class Value>
    void set_shared(Field flumo_property_type_data::*field, const Value& value) {
        if (!(shared().*field == value)) {
            parts.write().type_data.write().*field = value;
        }
    }
    void set_factor_parts(float factor, property_parts_setting::remembered_settings* remembered);
    void set_element_count_parts(int n, property_parts_setting::remembered_settings* remembered);
    // Changes the parts through change(parts) as a setting named by
    // `setting` (a kind in the high word and a value in the low one). A
    // property that shares its parts with others takes the block that the
    // same setting made of the same shared block before, while it is
    // remembered, so that the properties copied from one template that take
    // one setting keep sharing. Without `remembered`, the shared block's own
    // memory of its last setting serves (flumo_parts_memo).
    template <class Change>
    void set_parts(std::uint64_t setting, Change change,
                   property_parts_setting::remembered_settings* remembered);
    // Clears the modified flag of the property's table.
    void clear_table_modified();
    void refuse_if_disused() const;
    void check_element(int element) const;
    // Lists the rows of a binding that follow from the first row, while its
    // record is held: for a change of the group index or of the index among
    // the item's rows, which must not move them.
    void keep_output_rows();
    // The rows bound for the series and for an element; -1 where unbound.
    std::int32_t bound_series_row() const;
    flumo_output_binding::element_rows bound_rows(int element) const;
    // Copy of a row of the bound record's values; refuses when not loaded.
    std::vector<float> series_cells(std::int32_t row) const;
    float extreme(int element, flumo_output_record::extreme which) const;
    float extreme_at(int element, flumo_output_record::extreme which) const;
    std::vector<float> extreme_pipe(flumo_output_record::extreme which) const;
    // The binding, pointed at the record after the row was checked against it.
    flumo_output_binding& binding_for(const std::shared_ptr<const flumo_output_record>& record,
                                      int row);
    void apply_template_table(const std::vector<std::vector<std::string>>& rows);

    std::uint64_t hash = class_tag;
    // Marked when a reference to the table is handed out: a copy of the
    // property then takes its own table, and the mark moves with the parts.
    flumo_copy_on_write<flumo_property_parts, true> parts;
    // Holds the modified, input and disused flags beside the summary; they
    // change through set_flag alone.
    flumo_change_link change_link;
    float scalar = -999.0f; // -999 means no value; for a choice the 1-based position
    std::int32_t group_index = 0;
};

// Property sets by description: kept with the property for the code that
// builds and copies them.
#include "items/flumo_property_map.h"
