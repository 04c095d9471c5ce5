// The read-only checks before a computation: missing joints and missing
// inputs, with disused items passed over.
#include <map>
#include <string>
#include <vector>

#include "compound_fixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::IsSupersetOf;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

using validation_test = compound_fixture;

// Only joints still open in items in use are expected, keyed by item name. `half` has channel 1 on
// `start`, which leaves 2; `joined` has both ends on nodes and is absent, as are the two disused
// items. A node has no channel to name, so an unconnected one is listed with 0.
TEST_F(validation_test, missing_joints_are_listed_by_item) {
    flumo_component& half = pipe();
    flumo_component& free_pipe = pipe();
    flumo_component& joined = pipe();
    flumo_component& disused = pipe();
    disused.set_disused(true);
    flumo_node& start = model->add_node("Hydraulic node", {0.0f, 0.0f});
    model->connect(half, 1, start);
    model->connect(joined, 1, start);
    flumo_node& end = model->add_node("Hydraulic node", {0.0f, 0.0f});
    model->connect(joined, 2, end);
    flumo_node& emptied = model->add_node("Hydraulic node", {0.0f, 0.0f});
    model->connect(free_pipe, 1, emptied);
    // Undoing the only connection must bring both sides back into the list: `free_pipe` with 1 and
    // 2, `emptied` with 0.
    model->disconnect(free_pipe, 1);
    flumo_node& unused_disused = model->add_node("Hydraulic node", {0.0f, 0.0f});
    unused_disused.set_disused(true);

    // A controller needs a line at its channel 1 only; a sensor at its
    // channel 1, which a node it sits on fills.
    flumo_component& controller = control("PID controller");
    flumo_component& free_sensor = sensor();
    flumo_component& line_sensor = sensor_on(joined, 1);
    flumo_component& node_sensor = sensor();
    model->connect(node_sensor, 1, end);
    // This takes the controller's channel 2, so its entry for channel 1 shows that a line
    // elsewhere does not fill it.
    model->connect(line_sensor, 1, controller, 2);

    EXPECT_THAT(model->validate_connectivity(),
                UnorderedElementsAre(Pair(half.get_complete_name_spec(), ElementsAre(2)),
                                     Pair(free_pipe.get_complete_name_spec(), ElementsAre(1, 2)),
                                     Pair(emptied.get_complete_name_spec(), ElementsAre(0)),
                                     Pair(controller.get_complete_name_spec(), ElementsAre(1)),
                                     Pair(free_sensor.get_complete_name_spec(), ElementsAre(1))));
    expect_sound();
}

TEST_F(validation_test, missing_inputs_are_listed_by_item) {
    EXPECT_THAT(model->validate_model_input(), IsEmpty());
    flumo_component& unfilled = pipe();
    flumo_component& filled = filled_pipe({"Length", 100.0f, {}}, 0.1f, 1000.0f);
    flumo_component& disused = pipe();
    disused.set_disused(true);
    const std::map<std::string, std::vector<std::string>> missing = model->validate_model_input();
    // One entry in all rules out the disused pipe too, and stopping here keeps `at` below from
    // throwing on an absent key.
    ASSERT_EQ(missing.size(), 1u);
    ASSERT_TRUE(missing.contains(unfilled.get_complete_name_spec()));
    // A superset match lets the pipe lack further inputs without failing.
    EXPECT_THAT(missing.at(unfilled.get_complete_name_spec()),
                IsSupersetOf({"Inner diameter", "Length"}));
    EXPECT_FALSE(missing.contains(filled.get_complete_name_spec()));
}
