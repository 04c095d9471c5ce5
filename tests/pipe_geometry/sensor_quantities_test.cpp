// The quantities a sensor offers, by what it is attached to.
#include <string>
#include <vector>

#include "pipe_fixture.h"

namespace {

using quantity_list = std::vector<std::string>;

// Adds a sensor and a valve to what pipe_test sets up. Each test gets a fresh fixture, so an
// output index changed in one test doesn't reach the next.
class sensor_quantities_test : public pipe_test {
  protected:
    quantity_list quantities() { return sensor.get_property("Quantity").get_list(); }

    flumo_component sensor{6, "SENSOR", "SENSOR", "Sensor", "S6", control, "Sensor", "Sensor"};
    flumo_component valve{3, "VALVE", "VLV1", "Valve", "V3", physical, "VALVE", "Control valve"};
};

} // namespace

TEST_F(sensor_quantities_test, a_connection_point_offers_the_quantities_of_the_type) {
    struct point_case {
        flumo_component* measured;
        int point;
        quantity_list expected;
    };
    const quantity_list measured_at_point = {"Head", "Discharge", "Pressure", "Time"};
    const point_case cases[] = {{&valve, 1, measured_at_point},
                                {&valve, 2, measured_at_point},
                                {&pipe, 2, measured_at_point}};
    // The same sensor is refilled for each row, so a fill that added to the old list instead of
    // replacing it would fail from the second row on.
    for (const point_case& c : cases) {
        sensor.fill_sensor_list(*c.measured, c.point);
        EXPECT_EQ(quantities(), c.expected) << c.measured->get_name() << " point " << c.point;
    }
}

TEST_F(sensor_quantities_test, the_whole_component_offers_its_output_series_by_output_index) {
    // A valve lists only its output series, in output-index order rather
    // than by description.
    sensor.fill_sensor_list(valve, 3);
    EXPECT_EQ(quantities(), (quantity_list{"Valve position", "Head loss"}));

    // A pipe's own quantities come first.
    pipe.get_property("Flow velocity").set_hos_index(1);
    // The indexes run against both the order of these calls and the alphabet: Friction loss has 0
    // and Flow velocity 1, so only sorting by output index gives the expected tail.
    pipe.get_property("Friction loss").set_hos_index(0);
    sensor.fill_sensor_list(pipe, 3);
    EXPECT_EQ(quantities(), (quantity_list{"Head", "Discharge", "Pressure", "Time", "Friction loss",
                                           "Flow velocity"}));
}

TEST_F(sensor_quantities_test, output_indexes_outside_the_outputs_leave_their_entry_empty) {
    // The valve lists two outputs, so 2 is the first index past the end, while -1 and 1000000 lie
    // below and far beyond. The entry turns empty but keeps its place, and Head loss stays second.
    for (int bad_index : {2, -1, 1000000}) {
        valve.get_property("Valve position").set_hos_index(bad_index);
        sensor.fill_sensor_list(valve, 3);
        EXPECT_EQ(quantities(), (quantity_list{"", "Head loss"})) << bad_index;
    }
}

TEST_F(sensor_quantities_test, a_node_offers_its_type_quantities_then_its_output_series) {
    sensor.fill_sensor_list(first_node);
    EXPECT_EQ(quantities(), (quantity_list{"Head", "Pressure", "Time", "Cavity volume"}));
}

TEST_F(sensor_quantities_test, a_sensor_without_a_quantity_gains_one) {
    flumo_component splitter{7,     "CTRL",  "SIGSPLIT",        "Split",
                             "SP7", control, "Signal splitter", "Signal splitter"};
    // Makes sure the property found below was created by fill_sensor_list and wasn't there from
    // the start.
    ASSERT_FALSE(splitter.contains_property("Quantity"));
    splitter.fill_sensor_list(first_node);
    EXPECT_EQ(splitter.get_property("Quantity").get_list(),
              (quantity_list{"Head", "Pressure", "Time", "Cavity volume"}));
}
