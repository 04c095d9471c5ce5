/*
 * Checks how a property reads series and extremes out of a shared output record that it does not
 * keep alive. A test builds a six-row record, binds rows to a property, either one by one or
 * through its group index, and then reads them through the plain, element and pipe getters. Values
 * in the record encode their row, so a wrong row shows in the number read. The refusals are
 * compared by exception type and mostly by exact text, and they cover unbound elements, bad
 * indexes, a record that is gone and a disused component.
 */
#include "items/flumo_property.h"
#include "items/property_parts_setting.h"
#include "thrown_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The same text is expected when a row was not bound and when the record it was bound in no longer
// exists.
const char* const series_not_loaded = "Data is not loaded yet, please load data first";

// A record of six rows over three time steps; row r holds r*10 + t and its
// extremes r + 0.1 (min), r + 0.2 (max), r + 0.3 (time of min), r + 0.4.
std::shared_ptr<const flumo_output_record> make_record() {
    std::vector<std::vector<float>> values;
    std::vector<float> value_min, value_max, t_value_min, t_value_max;
    for (int r = 0; r < 6; ++r) {
        values.push_back({r * 10.0f, r * 10.0f + 1, r * 10.0f + 2});
        value_min.push_back(r + 0.1f);
        value_max.push_back(r + 0.2f);
        t_value_min.push_back(r + 0.3f);
        t_value_max.push_back(r + 0.4f);
    }
    // The maxima go before the minima, for the values and for the times. The four vectors have the
    // same type, so swapped arguments would compile and show only as wrong extremes.
    return flumo_output_record::of_rows(values, value_max, value_min, t_value_max, t_value_min);
}

// Starts with no elements, so it acts as a single quantity until a test sets a count. The kind
// alone does not make it a pipe.
flumo_property output_property(flumo_property_types kind = HOS) {
    return flumo_property(2, "Pressure", '0', 'G', "HOS", "pressure", kind, "p", 0.0f, 0.0f, 0.0f,
                          "", 0, ' ', 0);
}

TEST(PropertyOutput, SeriesAndExtremesOfASingleQuantity) {
    auto record = make_record();
    flumo_property p = output_property();
    p.set_series_by_ref(record, 2);
    p.set_extremes(record, 2);
    EXPECT_EQ(p.get_series(), (std::vector<float>{20, 21, 22}));
    EXPECT_FLOAT_EQ(p.get_extr_min(), 2.1f);
    EXPECT_FLOAT_EQ(p.get_extr_max(), 2.2f);
    EXPECT_FLOAT_EQ(p.get_extr_tmin(), 2.3f);
    EXPECT_FLOAT_EQ(p.get_extr_tmax(), 2.4f);
    // For extremes of a single quantity, element 0 means the plain value, and the pipe form holds
    // just that one. The series differ: there element 0 has a binding of its own.
    EXPECT_FLOAT_EQ(p.get_extr_max(0), 2.2f);
    EXPECT_EQ(p.get_extr_min_pipe().size(), 1u);
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { p.get_series(0); }), series_not_loaded)
        << "element 0 of a pipe series is another binding";
}

TEST(PropertyOutput, PipeElementsBindOneByOne) {
    auto record = make_record();
    flumo_property p = output_property(GLO_QUANT);
    p.set_number_of_elements(3);
    // A count of 3 means four places, 0 to 3, hence the loop up to and including 3. Element j
    // takes row 1 + j, so element 3 reads row 4, which starts at 40.
    for (int j = 0; j <= 3; ++j) {
        p.set_series_pipe_by_ref(j, record, 1 + j);
    }
    EXPECT_EQ(p.get_series(3), (std::vector<float>{40, 41, 42}));
    EXPECT_EQ(p.get_series_pipe().size(), 4u);
    EXPECT_EQ(p.get_series_pipe()[0], (std::vector<float>{10, 11, 12}));

    // Stops before element 3 on purpose, to leave one element without extremes.
    for (int j = 0; j < 3; ++j) {
        p.set_extremes(j, record, 1 + j);
    }
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { p.get_extr_max_pipe(); }), "Data not loaded")
        << "until every element is bound";
    p.set_extremes(3, record, 4);
    const std::vector<float> maxima = p.get_extr_max_pipe();
    ASSERT_EQ(maxima.size(), 4u);
    // Element 3 is bound to row 4, whose maximum is 4.2; below, element 2 is row 3 with its time
    // of minimum 3.3.
    EXPECT_FLOAT_EQ(maxima[3], 4.2f);
    EXPECT_FLOAT_EQ(p.get_extr_tmin(2), 3.3f);

    p.set_number_of_elements(4); // keeps the bound elements, the new one is unbound
    EXPECT_EQ(p.get_series(2), (std::vector<float>{30, 31, 32}));
    // With a count of 4, element 4 is within range, so the refusal says that it is not loaded and
    // not that the element does not exist.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { p.get_series(4); }), series_not_loaded);
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { p.get_extr_min_pipe(); }), "Data not loaded");
}

TEST(PropertyOutput, RefusalsWithTheirTexts) {
    auto record = make_record();
    flumo_property input(1, "Length", 'C', 'I', "HIS", "length", HIS, "L", 1.0f, 0.0f, 0.0f, "", 0,
                         'I', 0);
    flumo_property single = output_property();
    // Keeps the kind HOS and becomes a pipe by its element count, which the expected texts below
    // confirm.
    flumo_property pipe = output_property();
    pipe.set_number_of_elements(3);
    flumo_property unset;
    struct refusal {
        std::function<void()> call;
        std::string text;
    };
    // The cases separate a bad element number from an unbound one. A single quantity accepts
    // element 0 and reports missing data but refuses 1 as out of range; a pipe of 3 accepts up to
    // 3 and refuses 4. Texts that name the property use its description, which is "not available"
    // for a default one.
    const refusal cases[] = {
        {[&] { unset.get_extr_min(); }, "Data not loaded"},
        {[&] { unset.get_series(0); }, series_not_loaded},
        {[&] { unset.get_series(); }, series_not_loaded},
        {[&] { unset.get_series_pipe(); }, "not available does not belong to a pipe"},
        {[&] { single.get_series(1); }, "Element not within total number of elements"},
        {[&] { single.get_extr_tmax(-1); }, "Element not within total number of elements"},
        {[&] { pipe.get_extr_max(4); }, "Element not within total number of elements"},
        {[&] { pipe.get_series_pipe(); }, series_not_loaded},
        {[&] { input.set_series_by_ref(record, 0); }, "Length property has no series"},
        {[&] { input.set_series_pipe_by_ref(0, record, 0); }, "Length property has no series"},
        {[&] { single.set_series_pipe_by_ref(0, record, 0); }, "Pressure is not from a pipe"},
        {[&] { pipe.set_series_pipe_by_ref(5, record, 0); }, "Pressure has only 3 element"},
        {[&] { pipe.set_series_pipe_by_ref(-1, record, 0); }, "Pressure has only 3 element"},
        {[&] { pipe.set_extremes(4, record, 0); }, "Element not within total number of elements"},
    };
    for (const refusal& c : cases) {
        EXPECT_EQ(thrown_text<std::runtime_error>(c.call), c.text);
    }
}

TEST(PropertyOutput, RowsOutsideTheRecordAreRefusedAtBinding) {
    auto record = make_record();
    flumo_property p = output_property();
    // Valid rows are 0 to 5, so -1 and 6 lie just outside on either side. They are refused when
    // binding, before a getter could read past the record.
    for (int row : {-1, 6, 1000}) {
        EXPECT_THROW(p.set_series_by_ref(record, row), std::out_of_range) << row;
        EXPECT_THROW(p.set_extremes(record, row), std::out_of_range) << row;
    }
    EXPECT_THROW(p.set_series_by_ref(nullptr, 0), std::invalid_argument);
    // A record holds one extreme of each kind per row: one with fewer is
    // refused when it is made, so no binding can reach past them.
    EXPECT_THROW(flumo_output_record::of_rows({{1.0f}, {2.0f}}, {1.0f, 2.0f}, {1.0f, 2.0f}, {1.0f},
                                              {1.0f, 2.0f}),
                 std::invalid_argument);
    // The refused bindings must leave nothing behind, so the series still reads as not loaded.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { p.get_series(); }), series_not_loaded);
}

TEST(PropertyOutput, AnEmptiedCacheReadsAsNotLoadedAlsoInCopies) {
    auto record = make_record();
    flumo_property p = output_property(GLO_QUANT);
    p.set_number_of_elements(1);
    p.set_series_by_ref(record, 0);
    p.set_extremes(record, 0);
    p.set_series_pipe_by_ref(1, record, 1);
    // The copy takes over the bindings, and like the original it must not keep the record alive;
    // otherwise the reset below would have no effect on it.
    const flumo_property copy = p;
    EXPECT_EQ(copy.get_series(1), (std::vector<float>{10, 11, 12}));

    record.reset(); // the model empties its cache
    for (const flumo_property* q : {static_cast<const flumo_property*>(&p), &copy}) {
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { q->get_series(); }), series_not_loaded);
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { q->get_series(1); }), series_not_loaded);
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { q->get_extr_min(); }), "Data not loaded");
    }

    auto reloaded = make_record(); // a fresh record binds again
    // Binds the plain series alone. The extremes were bound in the old record and stay unavailable
    // until they are bound anew.
    p.set_series_by_ref(reloaded, 5);
    EXPECT_EQ(p.get_series(), (std::vector<float>{50, 51, 52}));
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { p.get_extr_min(); }), "Data not loaded")
        << "bindings into the old record are not carried over";
}

// Properties copied from one template, each bound to its own rows from its
// group index and its index among the item's rows.
TEST(PropertyOutput, OwnRowsFollowTheFirstRowAndAreShared) {
    // Each case names the pipe length, the two indexes that give the first row, and what that row
    // should read.
    struct own_rows {
        int elements;
        int group_index;
        int hos_index; // first row: group_index + hos_index - 1
        std::vector<float> first_series;
        float first_max;
    };
    // Traced for the third case: 1 + 2 - 1 = 2, so elements 0 to 2 read rows 2 to 4 and the first
    // series is 20, 21, 22. In the second case 4 + 2 - 1 = 5, the last row there is.
    const own_rows cases[] = {
        {0, 0, 1, {0, 1, 2}, 0.2f},    // first row of the record
        {0, 4, 2, {50, 51, 52}, 5.2f}, // last row
        {2, 1, 2, {20, 21, 22}, 2.2f}, // rows 2..4 along a pipe
        {2, 2, 2, {30, 31, 32}, 3.2f}, // rows 3..5: the pipe ends at the last row
    };
    auto record = make_record();
    // One object serves the bindings of the whole test, so properties that take an equal binding
    // can end up with the same shared parts.
    property_parts_setting::remembered_settings settings;
    for (const own_rows& c : cases) {
        SCOPED_TRACE(std::to_string(c.elements) + " elements from group index " +
                     std::to_string(c.group_index));
        flumo_property model_of_type = output_property(c.elements > 0 ? GLO_QUANT : HOS);
        model_of_type.set_number_of_elements(c.elements);
        model_of_type.set_hos_index(c.hos_index);
        flumo_property p = model_of_type;
        flumo_property other = model_of_type;
        p.set_group_index(c.group_index);
        // With group index 1 the first row equals hos_index, which is why the check further down
        // expects 10 * hos_index.
        other.set_group_index(1);
        p.bind_own_rows(record, settings);
        other.bind_own_rows(record, settings);
        // The two share their parts although they read different rows, so the row has to come from
        // each property's own group index and not from the shared binding.
        EXPECT_TRUE(p.shares_parts_with(other)) << "one binding for the type";
        if (c.elements == 0) {
            EXPECT_EQ(p.get_series(), c.first_series);
            EXPECT_FLOAT_EQ(p.get_extr_max(), c.first_max);
            // Binding own rows of a single quantity fills the plain series and leaves element 0
            // unbound, as binding by reference does.
            EXPECT_EQ(thrown_text<std::runtime_error>([&] { p.get_series(0); }), series_not_loaded);
        } else {
            const auto series = p.get_series_pipe();
            ASSERT_EQ(series.size(), static_cast<std::size_t>(c.elements) + 1);
            EXPECT_EQ(series[0], c.first_series);
            // Neighbouring rows differ by 10, so with 2 elements from row 2 the last element
            // starts at 20 + 20 = 40. The maxima below grow by 1 a row instead.
            EXPECT_EQ(p.get_series(c.elements).front(),
                      c.first_series.front() + 10.0f * c.elements);
            const auto maxima = p.get_extr_max_pipe();
            EXPECT_FLOAT_EQ(maxima.front(), c.first_max);
            EXPECT_FLOAT_EQ(maxima.back(), c.first_max + c.elements);
            EXPECT_EQ(thrown_text<std::runtime_error>([&] { p.get_series(); }), series_not_loaded)
                << "a pipe quantity has no plain series";
        }
        const std::vector<float> other_first =
            c.elements > 0 ? other.get_series(0) : other.get_series();
        EXPECT_EQ(other_first.front(), 10.0f * c.hos_index) << "its own first row";
        // Rows outside the record and kinds without a series are refused.
        flumo_property beyond = model_of_type;
        // Makes the last row 6, one past the end: the first row is 6 - elements, so with 2
        // elements the rows would be 4 to 6. This catches a check that looks at the first row
        // alone.
        beyond.set_group_index(7 - c.hos_index - c.elements);
        EXPECT_THROW(beyond.bind_own_rows(record, settings), std::out_of_range);
        // Makes the first row -1, just before the record.
        beyond.set_group_index(-c.hos_index);
        EXPECT_THROW(beyond.bind_own_rows(record, settings), std::out_of_range);
        EXPECT_THROW(p.bind_own_rows(nullptr, settings), std::invalid_argument);
    }
    flumo_property input(1, "Length", 'C', 'I', "HIS", "length", HIS, "L", 1.0f, 0.0f, 0.0f, "", 0,
                         'I', 0);
    input.set_group_index(1);
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { input.bind_own_rows(record, settings); }),
              "Length property has no series");
}

// Own rows stay where they were bound while the first row changes, end
// with the record, and follow a change of the element count as listed rows
// do.
TEST(PropertyOutput, OwnRowsKeepTheirPlaceUntilTheRecordGoes) {
    auto record = make_record();
    property_parts_setting::remembered_settings settings;
    flumo_property p = output_property(GLO_QUANT);
    p.set_number_of_elements(2);
    p.set_group_index(2);
    p.bind_own_rows(record, settings); // rows 1..3
    const flumo_property copy = p;
    // Recomputed from these values, the first row would be 4 + 3 - 1 = 6, outside the record.
    // Reading row 1 below proves that the bound place is kept.
    p.set_group_index(4);
    p.set_hos_index(3);
    EXPECT_EQ(p.get_series(0), (std::vector<float>{10, 11, 12}));
    EXPECT_FLOAT_EQ(p.get_extr_min(2), 3.1f);
    EXPECT_EQ(copy.get_series(2), (std::vector<float>{30, 31, 32}));

    flumo_property q = copy;
    q.set_number_of_elements(1); // element 2 goes
    q.set_number_of_elements(3); // and comes back unbound, as element 3
    EXPECT_EQ(q.get_series(1), (std::vector<float>{20, 21, 22}));
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { q.get_series(2); }), series_not_loaded);
    // One unbound element is enough to refuse the extremes of the whole pipe, although elements 0
    // and 1 still have theirs.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { q.get_extr_max_pipe(); }), "Data not loaded");
    // Binding a listed row by hand to a property that had own rows must not disturb elements 0 and
    // 1, which stay at rows 1 and 2.
    q.set_series_pipe_by_ref(3, record, 5); // one more listed row keeps the others
    EXPECT_EQ(q.get_series(3), (std::vector<float>{50, 51, 52}));
    EXPECT_EQ(q.get_series(0), (std::vector<float>{10, 11, 12}));

    // Dropping the last owner ends the rows for the property, its copy and the one with a mixed
    // binding alike.
    record.reset();
    for (const flumo_property* r : std::initializer_list<const flumo_property*>{&p, &copy, &q}) {
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { r->get_series(0); }), series_not_loaded);
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { r->get_extr_min(0); }), "Data not loaded");
    }
    flumo_property after = copy;
    // Changing the group index must cope with a record that is gone: the setter does not throw,
    // and reading afterwards gives the usual refusal.
    after.set_group_index(1); // no record to keep rows in
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { after.get_series(0); }), series_not_loaded);
}

TEST(PropertyOutput, DisusedRefusesEveryGetterEvenWhenBound) {
    auto record = make_record();
    flumo_property p = output_property();
    p.set_series_by_ref(record, 0);
    p.set_extremes(record, 0);
    p.set_disused(true);
    // Some of these calls would fail for another reason on a usable property: element 99 is out of
    // range, and a single quantity has no pipe series. Expecting one text for the list shows that
    // the disused flag is looked at first.
    const std::function<void()> getters[] = {
        [&] { p.get_series(); },         [&] { p.get_series(0); },
        [&] { p.get_series(99); },       [&] { p.get_series_pipe(); },
        [&] { p.get_extr_min(); },       [&] { p.get_extr_max(); },
        [&] { p.get_extr_tmin(); },      [&] { p.get_extr_tmax(); },
        [&] { p.get_extr_min(0); },      [&] { p.get_extr_max(0); },
        [&] { p.get_extr_tmin(0); },     [&] { p.get_extr_tmax(0); },
        [&] { p.get_extr_min_pipe(); },  [&] { p.get_extr_max_pipe(); },
        [&] { p.get_extr_tmin_pipe(); }, [&] { p.get_extr_tmax_pipe(); },
    };
    for (const auto& getter : getters) {
        EXPECT_EQ(thrown_text<std::runtime_error>(getter), "Component is disused");
    }
    // Moves the series from row 0 to row 1 while the property is disused. The read after clearing
    // the flag gives 10, 11, 12, so the binding did take effect.
    p.set_series_by_ref(record, 1); // setters do not look at the flag
    p.set_disused(false);
    EXPECT_EQ(p.get_series(), (std::vector<float>{10, 11, 12}));
}

} // namespace
