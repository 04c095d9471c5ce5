/*
 * Fills a model with a small connected network and hands back pointers to its items. The nodes and
 * hydraulic components come first and are joined, then get their texts, values and tables; the
 * sensors and the controller follow, since they attach to items that must already exist. The
 * pointers refer to items of the model passed in, so they are of use only while it lives.
 */
#include "sample_network.h"

#include <stdexcept>

void choose_measurable_quantity(flumo_component& sensor, flumo_item& measured) {
    flumo_property& quantity = sensor.get_property("Quantity");
    for (const std::string& entry : quantity.get_list()) {
        // The suffix serves only the lookup: the entry is chosen as it stands in the list, without
        // the " 1". The first match wins.
        if (measured.contains_property(entry) || measured.contains_property(entry + " 1")) {
            quantity.set_scalar(entry);
            return;
        }
    }
    // Without a match the build stops here, rather than go on with a sensor whose quantity its
    // item does not have.
    throw std::runtime_error("no quantity of " + sensor.get_complete_name_spec() +
                             " is a property of " + measured.get_complete_name_spec());
}

sample_network build_sample_network(flumo_model& model) {
    sample_network n;
    n.upstream = &model.add_node("Hydraulic node", {0.0f, 0.0f});
    n.downstream = &model.add_node("Hydraulic node", {10.0f, 0.0f});
    n.branch = &model.add_node("Hydraulic node", {10.0f, 5.0f});
    n.pipe = &model.add_component("Pipe", {5.0f, 0.0f}, "main line");
    n.reservoir = &model.add_component("Reservoir", {-2.0f, 0.0f});
    n.tee = &model.add_component("Tee piece", {10.0f, 2.0f});
    n.tank = &model.add_component("Multi species supplier tank", {12.0f, 5.0f});
    // The joints form one run: reservoir, upstream, pipe, downstream, tee, branch, tank. Point 2
    // of the tee is given no joint.
    model.connect(*n.reservoir, 1, *n.upstream);
    model.connect(*n.pipe, 1, *n.upstream);
    model.connect(*n.pipe, 2, *n.downstream);
    model.connect(*n.tee, 1, *n.downstream);
    model.connect(*n.tee, 3, *n.branch);
    model.connect(*n.tank, 1, *n.branch);

    n.pipe->set_comment("the main line");
    n.pipe->add_keyword("main");
    n.pipe->add_keyword("two words");
    n.pipe->set_user_name("planner");
    n.pipe->set_ref_id("REF-17");
    n.pipe->set_material_name("steel");
    n.pipe->set_model_name("standard");
    n.pipe->set_sequence_number(4);
    n.pipe->set_angle(0.5f);
    n.pipe->get_property("Length").set_scalar(120.0f);
    n.pipe->get_property("Inner diameter").set_scalar(0.3f);
    n.pipe->get_property("Initial discharge").set_scalar(0.25f);
    n.reservoir->get_property("Water level").set_scalar(12.5f);
    // A text passed to set_scalar picks an entry of the property's list, where a number sets the
    // value itself.
    n.reservoir->get_property("Level mode").set_scalar("Time series");
    n.tee->set_disused(true);
    n.upstream->get_property("Elevation").set_scalar(3.0f);
    n.downstream->set_comment("low point");

    flumo_table& fractions = n.tank->get_property("Supply fractions").get_table();
    fractions.set_float_column(fractions.get_descriptions().front(), {0.25f, 0.75f});
    fractions.set_modified(true);
    flumo_table& species = n.tank->get_property("Species names").get_table();
    species.set_string_column(species.get_descriptions().front(), {"salt", "heat"});
    species.set_modified(true);

    n.node_sensor = &model.add_component("Sensor", {10.0f, -3.0f});
    model.connect(*n.node_sensor, 1, *n.downstream);
    choose_measurable_quantity(*n.node_sensor, *n.downstream);
    n.line_sensor = &model.add_component("Sensor", {6.0f, -3.0f});
    // With a point number for both components, connect makes a signal line from point 2 of the
    // pipe to point 1 of the sensor. The node sensor above is joined to its node directly.
    model.connect(*n.pipe, 2, *n.line_sensor, 1);
    choose_measurable_quantity(*n.line_sensor, *n.pipe);
    n.controller = &model.add_component("PID controller", {6.0f, -6.0f});
    model.connect(*n.line_sensor, 1, *n.controller, 1);
    n.controller->get_property("Gain").set_scalar(2.5f);
    n.controller->get_property("Setpoint mode").set_scalar("Table");
    flumo_table& setpoints = n.controller->get_property("Setpoint table").get_table();
    // Both columns get three rows, because an x/y table is stored with one row count and a save
    // refuses unequal columns. at() throws if the table has fewer than two columns.
    const auto columns = setpoints.get_descriptions();
    setpoints.set_float_column(columns.at(0), {0.0f, 10.0f, 20.0f});
    setpoints.set_float_column(columns.at(1), {1.0f, 2.0f, 1.5f});
    setpoints.set_modified(true);
    return n;
}
