// Physical components meeting in nodes: connect, plug into a node,
// disconnect, and the refusals that leave the model as it was.
#include <functional>
#include <string>
#include <vector>

#include "editing_fixture.h"

using ::testing::ElementsAre;

class node_connections_test : public editing_fixture {
  protected:
    // What a refused call could leave behind. The counter is included because a connect that drew
    // a key and then gave up would show there, even with the node count unchanged.
    struct snapshot {
        int seq_counter;
        std::size_t nodes;
        std::size_t lines;
        // The defaulted comparison covers every member, so a field added here is compared without
        // further work.
        bool operator==(const snapshot&) const = default;
    };
    snapshot take_snapshot() {
        return {access().seq_counter(), access().nodes().size(), access().signal_lines().size()};
    }
    // The components a node lists, by complete name spec.
    static std::vector<std::string> listed(const flumo_node& node) {
        std::vector<std::string> specs;
        for (flumo_component* component : node.get_connected_components()) {
            specs.push_back(component->get_complete_name_spec());
        }
        return specs;
    }
};

TEST_F(node_connections_test, two_free_points_make_a_node_at_the_midpoint_that_a_third_joins) {
    flumo_component& a = pipe(0.0f, 0.0f);
    flumo_component& b = pipe(4.0f, 2.0f);
    flumo_component& c = pipe(8.0f, 8.0f);
    flumo_item& joint = model->connect(a, 2, b, 1);
    // Must come before the downcast, which does not check the type itself; ASSERT ends the test if
    // the joint is something else.
    ASSERT_EQ(joint.get_item_type(), flumo_type::node);
    auto& node = static_cast<flumo_node&>(joint);
    EXPECT_EQ(node.get_type_name(), "Hydraulic node");
    EXPECT_TRUE(node.is_new());
    // Halfway between the positions of a and b: (0 + 4) / 2 = 2 and (0 + 2) / 2 = 1.
    EXPECT_THAT(node.get_position(), ElementsAre(2.0f, 1.0f));
    EXPECT_EQ(&a.get_connected_node(2), &node);
    EXPECT_EQ(&b.get_connected_node(1), &node);
    EXPECT_THAT(listed(node), ElementsAre(a.get_complete_name_spec(), b.get_complete_name_spec()));
    expect_sound();

    // Cleared first, so that the flag checked below can only come from the connect.
    c.set_modified(false);
    // One of the two points already holds a node, so c joins that one, and connect returns it
    // instead of making a second.
    EXPECT_EQ(&model->connect(c, 1, b, 1), &node);
    EXPECT_TRUE(c.is_modified());
    EXPECT_EQ(&c.get_connected_node(1), &node);
    EXPECT_EQ(access().nodes().size(), 1u);
    // Points that already share the node: that node, and nothing changes.
    const snapshot before = take_snapshot();
    // Both points hold the same node already. That is an accepted call and not a refusal, but it
    // must draw no key and must not list a component twice.
    EXPECT_EQ(&model->connect(a, 2, c, 1), &node);
    EXPECT_TRUE(take_snapshot() == before);
    EXPECT_EQ(listed(node).size(), 3u);
    expect_sound();
}

TEST_F(node_connections_test, refused_connections_leave_the_model_as_it_was) {
    flumo_component& a = pipe();
    flumo_component& b = pipe();
    flumo_component& c = pipe();
    flumo_component& d = pipe();
    // Two separate nodes, a with b and c with d, while point 2 of all four pipes stays free. The
    // rows below need both: occupied points on different nodes, and free points to reach for.
    model->connect(a, 1, b, 1);
    model->connect(c, 1, d, 1);
    std::unique_ptr<flumo_model> other = open_case("other.hyi");
    flumo_component& foreign = other->add_component("Pipe", {0.0f, 0.0f});
    // Same key as a, but another model's object.
    ASSERT_EQ(foreign.get_key_as_string(), a.get_key_as_string());
    const std::string a_spec = a.get_complete_name_spec();
    const std::string b_spec = b.get_complete_name_spec();

    // The expected texts are put together here, before the first call, so they name the specs and
    // the node as they were at the start.
    const refused_call cases[] = {
        {"missing point", [&] { model->connect(a, 5, c, 2); },
         "invalid_argument: " + a_spec + " does not have connection point 5"},
        {"point zero on the second", [&] { model->connect(c, 2, a, 0); },
         "invalid_argument: " + a_spec + " does not have connection point 0"},
        {"different nodes", [&] { model->connect(a, 1, c, 1); },
         "invalid_argument: Both components are already connected to different nodes."},
        {"itself", [&] { model->connect(a, 1, a, 2); },
         "invalid_argument: Cannot attach component to itself"},
        {"foreign first", [&] { model->connect(foreign, 2, b, 2); },
         "string: " + foreign.get_complete_name_spec() + " does not exist in Flumo model"},
        {"foreign second", [&] { model->connect(b, 2, foreign, 2); },
         "string: " + foreign.get_complete_name_spec() + " does not exist in Flumo model"},
        // b holds the node at point 1: the same node at point 2 would join
        // b's two points.
        {"one node at two points", [&] { model->connect(b, 2, a, 1); },
         "invalid_argument: Node " + a.get_connected_node(1).get_complete_name_spec() +
             " is already connected to component " + b_spec},
    };
    for (const refused_call& c : cases) {
        // Taken for each row, so that a row which does change something does not make the rows
        // after it fail as well.
        const snapshot before = take_snapshot();
        EXPECT_EQ(refusal_of(c.call), c.refusal) << c.what;
        EXPECT_TRUE(take_snapshot() == before) << c.what;
        // Three of the rows reach for this free point, the two foreign ones and the last, so a
        // connect that filled it before refusing would show here.
        EXPECT_FALSE(b.is_node_connected(2)) << c.what;
        expect_sound();
        expect_matches_reopened();
    }
}

TEST_F(node_connections_test, plugging_into_a_node_checks_the_node_and_replaces_the_points_node) {
    flumo_component& a = pipe();
    flumo_component& b = pipe();
    flumo_node& first = model->add_node("Hydraulic node", {0.0f, 0.0f});
    flumo_node& second = model->add_node("Hydraulic node", {0.0f, 0.0f});
    // Differs from the other two nodes in its type, which is what the last refused row needs: the
    // node belongs to the model and point 1 is free, so the mismatch is what remains to refuse.
    flumo_node& heat = model->add_node("Heat node", {0.0f, 0.0f});
    std::unique_ptr<flumo_model> other = open_case("other.hyi");
    flumo_node& foreign = other->add_node("Hydraulic node", {0.0f, 0.0f});
    flumo_component& foreign_pipe = other->add_component("Pipe", {0.0f, 0.0f});

    // a holds first at point 2 during the whole table, and its point 1 stays free for the calls
    // that must not fill it.
    model->connect(a, 2, first);
    EXPECT_EQ(&a.get_connected_node(2), &first);
    EXPECT_THAT(listed(first), ElementsAre(a.get_complete_name_spec()));

    const std::string a_spec = a.get_complete_name_spec();
    // Plugging a component into a node it already has is refused even at the same point, unlike
    // connecting two components whose points share a node, which returns that node. Point 3 is
    // refused although a pipe has its control connect point there, because that point takes no
    // node.
    const refused_call cases[] = {
        {"already at another point", [&] { model->connect(a, 1, first); },
         "invalid_argument: Node " + first.get_complete_name_spec() +
             " is already connected to component " + a_spec},
        {"already at this point", [&] { model->connect(a, 2, first); },
         "invalid_argument: Node " + first.get_complete_name_spec() +
             " is already connected to component " + a_spec},
        {"foreign node", [&] { model->connect(a, 1, foreign); },
         "invalid_argument: Node " + foreign.get_complete_name_spec() +
             " is not found in this flumo model"},
        {"foreign component", [&] { model->connect(foreign_pipe, 1, first); },
         "invalid_argument: Component " + foreign_pipe.get_complete_name_spec() +
             " is not a physical component in this flumo model"},
        {"missing point", [&] { model->connect(a, 3, second); },
         "invalid_argument: " + a_spec + " does not have connection point 3"},
        {"other core quantity", [&] { model->connect(a, 1, heat); },
         "invalid_argument: Connect points are not of the same type of " + a_spec + " and " +
             heat.get_complete_name_spec()},
    };
    for (const refused_call& c : cases) {
        EXPECT_EQ(refusal_of(c.call), c.refusal) << c.what;
        // Four of the rows aim at point 1 of a, and two others at points 2 and 3. Checking both of
        // its node points after each row shows that nothing was filled and that first was not
        // replaced.
        EXPECT_FALSE(a.is_node_connected(1)) << c.what;
        EXPECT_EQ(&a.get_connected_node(2), &first) << c.what;
        expect_sound();
        expect_matches_reopened();
    }

    // A point that holds a node takes the new one; the old node forgets it.
    model->connect(b, 1, first);
    // b joined first just before, so the old node keeps one component. Its list must then be b
    // alone, which shows that a was taken out and nothing else.
    model->connect(a, 2, second);
    EXPECT_EQ(&a.get_connected_node(2), &second);
    EXPECT_THAT(listed(first), ElementsAre(b.get_complete_name_spec()));
    EXPECT_THAT(listed(second), ElementsAre(a_spec));
    expect_sound();
}

TEST_F(node_connections_test, disconnect_frees_a_point_and_leaves_a_free_one_alone) {
    flumo_component& a = pipe();
    flumo_component& b = pipe();
    flumo_node& node = static_cast<flumo_node&>(model->connect(a, 2, b, 1));
    // Point 1 holds nothing, so this call changes nothing; the node at point 2 of the same pipe
    // must not be taken in its place.
    model->disconnect(a, 1);
    EXPECT_EQ(&a.get_connected_node(2), &node);
    model->disconnect(a, 2);
    EXPECT_FALSE(a.is_node_connected(2));
    // The node stays in the model with a single component; disconnecting does not delete it.
    EXPECT_THAT(listed(node), ElementsAre(b.get_complete_name_spec()));
    // The control connect point of a pipe without control lines.
    model->disconnect(a, 3);
    expect_sound();

    std::unique_ptr<flumo_model> other = open_case("other.hyi");
    flumo_component& foreign = other->add_component("Pipe", {0.0f, 0.0f});
    EXPECT_EQ(refusal_of([&] { model->disconnect(foreign, 1); }),
              "invalid_argument: Component " + foreign.get_complete_name_spec() +
                  " is not found in this flumo model");
    // The third argument selects the control connections, where the refusal has a wording of its
    // own. The foreign pipe must be refused on either path.
    EXPECT_EQ(refusal_of([&] { model->disconnect(foreign, 1, true); }),
              "invalid_argument: Component " + foreign.get_complete_name_spec() +
                  " is not found a ctrl component in this flumo model");
}
