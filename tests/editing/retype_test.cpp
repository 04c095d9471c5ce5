// Changing the type of physical components and nodes.
#include <string>
#include <vector>

#include "editing_fixture.h"

using ::testing::ElementsAre;

class retype_test : public editing_fixture {};

TEST_F(retype_test, a_pipe_retyped_keeps_name_position_values_and_the_joints_the_new_type_has) {
    struct retype_case {
        const char* type_name;
        bool keeps_point_2;
        bool keeps_diameter;
    };
    const retype_case cases[] = {
        {"Reservoir", false, false},
        {"Tee piece", true, true},
        {"Control valve", true, true},
    };
    for (const retype_case& c : cases) {
        flumo_component& a = model->add_component("Pipe", {3.0f, 4.0f});
        flumo_component& left = pipe();
        flumo_component& right = pipe();
        flumo_node& node1 = static_cast<flumo_node&>(model->connect(a, 1, left, 1));
        flumo_node& node2 = static_cast<flumo_node&>(model->connect(a, 2, right, 1));
        a.get_property("Inner diameter").set_scalar(0.25f);
        const std::string name = a.get_name();
        const std::string old_key = a.get_key_as_string();
        model->change_comp_type(a.get_complete_name_spec(), c.type_name);

        // The node lists the component that took a's place last.
        flumo_component& made = *node1.get_connected_components().back();
        EXPECT_EQ(made.get_type_name(), c.type_name);
        EXPECT_EQ(made.get_name(), name);
        EXPECT_NE(made.get_key_as_string(), old_key);
        EXPECT_THAT(made.get_position(), ElementsAre(3.0f, 4.0f));
        EXPECT_EQ(&model->get_component(made.get_complete_name_spec()), &made);
        EXPECT_EQ(&made.get_connected_node(1), &node1);
        EXPECT_EQ(made.is_node_connected(2) && &made.get_connected_node(2) == &node2,
                  c.keeps_point_2)
            << c.type_name;
        EXPECT_EQ(node2.get_connected_components().size(), c.keeps_point_2 ? 2u : 1u);
        if (c.keeps_diameter) {
            EXPECT_FLOAT_EQ(made.get_property("Inner diameter").get_scalar_float(), 0.25f);
            EXPECT_TRUE(made.get_property("Inner diameter").get_spec_status());
        }
        EXPECT_EQ(access().deleted_phys_comps().back(), std::stoi(old_key.substr(1)));
        expect_sound();
    }
}

TEST_F(retype_test, a_change_of_kind_is_refused_before_anything_is_added) {
    flumo_component& a = pipe();
    const int counter = access().seq_counter();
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
}

TEST_F(retype_test, a_node_retyped_takes_over_every_point_that_held_the_old_one) {
    flumo_component& a = pipe();
    flumo_component& b = pipe();
    flumo_node& old = static_cast<flumo_node&>(model->connect(a, 2, b, 1));
    old.get_property("Elevation").set_scalar(7.5f);
    const std::string spec = old.get_complete_name_spec();
    model->change_node_type(spec, "Hydraulic node");
    flumo_node& made = model->get_node(spec);
    EXPECT_NE(&made, &old);
    EXPECT_EQ(&a.get_connected_node(2), &made);
    EXPECT_EQ(&b.get_connected_node(1), &made);
    EXPECT_EQ(made.get_connected_components(), (std::vector<flumo_component*>{&a, &b}));
    EXPECT_FLOAT_EQ(made.get_property("Elevation").get_scalar_float(), 7.5f);
    EXPECT_THAT(access().deleted_nodes(), ElementsAre(old.get_key()));
    expect_sound();

    // Another type, with another name prefix: the joints move all the same
    // and the name stays.
    model->change_node_type(spec, "Zoutlek node");
    flumo_node& zoutlek = a.get_connected_node(2);
    EXPECT_EQ(zoutlek.get_type_name(), "Zoutlek node");
    EXPECT_EQ(zoutlek.get_name(), old.get_name());
    EXPECT_EQ(&model->get_node("ZNode " + old.get_name()), &zoutlek);
    EXPECT_EQ(&b.get_connected_node(1), &zoutlek);
    EXPECT_EQ(refusal_of([&] { model->get_node(spec); }),
              "invalid_argument: " + spec + "does not exist in FlumoModel object");
    expect_sound();
}
