#include "items/flumo_property.h"
#include "thrown_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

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
    return flumo_output_record::of_rows(values, value_max, value_min, t_value_max, t_value_min);
}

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
    EXPECT_FLOAT_EQ(p.get_extr_max(0), 2.2f);
    EXPECT_EQ(p.get_extr_min_pipe().size(), 1u);
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { p.get_series(0); }), series_not_loaded)
        << "element 0 of a pipe series is another binding";
}

TEST(PropertyOutput, PipeElementsBindOneByOne) {
    auto record = make_record();
    flumo_property p = output_property(GLO_QUANT);
    p.set_number_of_elements(3);
    for (int j = 0; j <= 3; ++j) {
        p.set_series_pipe_by_ref(j, record, 1 + j);
    }
    EXPECT_EQ(p.get_series(3), (std::vector<float>{40, 41, 42}));
    EXPECT_EQ(p.get_series_pipe().size(), 4u);
    EXPECT_EQ(p.get_series_pipe()[0], (std::vector<float>{10, 11, 12}));

    for (int j = 0; j < 3; ++j) {
        p.set_extremes(j, record, 1 + j);
    }
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { p.get_extr_max_pipe(); }), "Data not loaded")
        << "until every element is bound";
    p.set_extremes(3, record, 4);
    const std::vector<float> maxima = p.get_extr_max_pipe();
    ASSERT_EQ(maxima.size(), 4u);
    EXPECT_FLOAT_EQ(maxima[3], 4.2f);
    EXPECT_FLOAT_EQ(p.get_extr_tmin(2), 3.3f);

    p.set_number_of_elements(4); // keeps the bound elements, the new one is unbound
    EXPECT_EQ(p.get_series(2), (std::vector<float>{30, 31, 32}));
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { p.get_series(4); }), series_not_loaded);
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { p.get_extr_min_pipe(); }), "Data not loaded");
}

TEST(PropertyOutput, RefusalsWithTheirTexts) {
    auto record = make_record();
    flumo_property input(1, "Length", 'C', 'I', "HIS", "length", HIS, "L", 1.0f, 0.0f, 0.0f, "", 0,
                         'I', 0);
    flumo_property single = output_property();
    flumo_property pipe = output_property();
    pipe.set_number_of_elements(3);
    flumo_property unset;
    struct refusal {
        std::function<void()> call;
        std::string text;
    };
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
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { p.get_series(); }), series_not_loaded);
}

TEST(PropertyOutput, AnEmptiedCacheReadsAsNotLoadedAlsoInCopies) {
    auto record = make_record();
    flumo_property p = output_property(GLO_QUANT);
    p.set_number_of_elements(1);
    p.set_series_by_ref(record, 0);
    p.set_extremes(record, 0);
    p.set_series_pipe_by_ref(1, record, 1);
    const flumo_property copy = p;
    EXPECT_EQ(copy.get_series(1), (std::vector<float>{10, 11, 12}));

    record.reset(); // the model empties its cache
    for (const flumo_property* q : {static_cast<const flumo_property*>(&p), &copy}) {
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { q->get_series(); }), series_not_loaded);
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { q->get_series(1); }), series_not_loaded);
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { q->get_extr_min(); }), "Data not loaded");
    }

    auto reloaded = make_record(); // a fresh record binds again
    p.set_series_by_ref(reloaded, 5);
    EXPECT_EQ(p.get_series(), (std::vector<float>{50, 51, 52}));
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { p.get_extr_min(); }), "Data not loaded")
        << "bindings into the old record are not carried over";
}

TEST(PropertyOutput, DisusedRefusesEveryGetterEvenWhenBound) {
    auto record = make_record();
    flumo_property p = output_property();
    p.set_series_by_ref(record, 0);
    p.set_extremes(record, 0);
    p.set_disused(true);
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
    p.set_series_by_ref(record, 1); // setters do not look at the flag
    p.set_disused(false);
    EXPECT_EQ(p.get_series(), (std::vector<float>{10, 11, 12}));
}

} // namespace
