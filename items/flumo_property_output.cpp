// The output side of a property: bindings to rows of the model's output
// records and the getters that read through them.
#include "items/flumo_property.h"
#include "items/property_parts_setting.h"

#include <climits>
#include <cstdint>
#include <stdexcept>

namespace {

const char* const series_not_loaded = "Data is not loaded yet, please load data first";
// Covers a released record as well as an unbound row. The series getters report the same two cases
// with the longer text above.
const char* const extremes_not_loaded = "Data not loaded";

using element_rows = flumo_output_binding::element_rows;

// The rows bound for an element of a listed binding; unbound rows for an
// element not yet sized.
element_rows listed_rows_of(const flumo_output_binding& binding, int element) {
    if (element < 0 || static_cast<std::size_t>(element) >= binding.elements.size()) {
        return {};
    }
    return binding.elements[static_cast<std::size_t>(element)];
}

// A row number that fits a binding, or -1.
std::int32_t bound_row(std::int64_t row) {
    // 2147483647 passes and 2147483648 becomes -1, so the cast cannot wrap to some other row.
    return row >= 0 && row <= INT32_MAX ? static_cast<std::int32_t>(row) : -1;
}

// The rows of an element of a binding whose rows follow from the first row.
element_rows rows_from_first(const flumo_output_binding& binding, std::int64_t first, int element) {
    // first_row_elements counts the elements that were bound, so an element added later reads as
    // unbound even if the record has a row at that place.
    if (element < 0 || element >= binding.first_row_elements) {
        return {};
    }
    // With first 11 and element 2 the row is 13. The extremes row is given even where the pipe
    // series is not, since a property without elements keeps its extremes at element 0.
    const std::int32_t row = bound_row(first + element);
    return {binding.pipe_series_at_first ? row : -1, row};
}

// The rows of an element, the element list sized to elements 0..N first.
element_rows& rows_for(flumo_output_binding& binding, int element, int number_of_elements) {
    // resize() keeps the entries already bound. The callers have checked that element lies in
    // 0..number_of_elements, so the index below is within the list.
    binding.elements.resize(static_cast<std::size_t>(number_of_elements) + 1);
    return binding.elements[static_cast<std::size_t>(element)];
}

} // namespace

// The public getters call this first, so disuse is reported before a wrong element or a missing
// record. The binding setters in this file do not call it.
void flumo_property::refuse_if_disused() const {
    if (change_link.is_set(flumo_change_link::disused)) {
        throw std::runtime_error("Component is disused");
    }
}

// N elements have N + 1 valid numbers: with 3 elements, 3 is accepted and 4 is refused. Without
// elements, 0 is the one number accepted.
void flumo_property::check_element(int element) const {
    if (element < 0 || element > get_number_of_elements()) {
        throw std::runtime_error("Element not within total number of elements");
    }
}

std::vector<float> flumo_property::series_cells(std::int32_t row) const {
    // The binding does not keep its record alive, so lock() gives null once the record has no
    // owner. The shared pointer taken here holds it until the cells are copied.
    std::shared_ptr<const flumo_output_record> record = output().record.lock();
    if (!record || !record->holds_row(row)) {
        throw std::runtime_error(series_not_loaded);
    }
    if (record->values_per_row() == 0) {
        return {};
    }
    const float* cells = record->row(row);
    return std::vector<float>(cells, cells + record->values_per_row());
}

// Gives -1 where no series of the whole property is bound. That includes a first-row binding made
// for a property with elements, whose rows are pipe series instead.
std::int32_t flumo_property::bound_series_row() const {
    const flumo_output_binding& binding = output();
    if (!binding.rows_from_first) {
        return binding.series_row;
    }
    // With group_index 10 and hos_index 2 the row is 11. It is worked out at each read, so a
    // change of either index moves the rows of such a binding unless keep_output_rows() ran
    // before.
    return binding.series_at_first ? bound_row(std::int64_t{group_index} + shared().hos_index - 1)
                                   : -1;
}

element_rows flumo_property::bound_rows(int element) const {
    const flumo_output_binding& binding = output();
    if (!binding.rows_from_first) {
        return listed_rows_of(binding, element);
    }
    return rows_from_first(binding, std::int64_t{group_index} + shared().hos_index - 1, element);
}

// Turns a first-row binding into a listed one with the same rows. It has to run while group_index
// and hos_index still have the values the binding was made for, as the rows are calculated from
// them.
void flumo_property::keep_output_rows() {
    const flumo_output_binding& binding = output();
    // Rows in a record that is gone read as not loaded wherever they lie.
    if (!binding.rows_from_first || binding.record.expired()) {
        return;
    }
    // The list is built apart, because bound_series_row() and bound_rows() read the old binding
    // through output() until the last line replaces it.
    flumo_output_binding listed;
    listed.record = binding.record;
    listed.series_row = bound_series_row();
    for (int element = 0; element < binding.first_row_elements; ++element) {
        listed.elements.push_back(bound_rows(element));
    }
    output_for_write() = std::move(listed);
}

float flumo_property::extreme(int element, flumo_output_record::extreme which) const {
    std::shared_ptr<const flumo_output_record> record = output().record.lock();
    const std::int32_t row = bound_rows(element).extremes;
    if (!record || !record->holds_row(row)) {
        throw std::runtime_error(extremes_not_loaded);
    }
    return record->extreme_of(which, row);
}

std::vector<float> flumo_property::extreme_pipe(flumo_output_record::extreme which) const {
    refuse_if_disused();
    std::vector<float> values;
    values.reserve(static_cast<std::size_t>(get_number_of_elements()) + 1);
    // One unbound element makes extreme() throw, so the caller gets the full list or an error.
    // Without elements the result is a single value.
    for (int element = 0; element <= get_number_of_elements(); ++element) {
        values.push_back(extreme(element, which));
    }
    return values;
}

float flumo_property::extreme_at(int element, flumo_output_record::extreme which) const {
    refuse_if_disused();
    check_element(element);
    return extreme(element, which);
}

std::vector<float> flumo_property::get_series() const {
    refuse_if_disused();
    return series_cells(bound_series_row());
}

std::vector<float> flumo_property::get_series(int element) const {
    refuse_if_disused();
    check_element(element);
    return series_cells(bound_rows(element).pipe_series);
}

std::vector<std::vector<float>> flumo_property::get_series_pipe() const {
    refuse_if_disused();
    // Unlike extreme_pipe(), this refuses a property without elements, whose one series is read
    // with get_series().
    if (get_number_of_elements() == 0) {
        throw std::runtime_error(get_description() + " does not belong to a pipe");
    }
    std::vector<std::vector<float>> series;
    series.reserve(static_cast<std::size_t>(get_number_of_elements()) + 1);
    for (int element = 0; element <= get_number_of_elements(); ++element) {
        series.push_back(series_cells(bound_rows(element).pipe_series));
    }
    return series;
}

// The getters without an element number read element 0, the entry that set_extremes() without an
// element writes.
float flumo_property::get_extr_min() const {
    return extreme_at(0, flumo_output_record::value_min);
}
float flumo_property::get_extr_max() const {
    return extreme_at(0, flumo_output_record::value_max);
}
float flumo_property::get_extr_tmin() const {
    return extreme_at(0, flumo_output_record::t_value_min);
}
float flumo_property::get_extr_tmax() const {
    return extreme_at(0, flumo_output_record::t_value_max);
}

float flumo_property::get_extr_min(int element) const {
    return extreme_at(element, flumo_output_record::value_min);
}
float flumo_property::get_extr_max(int element) const {
    return extreme_at(element, flumo_output_record::value_max);
}
float flumo_property::get_extr_tmin(int element) const {
    return extreme_at(element, flumo_output_record::t_value_min);
}
float flumo_property::get_extr_tmax(int element) const {
    return extreme_at(element, flumo_output_record::t_value_max);
}

std::vector<float> flumo_property::get_extr_min_pipe() const {
    return extreme_pipe(flumo_output_record::value_min);
}
std::vector<float> flumo_property::get_extr_max_pipe() const {
    return extreme_pipe(flumo_output_record::value_max);
}
std::vector<float> flumo_property::get_extr_tmin_pipe() const {
    return extreme_pipe(flumo_output_record::t_value_min);
}
std::vector<float> flumo_property::get_extr_tmax_pipe() const {
    return extreme_pipe(flumo_output_record::t_value_max);
}

// Both refusals come before the binding is touched, so a failed call leaves earlier bindings
// readable. On return the binding is in listed form and refers to the given record; the caller
// then stores its row in it.
flumo_output_binding&
flumo_property::binding_for(const std::shared_ptr<const flumo_output_record>& record, int row) {
    if (!record) {
        throw std::invalid_argument(get_description() +
                                    " cannot be bound to a missing output record");
    }
    if (!record->holds_row(row)) {
        throw std::out_of_range(get_description() + " output row " + std::to_string(row) +
                                " is outside the output record");
    }
    // Rows bound from the first row are listed before one more is bound.
    keep_output_rows();
    flumo_output_binding& binding = output_for_write();
    // Bindings into another (older) record are dropped: one property reads
    // from one record at a time.
    if (binding.record.lock() != record) {
        binding = flumo_output_binding{};
        binding.record = record;
    }
    return binding;
}

// Binds the rows of elements 0..N at once without listing them. The binding holds no row number,
// so properties with the same element count have equal bindings to a record, and each works out
// its rows from its own indices.
void flumo_property::bind_own_rows(const std::shared_ptr<const flumo_output_record>& record,
                                   property_parts_setting::remembered_settings& remembered) {
    if (!has_series()) {
        throw std::runtime_error(get_description() + " property has no series");
    }
    if (!record) {
        throw std::invalid_argument(get_description() +
                                    " cannot be bound to a missing output record");
    }
    const std::int64_t first = std::int64_t{group_index} + shared().hos_index - 1;
    const int elements = get_number_of_elements();
    // Testing both ends covers the rows between: first 11 with 3 elements needs rows 11 to 14. The
    // upper limit keeps bound_row() from turning a later row into -1.
    if (!record->holds_row(first) || !record->holds_row(first + elements) ||
        first + elements > INT32_MAX) {
        throw std::out_of_range(get_description() + " output row " + std::to_string(first) +
                                " is outside the output record");
    }
    flumo_output_binding bound;
    bound.record = record;
    bound.rows_from_first = true;
    // Without elements the row holds the one series of the property; with elements the rows are
    // pipe series. Extremes are bound in both cases.
    bound.series_at_first = elements == 0;
    bound.pipe_series_at_first = elements > 0;
    bound.first_row_elements = elements + 1;
    auto bind = [&bound](flumo_property_parts& own) {
        own.output = flumo_copy_on_write<flumo_output_binding>(bound);
    };
    set_parts(property_parts_setting::own_output_rows(record->serial()), bind, &remembered);
    // A remembered binding made for an earlier record of the same serial (the
    // serials came round) is not this one.
    if (output().record.lock() != record) {
        bind(parts.write());
    }
}

void flumo_property::set_series_by_ref(const std::shared_ptr<const flumo_output_record>& record,
                                       int row) {
    if (!has_series()) {
        throw std::runtime_error(get_description() + " property has no series");
    }
    binding_for(record, row).series_row = row;
}

void flumo_property::set_series_pipe_by_ref(
    int element, const std::shared_ptr<const flumo_output_record>& record, int row) {
    if (!has_series()) {
        throw std::runtime_error(get_description() + " property has no series");
    }
    if (get_number_of_elements() <= 0) {
        throw std::runtime_error(get_description() + " is not from a pipe");
    }
    // Tested before binding_for(), which may drop the bindings to another record: a wrong element
    // must not cost the property its rows.
    if (element < 0 || element > get_number_of_elements()) {
        throw std::runtime_error(get_description() + " has only " +
                                 std::to_string(get_number_of_elements()) + " element");
    }
    flumo_output_binding& binding = binding_for(record, row);
    rows_for(binding, element, get_number_of_elements()).pipe_series = row;
}

void flumo_property::set_extremes(const std::shared_ptr<const flumo_output_record>& record,
                                  int row) {
    set_extremes(0, record, row);
}

void flumo_property::set_extremes(int element,
                                  const std::shared_ptr<const flumo_output_record>& record,
                                  int row) {
    // Checked before binding_for() for the same reason. Element 0 is accepted here even for a
    // property without elements.
    check_element(element);
    flumo_output_binding& binding = binding_for(record, row);
    rows_for(binding, element, get_number_of_elements()).extremes = row;
}

void flumo_property::set_number_of_elements(
    int n, property_parts_setting::remembered_settings& remembered) {
    set_element_count_parts(n, &remembered);
}

void flumo_property::set_element_count_parts(
    int n, property_parts_setting::remembered_settings* remembered) {
    if (n < 0) {
        throw std::invalid_argument(get_description() + " cannot have " + std::to_string(n) +
                                    " elements");
    }
    if (n == get_number_of_elements()) {
        return;
    }
    set_parts(
        property_parts_setting::element_count(n),
        [n](flumo_property_parts& own) {
            own.number_of_elements = n;
            // Entries below n + 1 are kept; new elements start unbound.
            const flumo_output_binding& binding = own.output.read();
            if (binding.rows_from_first) {
                // The count is cut but not raised. Bound with 5 elements it is 6; setting 2 makes
                // it 3, and going back to 5 leaves it 3, so elements 3 to 5 read as unbound.
                if (binding.first_row_elements > n + 1) {
                    own.output.write().first_row_elements = n + 1;
                }
            } else if (!binding.elements.empty()) {
                // An empty list is left empty, since listed_rows_of() treats a missing entry as
                // unbound.
                own.output.write().elements.resize(static_cast<std::size_t>(n) + 1);
            }
        },
        remembered);
}
