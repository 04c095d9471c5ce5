/*
 * Checks the per-channel getters of a component against lists that are unset, too short, full or
 * too long. The four getters are put in one table together with the text each uses to refuse an
 * index, so the same loops run over all of them. Channels are counted from 1, and an index is
 * valid when it lies within both the channel count and the stored list. The last test covers the
 * quantities at connection points, which answer with an empty text instead of an exception.
 */
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components_fixture.h"
#include "items/flumo_component.h"

namespace {

// A controller with three input channels and one output channel whose
// channel lists the model has not set yet, or has set shorter than the
// counts.
class component_channels_test : public sample_definitions_test {
  protected:
    flumo_component controller{3,    "CTRL",  "PIDCTRL",        "PID",
                               "P3", control, "PID controller", "PID controller"};
};

// One getter under test. The call turns its result into a string, so getters of texts and of
// numbers fit the same table.
struct channel_getter {
    std::string name;
    std::function<std::string(flumo_component&, int)> call;
    // True when the refusal ends with the index asked for.
    bool names_the_index;
    int count; // the channel count in the refusal
};

const std::vector<channel_getter>& channel_getters() {
    static const std::vector<channel_getter> getters = {
        {"get_input_channel_type",
         [](flumo_component& c, int i) { return c.get_input_channel_type(i); }, true, 3},
        {"get_output_channel_type",
         [](flumo_component& c, int i) { return c.get_output_channel_type(i); }, true, 1},
        {"get_max_input_channels",
         [](flumo_component& c, int i) { return std::to_string(c.get_max_input_channels(i)); },
         false, 3},
        {"get_min_input_channels",
         [](flumo_component& c, int i) { return std::to_string(c.get_min_input_channels(i)); },
         false, 3},
    };
    return getters;
}

// For index 4 a type getter of the input side gives "PID P3 has only 3 and not 4", a limit getter
// just "PID P3 has only 3".
std::string refusal(const channel_getter& getter, int index) {
    std::string text = "PID P3 has only " + std::to_string(getter.count);
    if (getter.names_the_index) {
        text += " and not " + std::to_string(index);
    }
    return text;
}

} // namespace

TEST_F(component_channels_test, channel_lists_come_from_the_database_or_the_model) {
    // The limits come from the definition database with the construction.
    EXPECT_EQ(controller.get_max_input_channels(3), 2);
    EXPECT_EQ(controller.get_min_input_channels(1), 1);
    EXPECT_EQ(controller.get_min_input_channels(2), 0);
    // Index 2 reads the second entry of this list, "flow".
    controller.set_input_channel_type({"signal", "flow", "level"});
    controller.set_output_channel_type({"signal"});
    // Replaces the limits from the database: index 3 gave 2 above and gives 6 afterwards.
    controller.set_max_input_channels({4, 5, 6});
    EXPECT_EQ(controller.get_input_channel_type(2), "flow");
    EXPECT_EQ(controller.get_output_channel_type(1), "signal");
    EXPECT_EQ(controller.get_max_input_channels(3), 6);
}

TEST_F(component_channels_test, every_index_outside_the_channels_is_refused) {
    // Construction filled the limits from the database, so they are emptied here; the type lists
    // have not been set in this test.
    controller.set_max_input_channels({});
    controller.set_min_input_channels({});
    for (const channel_getter& getter : channel_getters()) {
        // Below 1, above the count, and (with empty lists) within the count
        // but beyond what the model has set.
        for (int index : {0, -1, 1, getter.count, getter.count + 1}) {
            SCOPED_TRACE(getter.name + "(" + std::to_string(index) + ")");
            EXPECT_EQ(thrown_text<std::invalid_argument>([&] { getter.call(controller, index); }),
                      refusal(getter, index));
        }
    }
}

// Of the 16 entries the count still decides what can be read: input channel 3 is answered and 4
// refused, output channel 1 is answered and 2 refused. The limit getters run here with the lists
// from the database.
TEST_F(component_channels_test, lists_longer_than_the_count_are_cut_at_the_count) {
    controller.set_input_channel_type(std::vector<std::string>(16, "signal"));
    controller.set_output_channel_type(std::vector<std::string>(16, "signal"));
    for (const channel_getter& getter : channel_getters()) {
        SCOPED_TRACE(getter.name);
        EXPECT_NO_THROW(getter.call(controller, getter.count));
        EXPECT_EQ(
            thrown_text<std::invalid_argument>([&] { getter.call(controller, getter.count + 1); }),
            refusal(getter, getter.count + 1));
    }
}

TEST_F(component_channels_test, core_quantities_outside_the_points_are_empty) {
    flumo_component tee(8, "JUNCT", "TEE1", "Tee", "T8", physical, "JUNCT", "Tee piece");
    // The tee answers with "HQ" at points 1 and 3; above and below its points the text is empty
    // and nothing is thrown.
    const std::vector<std::pair<int, std::string>> cases = {{1, "HQ"}, {3, "HQ"}, {4, ""},
                                                            {5, ""},   {0, ""},   {-3, ""}};
    for (const auto& [point, quantity] : cases) {
        EXPECT_EQ(tee.get_core_quants(point), quantity) << "point " << point;
    }
    EXPECT_EQ(controller.get_core_quants(1), "");
}
