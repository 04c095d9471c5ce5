// Copying a whole network from another open case: positions shifted, keys
// and names kept where free, every joint made again, and the refusal to
// copy a model into itself.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "compound_fixture.h"

using ::testing::ElementsAre;

// Opens a second case, source, beside the fixture's model and fills it with the joints a copy has
// to make again: pipe to valve through a node, sensors on a pipe point and on a node, and signal
// lines. The tests call copy_all_from_model and look up each copy in model by the name spec of its
// original. The pointers kept here therefore refer to items of source, not to the copies.
class copy_model_test : public compound_fixture {
  protected:
    void SetUp() override {
        compound_fixture::SetUp();
        source = open_case("source.hyi");
        read_case_settings(*source);
        source->switch_to_transient_mode();
        // A pipe and a valve meeting in a node, a sensor on the pipe's point
        // 1, a sensor on the node, a controller driving the valve, and two
        // lines from one splitter output to the controller.
        first = &source->add_component("Pipe", {1.0f, 2.0f});
        valve = &source->add_component("Control valve", {5.0f, 2.0f});
        joint = &static_cast<flumo_node&>(source->connect(*first, 2, *valve, 1));
        point_sensor = &source->add_component("Sensor", {0.0f, 4.0f});
        source->connect(*first, 1, *point_sensor, 1);
        node_sensor = &source->add_component("Sensor", {3.0f, 4.0f});
        source->connect(*node_sensor, 1, *joint);
        controller = &source->add_component("PID controller", {5.0f, 6.0f});
        drive = &static_cast<flumo_sig_line&>(source->connect(*controller, 1, *valve, 3));
        splitter = &source->add_component("Signal splitter", {7.0f, 6.0f});
        // Both lines leave point 1 of the splitter and end on points 2 and 3 of the controller, so
        // a copy that made one line per output point would lose one of them.
        source->connect(*splitter, 1, *controller, 2);
        source->connect(*splitter, 1, *controller, 3);
        // Gives the is_disused comparison in the first test a component for which the answer is
        // true.
        valve->set_disused(true);
        first->get_property("Profile").get_table().set_float_column("X-distance", {0, 10});
        // The copied table must not take over this key: the first test expects a different one
        // beside the unchanged values 0 and 10.
        first->get_property("Profile").get_table().set_key("X-distance", "T0000099");
    }
    void TearDown() override {
        // The second case goes before the base fixture is torn down, the reverse of the order in
        // SetUp.
        source.reset();
        compound_fixture::TearDown();
    }

    // Finds the copy as long as it kept the original's name, that is, while the name was free in
    // model. A later copy of the same item carries the suffix _0 and has to be looked up by that
    // name.
    flumo_component& copy_of(const flumo_item& original) {
        return model->get_component(original.get_complete_name_spec());
    }
    // Every signal line of a model as "<source> <point> -> <destination> <point> <type>".
    static std::vector<std::string> line_joints(flumo_model& of) {
        std::vector<std::string> joints;
        for (flumo_sig_line* line : of.get_all_signal_lines()) {
            joints.push_back(line->get_output_component()->get_complete_name_spec() + " " +
                             std::to_string(line->get_output_connection_point()) + " -> " +
                             line->get_input_component()->get_complete_name_spec() + " " +
                             std::to_string(line->get_input_connection_point()) + " " +
                             line->get_signal_line_type());
        }
        // Sorted so that the result does not depend on the order in which a model lists its lines.
        // Equal entries stay, so a line lost or made twice shows up as a difference.
        std::sort(joints.begin(), joints.end());
        return joints;
    }

    std::unique_ptr<flumo_model> source;
    flumo_component* first = nullptr;
    flumo_component* valve = nullptr;
    flumo_node* joint = nullptr;
    flumo_component* point_sensor = nullptr;
    flumo_component* node_sensor = nullptr;
    flumo_component* controller = nullptr;
    flumo_component* splitter = nullptr;
    flumo_sig_line* drive = nullptr;
};

TEST_F(copy_model_test, every_item_and_joint_comes_back_under_its_key_and_name) {
    model->copy_all_from_model(*source, 3.0f, 0.0f);

    for (flumo_component* original : source->get_all_components()) {
        SCOPED_TRACE(original->get_complete_name_spec());
        flumo_component& copy = copy_of(*original);
        EXPECT_EQ(copy.get_key_as_string(), original->get_key_as_string());
        EXPECT_TRUE(copy.is_new());
        EXPECT_EQ(copy.is_disused(), original->is_disused());
        // An empty model: the copies go 10 below their places.
        const std::vector<float> at = original->get_position();
        EXPECT_THAT(copy.get_position(), ElementsAre(at[0] + 3.0f, at[1] - 10.0f));
        // Asked of each property, including those that SetUp never touched in the source.
        for (flumo_property* property : copy.get_all_properties()) {
            EXPECT_TRUE(property->is_modified()) << property->get_description();
        }
    }
    flumo_component& pipe_copy = copy_of(*first);
    EXPECT_EQ(pipe_copy.get_property("Profile").get_table().get_key("X-distance"), "Unrefrnc");
    EXPECT_THAT(pipe_copy.get_property("Profile").get_table().get_float_column("X-distance"),
                ElementsAre(0.0f, 10.0f));
    flumo_node& joint_copy = model->get_node(joint->get_complete_name_spec());
    EXPECT_EQ(joint_copy.get_key_as_string(), joint->get_key_as_string());
    // Addresses are compared, not names: the pipe and the valve must share the one node held by
    // model, and a joint still pointing at the node in source would fail here.
    EXPECT_EQ(&pipe_copy.get_connected_node(2), &joint_copy);
    EXPECT_EQ(&copy_of(*valve).get_connected_node(1), &joint_copy);
    EXPECT_EQ(measured_by(copy_of(*node_sensor)), joint_copy.get_complete_name_spec());
    EXPECT_EQ(line_joints(*model), line_joints(*source));
    // Lines keep their source keys, which were free here.
    for (flumo_sig_line* line : source->get_all_signal_lines()) {
        EXPECT_TRUE(access().signal_lines().contains(line->get_key_as_string()));
    }
    EXPECT_EQ(access().signal_lines().at(drive->get_key_as_string()).get_signal_line_type(),
              "signal");
    expect_sound();

    // A second copy finds every key and name taken.
    model->copy_all_from_model(*source, -5.0f, 1.0f);
    flumo_component& second = model->get_component(first->get_complete_name_spec() + "_0");
    EXPECT_NE(second.get_key_as_string(), first->get_key_as_string());
    // The pipe stands at (1, 2) in source. The dx of -5 is expected to leave x at 1, while the dy
    // of 1 counts as given: 2 + 1 = 3.
    EXPECT_THAT(second.get_position(), ElementsAre(1.0f, 3.0f));
    EXPECT_EQ(access().signal_lines().size(), 2 * source->get_all_signal_lines().size());
    expect_sound();
}

TEST_F(copy_model_test, offset_below_this_model_does_not_depend_on_the_order_of_components) {
    struct offset_case {
        std::vector<float> heights; // of this model's pipes, in key order
        // The expected shift in height, which is the lowest of the heights minus 10: 4 - 10 = -6
        // in the first case and 0 - 10 = -10 in the other two. The last two cases hold the same
        // heights in opposite order, so a minimum taken from just the first or last pipe would
        // fail one of them.
        float dy;
    };
    const std::vector<offset_case> cases = {
        {{4.0f, 20.0f, 12.0f}, -6.0f},
        {{0.0f, 20.0f}, -10.0f},
        {{20.0f, 0.0f}, -10.0f},
    };
    for (const offset_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.heights));
        // Each case needs a fresh pair of models, since a second copy into the same one would find
        // the names taken. SetUp also sets first again, which the expectation below relies on.
        TearDown();
        SetUp();
        for (std::size_t i = 0; i < c.heights.size(); ++i) {
            model->add_component("Pipe", {0.0f, c.heights[i]}, "own" + std::to_string(i));
        }
        model->copy_all_from_model(*source, 0.0f, -2.0f);
        // The dy of -2 passed above does not enter the result. In the first case the pipe goes
        // from height 2 to 2 - 6 = -4.
        EXPECT_THAT(model->get_component(first->get_complete_name_spec()).get_position(),
                    ElementsAre(1.0f, 2.0f + c.dy));
    }
}

TEST_F(copy_model_test, a_model_is_not_copied_into_itself) {
    const std::size_t components = source->get_all_components().size();
    // The count taken before the call shows that the refusal comes before any component is added.
    EXPECT_EQ(refusal_of([&] { source->copy_all_from_model(*source, 0.0f, 0.0f); }),
              "invalid_argument: Cannot copy a model into itself");
    EXPECT_EQ(source->get_all_components().size(), components);
}
