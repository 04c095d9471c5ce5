// Adding physical components and nodes by type, by type with a name, and as
// copies of another model's items.
#include <string>
#include <vector>

#include "editing_fixture.h"

using ::testing::ElementsAre;

// Provides a before-and-after comparison for refused calls. It covers counts and the number
// counter only, not the contents of the items, so the tests pair it with expect_sound().
class add_items_test : public editing_fixture {
  protected:
    // What must not change when an add is refused.
    struct snapshot {
        int seq_counter;
        std::size_t physical;
        std::size_t nodes;
        int species;
        // Defaulted, so a member added to the struct takes part in the comparison without further
        // work.
        bool operator==(const snapshot&) const = default;
    };
    // Copies the numbers out of the model, so a snapshot stays as it was when the model changes
    // afterwards.
    snapshot take_snapshot() {
        return {access().seq_counter(), access().physical_components().size(),
                access().nodes().size(), access().number_of_species()};
    }
};

// A new item has to be reachable through the name index at once. The addresses are compared, not
// the values, so a lookup that returned a copy would fail.
TEST_F(add_items_test, a_pipe_by_type_is_new_modified_indexed_and_counted) {
    flumo_component& added = model->add_component("Pipe", {1.5f, -2.0f});
    EXPECT_TRUE(added.is_new());
    EXPECT_TRUE(added.is_modified());
    EXPECT_THAT(added.get_position(), ElementsAre(1.5f, -2.0f));
    EXPECT_EQ(added.get_type_name(), "Pipe");
    EXPECT_EQ(added.get_name_prefix(), "Pipe");
    EXPECT_EQ(&model->get_component(added.get_complete_name_spec()), &added);
    EXPECT_EQ(access().num_phys_comps(), 1);
    for (flumo_property* property : added.get_all_properties()) {
        // Only HIS properties have to be marked modified on a new component; the others are passed
        // over without a check.
        if (property->get_property_type() == HIS) {
            EXPECT_TRUE(property->is_modified()) << property->get_description();
        }
    }
    flumo_node& node = model->add_node("Hydraulic node", {3.0f, 4.0f});
    EXPECT_TRUE(node.is_new());
    EXPECT_TRUE(node.get_property("Elevation").is_modified());
    EXPECT_EQ(&model->get_node(node.get_complete_name_spec()), &node);
    EXPECT_EQ(access().num_nodes(), 1);
    expect_sound();
}

// The counter is part of the snapshot, so a refusal must come before a key number is drawn. The
// two kinds of add also differ in their answers: a node type given to add_component has its own
// message, while "Pipe" given to add_node fails in the lookup of the type.
TEST_F(add_items_test, refused_types_change_nothing_and_use_no_number) {
    struct refused_case {
        bool as_node;
        const char* type_name;
        const char* refusal; // empty: the database's own lookup failure
    };
    const refused_case cases[] = {
        {false, "Pipe (old input)", "invalid_argument: Pipe (old input) is obsolete component"},
        {false, "Hydraulic node", "invalid_argument: Hydraulic node is not a Flumo component"},
        {false, "No such type", ""},
        {true, "Pipe (old input)", "invalid_argument: Pipe (old input) is obsolete component"},
        {true, "Pipe", ""},
        {true, "No such type", ""},
    };
    for (const refused_case& c : cases) {
        // Taken anew for each case, because the reopening check at the end of the loop saves the
        // model and a save draws key numbers. One snapshot for the whole loop would differ from
        // the second case on.
        const snapshot before = take_snapshot();
        const std::string refusal = refusal_of([&] {
            if (c.as_node) {
                model->add_node(c.type_name, {0.0f, 0.0f});
            } else {
                model->add_component(c.type_name, {0.0f, 0.0f});
            }
        });
        if (*c.refusal != '\0') {
            EXPECT_EQ(refusal, c.refusal);
        } else {
            // The text belongs to the database, so the test asks only that something was thrown;
            // "none" stands for a call that went through.
            EXPECT_NE(refusal, "none") << c.type_name;
        }
        EXPECT_TRUE(take_snapshot() == before) << c.type_name;
        expect_sound();
        expect_matches_reopened();
    }
    // Positions are checked as well: three values and one value are both refused, and the counter
    // and the lists stay as they were.
    const snapshot before = take_snapshot();
    EXPECT_EQ(refusal_of([&] {
                  model->add_component("Pipe", {1.0f, 2.0f, 3.0f});
              }),
              "invalid_argument: A position needs two values, not 3");
    EXPECT_EQ(refusal_of([&] { model->add_node("Hydraulic node", {1.0f}); }),
              "invalid_argument: A position needs two values, not 1");
    EXPECT_TRUE(take_snapshot() == before);
}

// Each supplier tank takes one species. With the maximum at 2, the third tank is refused while the
// count is still 2, and deleting one tank brings it to 1, so the next add succeeds. Without the
// release on delete, that last add would be refused too.
TEST_F(add_items_test, the_species_limit_is_checked_before_the_tank_enters) {
    access().max_species() = 2;
    flumo_component& first = model->add_component("Multi species supplier tank", {0.0f, 0.0f});
    model->add_component("Multi species supplier tank", {0.0f, 0.0f});
    const snapshot before = take_snapshot();
    EXPECT_EQ(refusal_of([&] {
                  model->add_component("Multi species supplier tank", {0.0f, 0.0f});
              }),
              "runtime_error: Number of different species is greater than the maximum which is 2");
    // Proves the order of the steps: a tank that was entered first and then refused would show up
    // in the component count.
    EXPECT_TRUE(take_snapshot() == before);
    EXPECT_EQ(access().number_of_species(), 2);
    expect_sound();
    model->delete_component(first);
    EXPECT_EQ(access().number_of_species(), 1);
    model->add_component("Multi species supplier tank", {0.0f, 0.0f});
    EXPECT_EQ(access().number_of_species(), 2);
    expect_sound();
}

TEST_F(add_items_test, a_named_add_takes_a_free_name_and_leaves_nothing_behind_when_refused) {
    // The complete name is the type's prefix, a space and the given name. It is the key of the
    // index, so the lookup below needs "Pipe main line" and not just "main line".
    flumo_component& named = model->add_component("Pipe", {0.0f, 0.0f}, "main line");
    EXPECT_EQ(named.get_complete_name_spec(), "Pipe main line");
    EXPECT_EQ(&model->get_component("Pipe main line"), &named);
    // A single entry shows that the default name the pipe would have had was not left in the index
    // beside the given one.
    EXPECT_EQ(access().phys_comp_index().size(), 1u);
    expect_sound();

    struct named_case {
        std::string name;
        std::string refusal;
        bool uses_a_number;
    };
    // Fixes the numbers that the cases depend on. The refused "main line" uses up 41, so the next
    // pipe gets 42 and its default name is "P42", the first letter of the prefix plus the key. The
    // order of the cases therefore matters, and a new case placed before "P42" would need another
    // number there.
    access().seq_counter() = 40;
    const named_case cases[] = {
        {"main line", "invalid_argument: Component with name main line already exists", true},
        // The name the default rule gives this very pipe is taken by itself.
        {"P42", "invalid_argument: Component with name P42 already exists", true},
        {std::string(129, 'n'),
         "length_error: String is longer than 128 characters: " + std::string(129, 'n'), false},
    };
    for (const named_case& c : cases) {
        const snapshot before = take_snapshot();
        EXPECT_EQ(refusal_of([&] {
                      model->add_component("Pipe", {0.0f, 0.0f}, c.name);
                  }),
                  c.refusal);
        snapshot expected = before;
        // A name clash is found only after the pipe has drawn its number, so the counter moves by
        // one although nothing is added. The length is checked earlier: 129 characters, one over
        // the limit, use no number.
        expected.seq_counter += c.uses_a_number ? 1 : 0;
        EXPECT_TRUE(take_snapshot() == expected) << c.name;
        EXPECT_EQ(access().num_phys_comps(), 1);
        expect_sound();
    }
    // Not between the calls: a save draws key numbers, which the calls count.
    expect_matches_reopened();
}

// The counter of the other model is set to 500, so its pipe gets 501, a key that is still free in
// the receiving model. Only because it is free does the first copy keep both key and name.
TEST_F(add_items_test, a_copy_keeps_a_free_source_key_and_later_copies_take_suffixed_names) {
    std::unique_ptr<flumo_model> other = open_case("other.hyi");
    flumo_model_test_access other_access(*other);
    other_access.seq_counter() = 500;
    flumo_component& source = other->add_component("Pipe", {0.0f, 0.0f}, "feeder");
    source.get_property("Wall roughness").set_scalar(0.002f);

    flumo_component& copy = model->add_component(&source, {5.0f, 5.0f});
    EXPECT_EQ(copy.get_key_as_string(), "H0000501");
    EXPECT_EQ(copy.get_name(), "feeder");
    EXPECT_FLOAT_EQ(copy.get_property("Wall roughness").get_scalar_float(), 0.002f);
    EXPECT_THAT(copy.get_position(), ElementsAre(5.0f, 5.0f));
    // The source's number is used now: the counter does not hand it out.
    EXPECT_GE(access().seq_counter(), 501);
    flumo_component& after = pipe();
    EXPECT_EQ(after.get_key_as_string(), "H0000502");

    flumo_component& second = model->add_component(&source, {0.0f, 0.0f});
    flumo_component& third = model->add_component(&source, {0.0f, 0.0f});
    // Key 501 is now taken by the first copy, so this one needs a new number. The name is taken
    // too, and the suffixes count from _0 until a free name is found, which makes the third copy
    // "feeder_1".
    EXPECT_NE(second.get_key_as_string(), "H0000501");
    EXPECT_EQ(second.get_name(), "feeder_0");
    EXPECT_EQ(third.get_name(), "feeder_1");
    EXPECT_EQ(&model->get_component("Pipe feeder_1"), &third);
    expect_sound();
}

TEST_F(add_items_test, a_copy_of_a_long_name_is_cut_before_its_suffix) {
    std::unique_ptr<flumo_model> other = open_case("other.hyi");
    const std::string long_name(128, 'x');
    flumo_component& source = other->add_component("Pipe", {0.0f, 0.0f}, long_name);
    model->add_component(&source, {0.0f, 0.0f});
    flumo_component& second = model->add_component(&source, {0.0f, 0.0f});
    flumo_component& third = model->add_component(&source, {0.0f, 0.0f});
    // The name already has the full 128 characters, so adding a suffix would break the limit. It
    // is cut to 125 first, which leaves room for three characters: "_0" gives 127, and a two-digit
    // suffix such as "_10" would still fit in 128. Both copies are cut to the same text, and only
    // the suffix tells them apart.
    EXPECT_EQ(second.get_name(), std::string(125, 'x') + "_0");
    EXPECT_EQ(third.get_name(), std::string(125, 'x') + "_1");
    expect_sound();
}

TEST_F(add_items_test, a_node_copy_takes_key_name_and_inputs) {
    std::unique_ptr<flumo_model> other = open_case("other.hyi");
    // Puts the source's key at a number the receiving model has not used, so that the first copy
    // can keep it.
    flumo_model_test_access(*other).seq_counter() = 300;
    flumo_node& source = other->add_node("Hydraulic node", {0.0f, 0.0f});
    source.get_property("Elevation").set_scalar(12.5f);
    flumo_node& copy = model->add_node(&source, {1.0f, 1.0f});
    flumo_node& again = model->add_node(&source, {1.0f, 1.0f});
    EXPECT_EQ(copy.get_key_as_string(), source.get_key_as_string());
    EXPECT_EQ(copy.get_complete_name_spec(), source.get_complete_name_spec());
    EXPECT_FLOAT_EQ(copy.get_property("Elevation").get_scalar_float(), 12.5f);
    // Nodes follow the same naming rule as components: the second copy keeps the source's name and
    // adds _0.
    EXPECT_EQ(again.get_name(), source.get_name() + "_0");
    EXPECT_EQ(&model->get_node(again.get_complete_name_spec()), &again);
    // A null source is refused with a message of its own, different for nodes and components.
    EXPECT_EQ(refusal_of([&] {
                  model->add_node(nullptr, {0.0f, 0.0f});
              }),
              "invalid_argument: No node given to copy");
    EXPECT_EQ(refusal_of([&] {
                  model->add_component(nullptr, {0.0f, 0.0f});
              }),
              "invalid_argument: No component given to copy");
    expect_sound();
}

// Control components of one type are made alike: what is done to one of
// them never reaches a later one of that type.
TEST_F(add_items_test, control_components_of_one_type_start_alike_whatever_the_first_went_through) {
    // Turns the properties into text so that two components can be compared in one step. A number
    // is added only when the property has a numeric scalar and is specified; for the rest the
    // description and the modified mark still count.
    auto values_of = [](flumo_component& component) {
        std::vector<std::string> values;
        for (flumo_property* property : component.get_all_properties()) {
            std::string value = property->get_description() + " =";
            if (property->has_scalar() && !property->has_string() && property->get_spec_status()) {
                value += " " + std::to_string(property->get_scalar_float());
            }
            values.push_back(value + (property->is_modified() ? " modified" : ""));
        }
        return values;
    };
    for (const std::string type : {"PID controller", "Signal splitter", "Sensor"}) {
        SCOPED_TRACE(type);
        flumo_component& first = model->add_component(type, {0.0f, 0.0f});
        // Has to be read before the edits below, since it is the standard the second component is
        // measured against.
        const std::vector<std::string> fresh = values_of(first);
        for (flumo_property* property : first.get_all_properties()) {
            // Text inputs are skipped because a number is written into each property that passes.
            if (property->get_property_type() == CIS && property->has_scalar() &&
                !property->has_string()) {
                property->set_scalar(42.0f);
            }
        }
        first.add_keyword("edited");
        first.set_comment("edited");
        // The key is part of the new name, which keeps the names distinct over the three types in
        // one model.
        model->change_component_name(first, "edited_" + std::to_string(first.get_key()));

        flumo_component& second = model->add_component(type, {1.0f, 1.0f});
        // If components of one type shared their properties, or if the edits reached a stored
        // template, the value 42 or a modified mark would show up here.
        EXPECT_EQ(values_of(second), fresh);
        EXPECT_GT(second.get_key(), first.get_key());
        EXPECT_EQ(second.get_name(),
                  second.get_name_prefix().substr(0, 1) + std::to_string(second.get_key()));
        EXPECT_THAT(second.get_keywords(), ::testing::IsEmpty());
        EXPECT_EQ(second.get_comment(), "");
        EXPECT_THAT(second.get_position(), ElementsAre(1.0f, 1.0f));
        // Guards the comparison above: it shows that the edits really changed the first component.
        // Without that, the second would equal the fresh values even if the two were not
        // independent.
        EXPECT_NE(values_of(first), fresh);
    }
    expect_sound();
}
