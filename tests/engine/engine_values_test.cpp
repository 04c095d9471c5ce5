// Values, vectors and times exchanged with the engine library, and the
// handles the driver keeps for them.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "engine_test_access.h"
#include "platform/engine/flumo_engine_native_testing.h"
#include "tests/support/thrown_text.h"

namespace {

// Checks the numbers the engine exchanges with a library whose values follow from its handles, and
// counts the library calls behind them. Set-up opens a case, binds the engine to its model and
// empties the call log, so that counts start at zero in each test. A name is checked against the
// model first, then turned into handles that the engine keeps, and those select the value. Closing
// the engine drops the handles, and the tests bind a model again before the next read.
class engine_values_test : public engine_fixture {
  protected:
    void SetUp() override {
        engine_fixture::SetUp();
        model = open_case();
        bind(engine(), *model);
        clear_log();
    }

    // Counts log lines that begin with the name, so the arguments logged after it do not matter. A
    // longer entry point name with the same beginning would be counted too.
    long calls_of(const std::string& entry_point) {
        const auto log = call_log();
        return std::count_if(log.begin(), log.end(), [&](const std::string& line) {
            return line.rfind(entry_point, 0) == 0;
        });
    }

    // The strings are taken by value, so tests can pass literals while set_value receives named,
    // modifiable strings.
    void set(std::string spec, std::string property, double value) {
        engine().set_value(spec, property, value);
    }

    std::unique_ptr<flumo_model> model;
};

// The expected time step is written as double(0.01f) because a float widened to double is not
// 0.01: the gap is far beyond the few units in the last place that EXPECT_DOUBLE_EQ allows.
struct value_case {
    const char* spec;
    const char* property;
    double value;
};

// The library's values as it documents them: the case's times, the pipe's
// element count, 1000 * component handle + property handle for the rest.
const value_case library_values[] = {
    {"GENERAL", "Start time", 0.0},          {"GENERAL", "End time", 100.0},
    {"GENERAL", "Time step", double(0.01f)}, {"GENERAL", "Current time", 0.0},
    {"Pipe P1", "Geometry input", 1001.0},   {"Pipe P1", "Length", 1002.0},
    {"Pipe P1", "Pipe element count", 4.0},  {"Pipe P1", "Flow velocity", 1022.0},
    {"Valve V1", "Inner diameter", 2001.0},  {"Sensor S1", "Quantity", 3001.0},
    {"Sensor S1", "Measured value", 3003.0},
};

// For example, Flow velocity of the pipe is 1022: component handle 1 times 1000 plus property
// handle 22. A mixed-up component or property therefore shows in the number itself.
TEST_F(engine_values_test, ValuesByComponentAndPropertyName) {
    for (const value_case& expected : library_values) {
        EXPECT_DOUBLE_EQ(engine().get_value(expected.spec, expected.property), expected.value)
            << expected.spec << " / " << expected.property;
    }
}

TEST_F(engine_values_test, ValueSetIsTheValueReadBack) {
    set("Pipe P1", "Length", 250.5);
    set("Sensor S1", "Quantity", -3.0);
    EXPECT_DOUBLE_EQ(engine().get_value("Pipe P1", "Length"), 250.5);
    EXPECT_DOUBLE_EQ(engine().get_value("Sensor S1", "Quantity"), -3.0);
    // The component forms use the component's complete name spec.
    flumo_component& valve = model->get_component("Valve V1");
    std::string diameter = "Inner diameter";
    engine().set_value(valve, diameter, 0.3);
    EXPECT_DOUBLE_EQ(engine().get_value(valve, diameter), 0.3);
    EXPECT_DOUBLE_EQ(engine().get_value("Valve V1", diameter), 0.3);
}

TEST_F(engine_values_test, ComponentNotInTheModelIsRefusedByTheModel) {
    EXPECT_EQ(thrown_text<std::invalid_argument>([&] { engine().get_value("Pipe P9", "Length"); }),
              "Pipe P9does not exist in FlumoModel object");
    // The empty log shows that the name is refused before any library call, and the empty cache
    // that a failed lookup leaves no entry behind.
    EXPECT_TRUE(call_log().empty());
    EXPECT_TRUE(flumo_engine_test_access::handle_cache(engine()).empty());
}

// Three reads and one write touch two properties of one pipe, which gives one component handle and
// two property handles. The values are not cached: all three reads reach FLM_GETVALUES.
TEST_F(engine_values_test, HandlesAreAskedForOncePerComponentAndProperty) {
    engine().get_value("Pipe P1", "Length");
    engine().get_value("Pipe P1", "Length");
    set("Pipe P1", "Length", 3.0);
    engine().get_value("Pipe P1", "Wave speed");
    EXPECT_EQ(calls_of("FLM_GETCOMPONENTHANDLE"), 1);
    EXPECT_EQ(calls_of("FLM_GETPROPERTYHANDLE"), 2);
    EXPECT_EQ(calls_of("FLM_GETVALUES"), 3);
}

// The log is not cleared in between, so the 2 is one request before closing and one after it.
TEST_F(engine_values_test, HandlesAreAskedForAgainAfterClosing) {
    engine().get_value("Pipe P1", "Length");
    engine().close_engine();
    bind(engine(), *model);
    engine().get_value("Pipe P1", "Length");
    EXPECT_EQ(calls_of("FLM_GETCOMPONENTHANDLE"), 2);
    EXPECT_EQ(calls_of("FLM_GETPROPERTYHANDLE"), 2);
}

// The first read puts pipe handle 1 in the cache. In the second case handle 1 is the valve, so a
// handle kept too long would give 1002 for the pipe instead of 2002.
TEST_F(engine_values_test, SecondCaseGetsHandlesOfItsOwn) {
    EXPECT_DOUBLE_EQ(engine().get_value("Pipe P1", "Length"), 1002.0);
    engine().close_engine();
    // The same names in another order: the pipe is handle 2 there.
    auto other = open_case({{1, "VLV1", "V1"}, {2, "PIPE1", "P1", 4}}, "other.hyi");
    bind(engine(), *other);
    EXPECT_DOUBLE_EQ(engine().get_value("Pipe P1", "Length"), 2002.0);
    EXPECT_DOUBLE_EQ(engine().get_value("Valve V1", "Inner diameter"), 1001.0);
}

// Four elements have five boundaries, hence five entries, and the library counts up from the
// property's single value. The valve has no element count, so no size can be worked out for it.
TEST_F(engine_values_test, VectorHasAnEntryPerElementBoundary) {
    EXPECT_EQ(engine().get_vector("Pipe P1", "Flow velocity"),
              (std::vector<double>{1022, 1023, 1024, 1025, 1026}));
    EXPECT_EQ(engine().get_vector(model->get_component("Pipe P1"), "Length"),
              (std::vector<double>{1002, 1003, 1004, 1005, 1006}));
    EXPECT_EQ(
        thrown_text<std::runtime_error>([&] { engine().get_vector("Valve V1", "Inner diameter"); }),
        "Pipe element count does not exist");
}

// A count of 2.7 is cut to 2 and gives 3 entries. The count is read anew for each vector, so a
// changed value takes effect at once.
TEST_F(engine_values_test, VectorSizeIsTheTruncatedElementCountPlusOne) {
    const struct {
        double element_count;
        std::size_t size;
    } counts[] = {{0.0, 1}, {2.7, 3}, {9.0, 10}};
    for (const auto& count : counts) {
        set("Pipe P1", "Pipe element count", count.element_count);
        EXPECT_EQ(engine().get_vector("Pipe P1", "Length").size(), count.size)
            << count.element_count;
    }
}

// The range must be tested on the double, before conversion: -0.5 would be cut to 0 and pass as
// one entry, and converting NaN or infinity to an integer is undefined.
TEST_F(engine_values_test, VectorWithAnImpossibleElementCountIsRefusedBeforeTheCall) {
    const double counts[] = {-2.0, -0.5, 1e12, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()};
    for (const double count : counts) {
        set("Pipe P1", "Pipe element count", count);
        // Clearing in each round removes the calls made by setting the count, so the log covers
        // the refused request alone.
        clear_log();
        EXPECT_EQ(
            thrown_text<std::runtime_error>([&] { engine().get_vector("Pipe P1", "Length"); }),
            "Pipe element count of Pipe P1 out of range for returning the vector")
            << count;
        EXPECT_EQ(calls_of("FLM_GETVECTOR"), 0) << count;
    }
}

TEST_F(engine_values_test, TimesFollowTheSteps) {
    const double step = double(0.01f);
    EXPECT_DOUBLE_EQ(engine().get_start_time(), 0.0);
    EXPECT_DOUBLE_EQ(engine().get_end_time(), 100.0);
    EXPECT_DOUBLE_EQ(engine().get_delta_t(), step);
    engine().run_steady();
    engine().run_time_step();
    engine().run_time_step();
    // The steady run adds nothing to the time; the two steps alone account for it.
    EXPECT_DOUBLE_EQ(engine().get_current_time(), 2 * step);
    // A caller may change the step length between steps.
    set("GENERAL", "Time step", 0.5);
    engine().run_time_step();
    EXPECT_DOUBLE_EQ(engine().get_delta_t(), 0.5);
    EXPECT_DOUBLE_EQ(engine().get_current_time(), 2 * step + 0.5);
    EXPECT_DOUBLE_EQ(engine().get_value("GENERAL", "Current time"), 2 * step + 0.5);
}

// Start and current time are zero in a fresh case, so they are set to 5 first. Each getter must
// give a nonzero value before its entry point is forced to fail, or the zero afterwards would
// prove nothing.
TEST_F(engine_values_test, TimeTheLibraryDoesNotGiveReadsAsZero) {
    const struct {
        const char* entry_point;
        double (flumo_engine::*getter)();
    } getters[] = {{"FLM_GET_START_TIME", &flumo_engine::get_start_time},
                   {"FLM_GET_END_TIME", &flumo_engine::get_end_time},
                   {"FLM_GET_DELTA_T", &flumo_engine::get_delta_t},
                   {"FLM_GET_CURRENT_TIME", &flumo_engine::get_current_time}};
    set("GENERAL", "Start time", 5.0);
    set("GENERAL", "Current time", 5.0);
    for (const auto& getter : getters) {
        EXPECT_NE((engine().*getter.getter)(), 0.0) << getter.entry_point;
        force(getter.entry_point, FLM_OUT_OF_ORDER);
        EXPECT_EQ((engine().*getter.getter)(), 0.0) << getter.entry_point;
    }
}

} // namespace
