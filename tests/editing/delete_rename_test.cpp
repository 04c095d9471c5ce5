// Deleting components and nodes with their joints, the retired items that
// callers may still hold, and renaming components.
#include <functional>
#include <string>
#include <vector>

#include "editing_fixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// An empty class of its own puts these tests in a suite named delete_rename_test, and SetUp builds
// the directory name from that suite name.
class delete_rename_test : public editing_fixture {};

TEST_F(delete_rename_test, deleting_a_node_frees_every_point_that_used_it) {
    flumo_component& a = pipe();
    flumo_component& b = pipe();
    flumo_component& c = pipe();
    // connect returns a flumo_item, because the joint it makes depends on the points given. Two
    // free pipe points give a node, so the downcast holds here; c then joins that same node
    // through the overload that takes a node.
    flumo_node& node = static_cast<flumo_node&>(model->connect(a, 2, b, 1));
    model->connect(c, 1, node);
    // The number is read before the deletion, and as an int: deleted_nodes lists numbers, while
    // the model's maps are keyed by the text form.
    const int key = node.get_key();
    model->delete_node(node);
    // The node sat at a's point 2 and at point 1 of b and c. Both points of the three pipes are
    // asked, so the loop needs no table of which one was used.
    for (flumo_component* component : {&a, &b, &c}) {
        EXPECT_FALSE(component->is_node_connected(1));
        EXPECT_FALSE(component->is_node_connected(2));
    }
    EXPECT_THAT(access().deleted_nodes(), ElementsAre(key));
    // Deleting the joint must not take its components along: three pipes went in and three remain.
    EXPECT_EQ(access().physical_components().size(), 3u);
    EXPECT_TRUE(access().nodes().empty());
    expect_sound();
}

TEST_F(delete_rename_test, deleting_a_pipe_releases_its_nodes_and_keeps_them) {
    flumo_component& a = pipe();
    flumo_component& b = pipe();
    flumo_component& c = pipe();
    // The pipe to be deleted sits in the middle: it shares left with b at its point 1 and right
    // with c at its point 2, so the deletion has two separate nodes to release.
    flumo_node& left = static_cast<flumo_node&>(model->connect(a, 1, b, 2));
    flumo_node& right = static_cast<flumo_node&>(model->connect(a, 2, c, 1));
    const int key = a.get_key();
    const std::string spec = a.get_complete_name_spec();
    model->delete_component(a);
    // Comparing whole vectors of pointers proves two things at once: a's pointer is gone from the
    // node, and the neighbour's entry was not removed with it.
    EXPECT_EQ(left.get_connected_components(), std::vector<flumo_component*>{&b});
    EXPECT_EQ(right.get_connected_components(), std::vector<flumo_component*>{&c});
    EXPECT_THAT(access().deleted_phys_comps(), ElementsAre(key));
    // The count is stored apart from the container, so it has to drop from 3 to 2 by itself;
    // expect_sound then compares the two.
    EXPECT_EQ(access().num_phys_comps(), 2);
    EXPECT_FALSE(model->component_exists(spec));
    // The index is also read directly, so that an entry left behind shows up even if
    // component_exists gets its answer elsewhere.
    EXPECT_EQ(access().phys_comp_index().count(spec), 0u);
    expect_sound();
}

TEST_F(delete_rename_test, a_deleted_item_stays_readable_and_is_refused_like_a_foreign_one) {
    flumo_component& a = pipe();
    flumo_component& b = pipe();
    flumo_node& node = static_cast<flumo_node&>(model->connect(a, 2, b, 1));
    // Both texts are copied before the deletions; the reads that follow are then compared with
    // what the items said while the model still held them.
    const std::string a_spec = a.get_complete_name_spec();
    const std::string node_spec = node.get_complete_name_spec();
    // After these two calls both points of b are free. The refusals below that involve b therefore
    // come from the retired partner and not from an occupied point.
    model->delete_component(a);
    model->delete_node(node);
    // The objects are retired, not freed: reading them is safe.
    EXPECT_EQ(a.get_complete_name_spec(), a_spec);
    EXPECT_EQ(node.get_complete_name_spec(), node_spec);

    // The text before the colon belongs to the expectation. Deleting, and connecting two
    // components, give "string", while plugging into a node and renaming give "invalid_argument",
    // so a change in the kind of error fails a row even when the message stays the same.
    const refused_call cases[] = {
        {"delete the component again", [&] { model->delete_component(a); },
         "string: " + a_spec + " does not exist in Flumo model"},
        {"delete the node again", [&] { model->delete_node(node); },
         "string: " + node_spec + " does not exist in Flumo model"},
        {"connect the retired component", [&] { model->connect(a, 1, b, 2); },
         "string: " + a_spec + " does not exist in Flumo model"},
        {"plug into the retired node", [&] { model->connect(b, 2, node); },
         "invalid_argument: Node " + node_spec + " is not found in this flumo model"},
        {"rename the retired component", [&] { model->change_component_name(a, "again"); },
         "invalid_argument: " + a_spec + " does not exist in model"},
    };
    for (const refused_call& c : cases) {
        EXPECT_EQ(refusal_of(c.call), c.refusal) << c.what;
        // Checked inside the loop, so that a refused call which still changed a joint or an index
        // is noticed at its own row and not after the last one.
        expect_sound();
    }
    // A refused second deletion must not record the key again: one entry in each list, although
    // delete was called twice for each item.
    EXPECT_EQ(access().deleted_phys_comps().size(), 1u);
    EXPECT_EQ(access().deleted_nodes().size(), 1u);
    // The save frees the retired items' cells.
    expect_matches_reopened();
}

TEST_F(delete_rename_test, items_of_another_model_with_the_same_key_are_not_deleted) {
    flumo_component& own = pipe();
    flumo_node& own_node = model->add_node("Hydraulic node", {0.0f, 0.0f});
    // Both cases start from copies of the same template, and both add a pipe and then a node in
    // the same order, so the second model hands out the same keys as the first.
    std::unique_ptr<flumo_model> other = open_case("other.hyi");
    flumo_component& foreign = other->add_component("Pipe", {0.0f, 0.0f});
    flumo_node& foreign_node = other->add_node("Hydraulic node", {0.0f, 0.0f});
    // The equal keys are what this test rests on. If they differed, a lookup by key alone would
    // refuse the foreign items too and the test would prove nothing, hence ASSERT and not EXPECT.
    ASSERT_EQ(foreign.get_key_as_string(), own.get_key_as_string());
    ASSERT_EQ(foreign_node.get_key_as_string(), own_node.get_key_as_string());
    EXPECT_EQ(refusal_of([&] { model->delete_component(foreign); }),
              "string: " + foreign.get_complete_name_spec() + " does not exist in Flumo model");
    EXPECT_EQ(refusal_of([&] { model->delete_node(foreign_node); }),
              "string: " + foreign_node.get_complete_name_spec() +
                  " does not exist in Flumo model");
    // The model's own pipe and node have the keys that were asked for. They must survive, which
    // shows that a deletion compares the object and not just its key.
    EXPECT_EQ(access().physical_components().size(), 1u);
    EXPECT_EQ(access().nodes().size(), 1u);
    EXPECT_THAT(access().deleted_phys_comps(), IsEmpty());
}

TEST_F(delete_rename_test, renaming_moves_the_index_entry_and_refuses_taken_names) {
    flumo_component& a = pipe();
    flumo_component& b = pipe();
    const std::string old_spec = a.get_complete_name_spec();
    // Only the name part is passed. The spec is the type name, a blank and the name, so "inlet" is
    // looked up as "Pipe inlet" below.
    model->change_component_name(a, "inlet");
    // The address is compared, so the new spec has to lead to the very same object; the old spec
    // must have left the index as well.
    EXPECT_EQ(&model->get_component("Pipe inlet"), &a);
    EXPECT_EQ(access().phys_comp_index().count(old_spec), 0u);
    EXPECT_TRUE(a.is_modified());
    expect_sound();

    std::unique_ptr<flumo_model> other = open_case("other.hyi");
    flumo_component& foreign = other->add_component("Pipe", {0.0f, 0.0f});
    struct rename_case {
        const char* what;
        flumo_component* component;
        std::string name;
        std::string refusal;
    };
    // The second row shows that renaming an item to the name it already has is refused and not
    // passed over as no change. The third is one character past the limit of 128. The last asks
    // for a name nobody holds, so that ownership is the sole reason left to refuse.
    const rename_case cases[] = {
        {"another pipe's name", &b, "inlet",
         "invalid_argument: Component with name inlet already exists in model"},
        {"its own name", &a, "inlet",
         "invalid_argument: Component with name inlet already exists in model"},
        {"too long", &a, std::string(129, 'q'),
         "length_error: String is longer than 128 characters: " + std::string(129, 'q')},
        {"foreign", &foreign, "free",
         "invalid_argument: " + foreign.get_complete_name_spec() + " does not exist in model"},
    };
    for (const rename_case& c : cases) {
        // Read anew for each row, because the rows rename different components: b, then a twice,
        // then the foreign pipe.
        const std::string before = c.component->get_complete_name_spec();
        EXPECT_EQ(refusal_of([&] { model->change_component_name(*c.component, c.name); }),
                  c.refusal)
            << c.what;
        EXPECT_EQ(c.component->get_complete_name_spec(), before) << c.what;
        expect_sound();
        expect_matches_reopened();
    }
    // After two refused attempts to take "inlet" again, the index entry must still lead to a and
    // not to b.
    EXPECT_EQ(&model->get_component("Pipe inlet"), &a);
}
