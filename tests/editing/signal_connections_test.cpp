// Control components, signal lines and sensors: adding, connecting,
// disconnecting and deleting under the connection rules.
#include <functional>
#include <string>
#include <vector>

#include "editing_fixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Builds control networks and checks which joints the model accepts, what a refusal leaves behind
// and what a delete takes away. In these tests connect() gives a signal line when it gets two
// components, running from the first to the second, and a direct joint without a line when it gets
// a sensor and a node. A line is known in several places: at both end components, in the model's
// collection of lines and in its list of keys. The tests therefore compare lines() at either end
// with what access() shows, and follow changes and refusals with expect_sound().
class signal_connections_test : public editing_fixture {
  protected:
    float mode(const std::string& name) { return model->get_property(name).get_scalar_float(); }
};

TEST_F(signal_connections_test, the_first_control_component_switches_the_case_to_control_use) {
    // The starting modes are asserted, because the switch below proves nothing if control use is
    // already on.
    ASSERT_EQ(mode("Control"), 0.0f);
    ASSERT_EQ(mode("Engineering mode"), 1.0f);
    flumo_component& pid = control("PID controller");
    EXPECT_EQ(mode("Engineering mode"), 0.0f);
    EXPECT_EQ(mode("Transient mode"), 1.0f);
    EXPECT_EQ(mode("Control"), 1.0f);
    EXPECT_EQ(mode("Cavitation"), 1.0f);
    // With control on, a later one changes no mode.
    model->get_property("Cavitation").set_scalar(0.0f);
    control("Signal splitter");
    // The first control component had set this to 1 and the test put it back to 0. A second switch
    // would have raised it again.
    EXPECT_EQ(mode("Cavitation"), 0.0f);

    EXPECT_EQ(pid.get_key_as_string()[0], 'C');
    // The default name is a letter and the key number without its zeros, so key C0000005 gives P5.
    // The spec puts the type's own prefix and a space before that name.
    EXPECT_EQ(pid.get_name(), "P" + std::to_string(pid.get_key()));
    EXPECT_EQ(pid.get_input_channel_type(3), "signal");
    EXPECT_EQ(pid.get_max_input_channels(3), 2);
    EXPECT_FLOAT_EQ(pid.get_property("Setpoint mode").get_scalar_float(), 1.0f);
    // A new controller's gain counts as modified before anyone has set it.
    EXPECT_TRUE(pid.get_property("Gain").is_modified());
    EXPECT_EQ(&model->get_component(pid.get_complete_name_spec()), &pid);
    EXPECT_EQ(access().num_ctrl_comps(), 2);

    model->add_component("PID controller", {0.0f, 0.0f}, "regulator");
    // The same name for the same type would give two components one spec, so the second is refused
    // and, as the count of 3 below shows, not added.
    EXPECT_EQ(refusal_of([&] {
                  model->add_component("PID controller", {0.0f, 0.0f}, "regulator");
              }),
              "invalid_argument: Component with name regulator already exists");
    model->change_component_name(pid, "renamed");
    EXPECT_EQ(pid.get_complete_name_spec(), "PID renamed");
    EXPECT_EQ(access().num_ctrl_comps(), 3);
    expect_sound();
}

TEST_F(signal_connections_test, control_lines_follow_channel_types_and_line_limits) {
    flumo_component& splitter = control("Signal splitter");
    flumo_component& other_splitter = control("Signal splitter");
    flumo_component& pid = control("PID controller");
    flumo_component& sensor = control("Sensor");
    // The counter holds the last number used and is raised before use, so 11 makes the next key
    // 12: S0000012, with the default name S12.
    access().seq_counter() = 11;
    flumo_item& joint = model->connect(splitter, 1, pid, 3);
    ASSERT_EQ(joint.get_item_type(), flumo_type::signal_line);
    auto& first = static_cast<flumo_sig_line&>(joint);
    EXPECT_EQ(first.get_key_as_string(), "S0000012");
    EXPECT_EQ(first.get_complete_name_spec(), "Signal S12");
    EXPECT_EQ(first.get_signal_line_type(), "signal");
    EXPECT_EQ(first.get_output_component(), &splitter);
    EXPECT_EQ(first.get_input_component(), &pid);
    EXPECT_TRUE(model->sig_line_exists("Signal S12"));
    EXPECT_THAT(access().sig_line_keys(), ElementsAre("S0000012"));

    // The same joint again gives the same line; another input channel of
    // the same destination is another joint.
    EXPECT_EQ(&model->connect(splitter, 1, pid, 3), &first);
    // Source and output channel are those of the first line. Only the input channel differs, and
    // that is enough for a second line.
    flumo_item& second = model->connect(splitter, 1, pid, 1);
    EXPECT_NE(&second, &first);
    EXPECT_THAT(lines(splitter, 1, false), ElementsAre(&first, &second));
    // Channel 3 takes two lines.
    model->connect(splitter, 2, pid, 3);
    expect_sound();

    const std::string pid_spec = pid.get_complete_name_spec();
    // Each call breaks one rule. Channel 3 of pid is full with its two lines, a signal output does
    // not fit a sensor's input, and the splitter has outputs 1 to 3 only, while channel 2 of pid
    // is still free.
    const refused_call cases[] = {
        {"third line on a two-line channel", [&] { model->connect(other_splitter, 1, pid, 3); },
         "runtime_error: No more input signal lines can be connected to component " + pid_spec +
             "connect point 3"},
        {"other channel type", [&] { model->connect(pid, 1, sensor, 1); },
         "runtime_error: It is not possible to connect to different type of components"},
        {"channel beyond the component's", [&] { model->connect(other_splitter, 4, pid, 2); },
         "invalid_argument: " + other_splitter.get_complete_name_spec() + " has only 3 and not 4"},
    };
    for (const refused_call& c : cases) {
        const std::size_t before = access().signal_lines().size();
        EXPECT_EQ(refusal_of(c.call), c.refusal) << c.what;
        // A line that was created before the refusal and not removed again would show here.
        EXPECT_EQ(access().signal_lines().size(), before) << c.what;
        expect_sound();
        expect_matches_reopened();
    }
}

TEST_F(signal_connections_test, a_controller_drives_only_the_control_point_of_a_controllable_one) {
    flumo_component& pid = control("PID controller");
    flumo_component& valve = model->add_component("Control valve", {2.0f, 2.0f});
    flumo_component& plain = pipe();
    auto& line = static_cast<flumo_sig_line&>(model->connect(pid, 1, valve, 3));
    EXPECT_EQ(line.get_input_component(), &valve);
    EXPECT_EQ(line.get_input_connection_point(), 3);
    // The line gets a position of its own: (1, 1) is halfway between the origin and the valve at
    // (2, 2).
    EXPECT_THAT(line.get_position(), ElementsAre(1.0f, 1.0f));
    EXPECT_THAT(lines(valve, 3, true), ElementsAre(&line));
    // Point 2 of the valve is one of its hydraulic points; a controller may join only point 3, the
    // control point.
    EXPECT_EQ(refusal_of([&] { model->connect(pid, 1, valve, 2); }),
              "invalid_argument: Control component can only be attached to control connect point "
              "of component");
    EXPECT_EQ(refusal_of([&] { model->connect(pid, 1, plain, 3); }),
              "invalid_argument: Control connectionpoints are not the same type");
    // Direction matters: a physical component can be the source of a line to a sensor, but not of
    // one to a controller.
    EXPECT_EQ(refusal_of([&] { model->connect(plain, 1, pid, 1); }),
              "invalid_argument: Invalid components given, cannot connect");
    expect_sound();

    // Disconnecting the control connect point deletes its lines.
    model->disconnect(valve, 3);
    EXPECT_THAT(lines(valve, 3, true), IsEmpty());
    EXPECT_THAT(lines(pid, 1, false), IsEmpty());
    EXPECT_THAT(access().deleted_sig_lines(), ElementsAre(line.get_key()));
    // The deleted line is still used as an argument here, and its key was read just above, so the
    // object has to outlive its removal from the model.
    EXPECT_FALSE(model->sig_line_exists(line));
    expect_sound();
}

TEST_F(signal_connections_test, a_sensor_measures_a_point_over_a_line_or_a_node_directly) {
    flumo_component& measured = pipe(0.0f, 0.0f);
    flumo_component& sensor = control("Sensor");
    auto& line = static_cast<flumo_sig_line&>(model->connect(measured, 1, sensor, 1));
    EXPECT_EQ(line.get_signal_line_type(), "sensor");
    // The measured component is the output end and the sensor the input end, so the measurement
    // runs towards the sensor.
    EXPECT_EQ(line.get_output_component(), &measured);
    EXPECT_THAT(lines(measured, 1, false), ElementsAre(&line));
    EXPECT_THAT(lines(sensor, 1, true), ElementsAre(&line));
    // Joining the sensor is what fills its choice of quantities. An unjoined sensor has an empty
    // list, which the refusals below rely on.
    EXPECT_THAT(sensor.get_property("Quantity").get_list(), ::testing::Not(IsEmpty()));
    expect_sound();

    // Left unjoined, so that the refused calls have a sensor whose channel 1 is free, and so that
    // it can take the node afterwards.
    flumo_component& free_sensor = control("Sensor");
    flumo_component& pid = control("PID controller");
    const std::string sensor_spec = sensor.get_complete_name_spec();
    const refused_call cases[] = {
        {"second line to the channel", [&] { model->connect(measured, 2, sensor, 1); },
         "runtime_error: " + sensor_spec + " is already connected to a component"},
        // Refused by the destination end: no line may stay half joined.
        {"channel the sensor lacks", [&] { model->connect(measured, 2, free_sensor, 2); },
         "invalid_argument: " + free_sensor.get_complete_name_spec() + " has only 1 and not 2"},
        {"point beyond the component", [&] { model->connect(measured, 4, free_sensor, 1); },
         "invalid_argument: Can only attach a sensor to a hydraulic component connect point: " +
             measured.get_complete_name_spec() + " connection point: 4"},
    };
    for (const refused_call& c : cases) {
        const std::size_t before = access().signal_lines().size();
        EXPECT_EQ(refusal_of(c.call), c.refusal) << c.what;
        EXPECT_EQ(access().signal_lines().size(), before) << c.what;
        EXPECT_THAT(lines(free_sensor, 1, true), IsEmpty()) << c.what;
        // The list would be filled if the sensor had been treated as joined at any moment and not
        // fully put back.
        EXPECT_THAT(free_sensor.get_property("Quantity").get_list(), IsEmpty()) << c.what;
        expect_sound();
        expect_matches_reopened();
    }

    // A sensor on a node holds it at point 1, whatever point is named.
    flumo_node& node = model->add_node("Hydraulic node", {0.0f, 0.0f});
    model->connect(free_sensor, 7, node);
    EXPECT_EQ(&free_sensor.get_connected_node(1), &node);
    EXPECT_EQ(node.get_connected_components(), std::vector<flumo_component*>{&free_sensor});
    std::unique_ptr<flumo_model> other = open_case("other.hyi");
    flumo_node& foreign = other->add_node("Hydraulic node", {0.0f, 0.0f});
    flumo_component& another_sensor = control("Sensor");
    // Repeating this joint is refused even for the same node, whereas repeating a control line
    // returns the existing line.
    EXPECT_EQ(refusal_of([&] { model->connect(free_sensor, 1, node); }),
              "runtime_error: " + free_sensor.get_complete_name_spec() +
                  " is already connected to a component");
    // The node exists, but in the other model, and a joint may not cross from one model to
    // another.
    EXPECT_EQ(refusal_of([&] { model->connect(another_sensor, 1, foreign); }),
              "invalid_argument: Node " + foreign.get_complete_name_spec() +
                  " is not found in this flumo model");
    EXPECT_EQ(refusal_of([&] { model->connect(pid, 1, node); }),
              "invalid_argument: Component " + pid.get_complete_name_spec() +
                  " is not a physical component in this flumo model");
    EXPECT_FALSE(another_sensor.is_node_connected(1));
    expect_sound();
}

TEST_F(signal_connections_test, deletes_take_every_line_off_both_ends) {
    flumo_component& splitter = control("Signal splitter");
    flumo_component& pid = control("PID controller");
    flumo_component& other_pid = control("PID controller");
    flumo_component& sensor = control("Sensor");
    flumo_component& node_sensor = control("Sensor");
    flumo_component& valve = model->add_component("Control valve", {0.0f, 0.0f});
    auto& kept = static_cast<flumo_sig_line&>(model->connect(splitter, 1, pid, 1));
    // Shares output channel 1 of the splitter with the line before it, so a delete that cleared
    // the whole channel would take both.
    auto& dropped = static_cast<flumo_sig_line&>(model->connect(splitter, 1, other_pid, 1));
    model->connect(valve, 1, sensor, 1);
    model->connect(pid, 1, valve, 3);
    flumo_node& node = model->add_node("Hydraulic node", {0.0f, 0.0f});
    model->connect(node_sensor, 1, node);

    // One of two lines leaving the same output channel.
    model->delete_sig_line(dropped);
    EXPECT_THAT(lines(splitter, 1, false), ElementsAre(&kept));
    EXPECT_THAT(lines(pid, 1, true), ElementsAre(&kept));
    EXPECT_THAT(lines(other_pid, 1, true), IsEmpty());
    // The kind is string here: this refusal is thrown as a plain string and not as a standard
    // exception, so a handler for std::exception would miss it.
    EXPECT_EQ(refusal_of([&] { model->delete_sig_line(dropped); }),
              "string: " + dropped.get_complete_name_spec() + " does not exist in Flumo model");
    expect_sound();

    // A valve measured by a sensor and driven by a controller.
    model->delete_component(valve);
    EXPECT_THAT(lines(sensor, 1, true), IsEmpty());
    EXPECT_THAT(lines(pid, 1, false), IsEmpty());
    // The valve is a physical component, so the splitter, two controllers and two sensors remain.
    EXPECT_EQ(access().control_components().size(), 5u);
    expect_sound();

    // A sensor on a node: the node stays, without it.
    model->delete_component(node_sensor);
    EXPECT_THAT(node.get_connected_components(), IsEmpty());
    EXPECT_THAT(access().deleted_ctrl_comps(), ElementsAre(node_sensor.get_key()));

    // A controller with lines on both sides.
    model->connect(pid, 1, other_pid, 2);
    model->delete_component(pid);
    EXPECT_THAT(lines(splitter, 1, false), IsEmpty());
    EXPECT_THAT(lines(other_pid, 2, true), IsEmpty());
    // Five less the node's sensor and the controller: the splitter, the other controller and the
    // first sensor are left.
    EXPECT_EQ(access().num_ctrl_comps(), 3);
    EXPECT_THAT(access().signal_lines(), IsEmpty());
    EXPECT_THAT(access().sig_line_keys(), IsEmpty());
    expect_sound();
}

TEST_F(signal_connections_test, deleting_a_line_completes_when_an_end_no_longer_stores_it) {
    flumo_component& splitter = control("Signal splitter");
    flumo_component& pid = control("PID controller");
    auto& line = static_cast<flumo_sig_line&>(model->connect(splitter, 2, pid, 1));
    // The destination lets go of the line behind the model's back.
    pid.disconnect(line);
    // Must not stop at the end that has already let go, or the other three places would keep a
    // deleted line.
    model->delete_sig_line(line);
    EXPECT_THAT(lines(splitter, 2, false), IsEmpty());
    EXPECT_THAT(access().signal_lines(), IsEmpty());
    EXPECT_THAT(access().deleted_sig_lines(), ElementsAre(line.get_key()));
    expect_sound();
}

TEST_F(signal_connections_test, a_control_copy_moves_to_its_source_key_under_its_name) {
    std::unique_ptr<flumo_model> other = open_case("other.hyi");
    // The next key drawn in the other model is 701. This model's own counter is nowhere near it,
    // so a copy with that key must have taken it from its source.
    flumo_model_test_access(*other).seq_counter() = 700;
    flumo_component& source = other->add_component("PID controller", {0.0f, 0.0f}, "loop");
    source.get_property("Gain").set_scalar(3.5f);
    flumo_component& copy = model->add_component(&source, {0.0f, 0.0f});
    // Key 701 and the name loop are both taken by the first copy, so this one keeps another key
    // and gets the suffix _0.
    flumo_component& again = model->add_component(&source, {0.0f, 0.0f});
    EXPECT_EQ(copy.get_key_as_string(), "C0000701");
    EXPECT_EQ(copy.get_complete_name_spec(), "PID loop");
    EXPECT_FLOAT_EQ(copy.get_property("Gain").get_scalar_float(), 3.5f);
    EXPECT_NE(again.get_key_as_string(), "C0000701");
    EXPECT_EQ(again.get_complete_name_spec(), "PID loop_0");
    EXPECT_EQ(&model->get_component("PID loop_0"), &again);
    // The lookup by spec must lead to the first copy after its move to the new key, not to an
    // entry under the key it had before.
    EXPECT_EQ(access().control_components().first_with_spec("PID loop"), &copy);
    expect_sound();
}
