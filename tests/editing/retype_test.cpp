// Changing the type of physical components and nodes.
#include <string>
#include <vector>

#include "editing_fixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Replaces components and nodes by ones of another type and checks what the replacement takes
// over. Tests build a small network through model and pass the complete name spec of one item to
// change_comp_type or change_node_type. The new object is then found through something that
// survived the change, such as a node, a signal line or a joined component, or by its spec.
// References taken beforehand still mean the replaced object, so comparing addresses tells the two
// apart. The key counter and the lists of deleted keys are read through access().
class retype_test : public editing_fixture {};

TEST_F(retype_test, a_pipe_retyped_keeps_name_position_values_and_the_joints_the_new_type_has) {
    struct retype_case {
        const char* type_name;
        bool keeps_point_2;
        bool keeps_diameter;
    };
    // A Reservoir has no second point and no inner diameter to carry over. The other two types
    // have both, so node2 and the 0.25 must survive there.
    const retype_case cases[] = {
        {"Reservoir", false, false},
        {"Tee piece", true, true},
        {"Control valve", true, true},
    };
    // All cases run in one model, so every pass builds its own three pipes and adds to what
    // earlier passes left.
    for (const retype_case& c : cases) {
        flumo_component& a = model->add_component("Pipe", {3.0f, 4.0f});
        flumo_component& left = pipe();
        flumo_component& right = pipe();
        flumo_node& node1 = static_cast<flumo_node&>(model->connect(a, 1, left, 1));
        flumo_node& node2 = static_cast<flumo_node&>(model->connect(a, 2, right, 1));
        a.get_property("Inner diameter").set_scalar(0.25f);
        // Name and key are copied as values before the call that replaces a.
        const std::string name = a.get_name();
        const std::string old_key = a.get_key_as_string();
        model->change_comp_type(a.get_complete_name_spec(), c.type_name);

        // The node lists the component that took a's place last.
        flumo_component& made = *node1.get_connected_components().back();
        EXPECT_EQ(made.get_type_name(), c.type_name);
        EXPECT_EQ(made.get_name(), name);
        EXPECT_NE(made.get_key_as_string(), old_key);
        EXPECT_THAT(made.get_position(), ElementsAre(3.0f, 4.0f));
        // The spec starts with a prefix that depends on the type, so the lookup uses the new
        // component's spec, not the one passed to the change.
        EXPECT_EQ(&model->get_component(made.get_complete_name_spec()), &made);
        EXPECT_EQ(&made.get_connected_node(1), &node1);
        // The && keeps get_connected_node from being asked about a point without a node. For the
        // Reservoir the left side is already false, which equals keeps_point_2.
        EXPECT_EQ(made.is_node_connected(2) && &made.get_connected_node(2) == &node2,
                  c.keeps_point_2)
            << c.type_name;
        // node2 keeps its joint to right in every case. Together with the replacement that makes
        // 2; when the replacement has no point 2, only right is left.
        EXPECT_EQ(node2.get_connected_components().size(), c.keeps_point_2 ? 2u : 1u);
        if (c.keeps_diameter) {
            EXPECT_FLOAT_EQ(made.get_property("Inner diameter").get_scalar_float(), 0.25f);
            EXPECT_TRUE(made.get_property("Inner diameter").get_spec_status());
        }
        // Without its leading letter the key is plain digits, which stoi reads as decimal: 0000012
        // gives 12. back() picks the newest entry, the one this pass caused.
        EXPECT_EQ(access().deleted_phys_comps().back(), std::stoi(old_key.substr(1)));
        expect_sound();
        expect_matches_reopened();
    }
}

TEST_F(retype_test, a_change_of_kind_is_refused_before_anything_is_added) {
    flumo_component& a = pipe();
    // Taken once the pipe has its key. A component created and then thrown away again would
    // restore the count of components but still show up in this counter.
    const int counter = access().seq_counter();
    // The part before the first colon is the kind of exception that refusal_of caught; the rest is
    // its message.
    const struct {
        const char* type_name;
        const char* refusal;
    } cases[] = {
        {"PID controller",
         "invalid_argument: Cannot convert control component to physical component or visa versa"},
        {"Hydraulic node", "invalid_argument: Hydraulic node is not a Flumo component"},
        {"Pipe (old input)", "invalid_argument: Pipe (old input) is obsolete component"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            refusal_of([&] { model->change_comp_type(a.get_complete_name_spec(), c.type_name); }),
            c.refusal);
        EXPECT_EQ(access().seq_counter(), counter);
        EXPECT_EQ(access().physical_components().size(), 1u);
        EXPECT_EQ(&model->get_component(a.get_complete_name_spec()), &a);
        expect_sound();
    }
    EXPECT_EQ(refusal_of([&] { model->change_comp_type("Pipe nowhere", "Tee piece"); }),
              "invalid_argument: Pipe nowheredoes not exist in FlumoModel object");
    // Not between the calls: a save draws key numbers, which the calls count.
    expect_matches_reopened();
}

TEST_F(retype_test, a_node_retyped_takes_over_every_point_that_held_the_old_one) {
    flumo_component& a = pipe();
    flumo_component& b = pipe();
    // Joining two physical components makes a node between them, here at point 2 of a and point 1
    // of b.
    flumo_node& old = static_cast<flumo_node&>(model->connect(a, 2, b, 1));
    old.get_property("Elevation").set_scalar(7.5f);
    const std::string spec = old.get_complete_name_spec();
    model->change_node_type(spec, "Hydraulic node");
    // The type is unchanged, so prefix and name give the same spec, which must now lead to a
    // different object.
    flumo_node& made = model->get_node(spec);
    EXPECT_NE(&made, &old);
    EXPECT_EQ(&a.get_connected_node(2), &made);
    EXPECT_EQ(&b.get_connected_node(1), &made);
    EXPECT_EQ(made.get_connected_components(), (std::vector<flumo_component*>{&a, &b}));
    EXPECT_FLOAT_EQ(made.get_property("Elevation").get_scalar_float(), 7.5f);
    // Checked before the second change, while the list can hold just this key. Key and name are
    // read from the replaced node, so that object has to outlive its replacement.
    EXPECT_THAT(access().deleted_nodes(), ElementsAre(old.get_key()));
    expect_sound();

    // Another type, with another name prefix: the joints move all the same
    // and the name stays.
    model->change_node_type(spec, "Zoutlek node");
    // Reached through a, because the spec in hand has the old prefix and no longer resolves.
    flumo_node& zoutlek = a.get_connected_node(2);
    EXPECT_EQ(zoutlek.get_type_name(), "Zoutlek node");
    EXPECT_EQ(zoutlek.get_name(), old.get_name());
    EXPECT_EQ(&model->get_node("ZNode " + old.get_name()), &zoutlek);
    EXPECT_EQ(&b.get_connected_node(1), &zoutlek);
    EXPECT_EQ(refusal_of([&] { model->get_node(spec); }),
              "invalid_argument: " + spec + "does not exist in FlumoModel object");
    expect_sound();
}

using control_retype_test = retype_test;

// The suite name is an alias of retype_test: the fixture is the same, but the tests are reported
// as their own group.
TEST_F(control_retype_test, lines_move_to_the_channels_the_new_type_has_the_rest_are_deleted) {
    flumo_component& feeder = control("Signal splitter");
    flumo_component& pid = control("PID controller");
    flumo_component& valve = model->add_component("Control valve", {0.0f, 0.0f});
    auto& moved_in = static_cast<flumo_sig_line&>(model->connect(feeder, 1, pid, 1));
    // This line enters channel 3, for which the splitter has no matching input, so it is the one
    // that cannot move.
    auto& deleted = static_cast<flumo_sig_line&>(model->connect(feeder, 2, pid, 3));
    auto& moved_out = static_cast<flumo_sig_line&>(model->connect(pid, 1, valve, 3));
    const std::string name = pid.get_name();
    model->change_comp_type(pid.get_complete_name_spec(), "Signal splitter");

    flumo_component& made = *moved_in.get_input_component();
    EXPECT_EQ(made.get_type_name(), "Signal splitter");
    EXPECT_EQ(made.get_name(), name);
    // The last argument of lines() picks the side: true for lines entering the channel, false for
    // lines leaving it.
    EXPECT_THAT(lines(made, 1, true), ElementsAre(&moved_in));
    EXPECT_EQ(moved_out.get_output_component(), &made);
    EXPECT_THAT(lines(made, 1, false), ElementsAre(&moved_out));
    EXPECT_THAT(lines(feeder, 2, false), IsEmpty());
    // A single key means that the two moved lines were carried over as they are, not deleted and
    // made again.
    EXPECT_THAT(access().deleted_sig_lines(), ElementsAre(deleted.get_key()));
    EXPECT_THAT(access().deleted_ctrl_comps(), ElementsAre(pid.get_key()));
    expect_sound();
}

TEST_F(control_retype_test, a_control_line_moves_only_to_a_controllable_type_of_its_input_type) {
    flumo_component& pid = control("PID controller");
    flumo_component& valve = model->add_component("Control valve", {0.0f, 0.0f});
    auto& line = static_cast<flumo_sig_line&>(model->connect(pid, 1, valve, 3));
    // Retyping to the same type still makes a new component, and the line must follow it.
    model->change_comp_type(valve.get_complete_name_spec(), "Control valve");
    flumo_component& new_valve = *line.get_input_component();
    EXPECT_NE(&new_valve, &valve);
    EXPECT_THAT(lines(new_valve, 3, true), ElementsAre(&line));
    expect_sound();

    model->change_comp_type(new_valve.get_complete_name_spec(), "Pipe");
    EXPECT_THAT(lines(pid, 1, false), IsEmpty());
    // Just one entry after two changes: the first moved the line, and only the Pipe, which has no
    // control point, cost it.
    EXPECT_THAT(access().deleted_sig_lines(), ElementsAre(line.get_key()));
    expect_sound();
}

TEST_F(control_retype_test, a_joint_the_new_type_refuses_is_found_before_anything_moves) {
    flumo_component& tee = model->add_component("Tee piece", {0.0f, 0.0f});
    flumo_component& tee_sensor = control("Sensor");
    flumo_component& measured = pipe();
    flumo_component& sensor = control("Sensor");
    flumo_node& node = static_cast<flumo_node&>(model->connect(tee, 1, measured, 1));
    // A Reservoir has no point 3 for this sensor to measure. A node joint without a matching point
    // is simply dropped, but this line makes the whole change fail.
    model->connect(tee, 3, tee_sensor, 1);
    model->connect(measured, 2, sensor, 1);

    struct refused_case {
        flumo_component* old;
        const char* type_name;
        // Only the start is compared, since the message can go on with details such as the name of
        // the component it refused.
        std::string refusal_start;
    };
    const refused_case cases[] = {
        {&tee, "Reservoir",
         "invalid_argument: Can only attach a sensor to a hydraulic component connect point: Res "},
        {&sensor, "PID controller",
         "invalid_argument: Cannot connect signal line of type sensor to signal connection point"},
    };
    for (const refused_case& c : cases) {
        const auto physical = access().physical_components().size();
        const auto controls = access().control_components().size();
        const auto lines_before = access().signal_lines().size();
        const std::string spec = c.old->get_complete_name_spec();
        const std::string refusal = refusal_of([&] { model->change_comp_type(spec, c.type_name); });
        EXPECT_EQ(refusal.substr(0, c.refusal_start.size()), c.refusal_start) << refusal;
        EXPECT_EQ(&model->get_component(spec), c.old);
        EXPECT_EQ(access().physical_components().size(), physical);
        EXPECT_EQ(access().control_components().size(), controls);
        EXPECT_EQ(access().signal_lines().size(), lines_before);
        expect_sound();
    }
    // A Reservoir does have a point 1, so this joint could have moved. Finding it still on the tee
    // shows that the line at point 3 was checked first.
    EXPECT_EQ(&tee.get_connected_node(1), &node);
    EXPECT_EQ(lines(tee, 3, false).size(), 1u);
    EXPECT_THAT(access().deleted_phys_comps(), IsEmpty());
    EXPECT_THAT(access().deleted_ctrl_comps(), IsEmpty());
    expect_matches_reopened();
}

TEST_F(control_retype_test, a_retyped_sensor_keeps_its_node_and_its_quantity_by_text) {
    flumo_component& sensor = control("Sensor");
    flumo_node& node = model->add_node("Hydraulic node", {0.0f, 0.0f});
    // The list of quantities stays empty until the sensor is joined to something, so this comes
    // before the choice below.
    model->connect(sensor, 1, node);
    flumo_property& quantity = sensor.get_property("Quantity");
    ASSERT_GE(quantity.get_list().size(), 2u);
    const std::string chosen = quantity.get_list()[1];
    quantity.set_scalar(chosen);
    model->change_comp_type(sensor.get_complete_name_spec(), "Sensor");

    // One entry means the old sensor left the node as the new one joined. It also guards front(),
    // which must not be called on an empty vector.
    ASSERT_EQ(node.get_connected_components().size(), 1u);
    flumo_component& made = *node.get_connected_components().front();
    EXPECT_NE(&made, &sensor);
    EXPECT_EQ(&made.get_connected_node(1), &node);
    EXPECT_EQ(made.get_property("Quantity").get_list(), quantity.get_list());
    EXPECT_EQ(made.get_property("Quantity").get_selected_item(), chosen);
    expect_sound();
}
