// What a save stores for items changed after their first save: positions,
// cleared inputs, and a new item that takes the cell of a deleted one.
#include <gmock/gmock.h>

#include "case_writer_fixture.h"
#include "tests/support/model_description.h"

namespace {

namespace layout = case_layout;
namespace el = case_layout::elements;
namespace gr = case_layout::groups;

TEST_F(case_writer_test, positions_set_after_the_first_save_are_saved) {
    // The references are used again after later additions and a save, so the model must keep its
    // items at fixed addresses.
    flumo_component& pipe = model->add_component("Pipe", {1.0f, 1.0f});
    flumo_component& splitter = model->add_component("Signal splitter", {2.0f, 2.0f});
    flumo_node& node = model->add_node("Hydraulic node", {3.0f, 3.0f});
    model->save_model_input();
    pipe.set_position({10.0f, 11.0f});
    splitter.set_position({20.0f, 21.0f});
    node.set_position({30.0f, 31.0f});
    // The flags are raised by hand, so the test does not depend on set_position raising them.
    pipe.set_modified(true);
    splitter.set_modified(true);
    node.set_modified(true);
    model->save_model_input();
    auto loaded = reopen();
    EXPECT_EQ(loaded->get_component(pipe.get_complete_name_spec()).get_position(),
              (std::vector<float>{10.0f, 11.0f}));
    EXPECT_EQ(loaded->get_component(splitter.get_complete_name_spec()).get_position(),
              (std::vector<float>{20.0f, 21.0f}));
    EXPECT_EQ(loaded->get_node(node.get_complete_name_spec()).get_position(),
              (std::vector<float>{30.0f, 31.0f}));
}

// An input the user cleared is stored without "H", so the next load does not
// bring the old value back, for every kind of item.
TEST_F(case_writer_test, cleared_inputs_stay_cleared) {
    struct cleared_case {
        const char* label;
        flumo_item* item;
        const char* property;
    };
    // The four items stand for the different places an input can belong to, as the labels below
    // tell; all of them go through the same two saves.
    flumo_component& pipe = model->add_component("Pipe", {0.0f, 0.0f});
    flumo_component& reservoir = model->add_component("Reservoir", {0.0f, 0.0f});
    flumo_node& node = model->add_node("Hydraulic node", {0.0f, 0.0f});
    flumo_component& controller = model->add_component("PID controller", {0.0f, 0.0f});
    const cleared_case cases[] = {
        {"a common value of a physical component", &pipe, "Inner diameter"},
        {"an operational value of a physical component", &reservoir, "Water level"},
        {"a value of a node", &node, "Elevation"},
        {"a value of a control component", &controller, "Integration time"},
    };
    for (const cleared_case& c : cases) {
        c.item->get_property(c.property).set_scalar(4.5f);
    }
    model->save_model_input();
    model_description loaded = describe(*reopen());
    for (const cleared_case& c : cases) {
        // The value must be seen in the file first. Otherwise "unset" after the second save could
        // simply mean that 4.5 had never been stored.
        EXPECT_THAT(loaded[c.item->get_key_as_string()],
                    ::testing::Contains(std::string(c.property) + " = 4.5"))
            << c.label;
    }
    for (const cleared_case& c : cases) {
        flumo_property& property = c.item->get_property(c.property);
        // Only the status is withdrawn; the number is not reset. The modified flag is set along
        // with it so that the save takes up the property.
        property.set_spec_status(false);
        property.set_modified(true);
    }
    model->save_model_input();
    loaded = describe(*reopen());
    for (const cleared_case& c : cases) {
        EXPECT_THAT(loaded[c.item->get_key_as_string()],
                    ::testing::Contains(std::string(c.property) + " unset"))
            << c.label;
    }
    // Comparing the whole description also catches a clearing that disturbed some other property
    // or item.
    EXPECT_EQ(loaded, describe(*model));
}

// Each setter that changes a flag of a property, called on a case opened
// from its file, makes the next save write the change: the case opened
// again reads back what the model held. A setter that left its item's
// change summary unaware would have the save skip the item.
TEST_F(case_writer_test, flag_changes_on_an_opened_case_are_saved) {
    // Names are kept instead of references because each case below works on newly opened models,
    // where the items are different objects.
    const std::string pipe_name =
        model->add_component("Pipe", {0.0f, 0.0f}).get_complete_name_spec();
    const std::string node_name =
        model->add_node("Hydraulic node", {0.0f, 0.0f}).get_complete_name_spec();
    const std::string controller_name =
        model->add_component("PID controller", {0.0f, 0.0f}).get_complete_name_spec();
    // The diameter needs a saved value, or the case that withdraws its status would have nothing
    // to clear.
    model->get_component(pipe_name).get_property("Inner diameter").set_scalar(0.3f);
    model->save_model_input();

    struct flag_case {
        const char* what;
        // The item the setter changes, in the opened model.
        std::function<flumo_item&(flumo_model&)> item;
        std::function<void(flumo_item&)> change;
        // What the case opened again holds.
        std::function<void(flumo_model&)> check;
    };
    // The finders take the model as a parameter, so the same one serves to change an item in the
    // opened model and to check it in the model opened again.
    auto pipe = [&](flumo_model& m) -> flumo_item& { return m.get_component(pipe_name); };
    auto node = [&](flumo_model& m) -> flumo_item& { return m.get_node(node_name); };
    auto controller = [&](flumo_model& m) -> flumo_item& {
        return m.get_component(controller_name);
    };
    auto value = [](flumo_item& item, const char* description) {
        return item.get_property(description).get_scalar_float();
    };
    // The cases run in order on one file, each starting from what the earlier ones saved: the
    // length goes to 150 and later to 120, the elevation to 3.5 and then 7. A new case should set
    // a value that differs from the one already left there, or its check proves nothing.
    const flag_case cases[] = {
        {"set_scalar", pipe,
         [](flumo_item& item) { item.get_property("Length").set_scalar(150.0f); },
         [&](flumo_model& m) { EXPECT_EQ(value(pipe(m), "Length"), 150.0f); }},
        {"set_scalar_by_ref", node,
         [](flumo_item& item) { item.get_property("Elevation").set_scalar_by_ref(3.5f); },
         [&](flumo_model& m) { EXPECT_EQ(value(node(m), "Elevation"), 3.5f); }},
        {"set_stored_scalar", controller,
         [](flumo_item& item) { item.get_property("Integration time").set_stored_scalar(2.5f); },
         [&](flumo_model& m) { EXPECT_EQ(value(controller(m), "Integration time"), 2.5f); }},
        {"copy_data", pipe,
         [](flumo_item& item) {
             // The new value goes into a separate property object first, so that copy_data is the
             // call that brings 120 to the item.
             flumo_property source = item.get_property("Length");
             source.set_scalar(120.0f);
             item.get_property("Length").copy_data(source);
         },
         [&](flumo_model& m) { EXPECT_EQ(value(pipe(m), "Length"), 120.0f); }},
        {"set_value_from_template", node,
         [](flumo_item& item) {
             // The template carries its value as text; "7" has to arrive as the number 7.
             item.get_property("Elevation")
                 .set_value_from_template({"Elevation", flumo_prop_template{"7", {}}});
         },
         [&](flumo_model& m) { EXPECT_EQ(value(node(m), "Elevation"), 7.0f); }},
        {"set_spec_status with set_modified", pipe,
         [](flumo_item& item) {
             flumo_property& diameter = item.get_property("Inner diameter");
             diameter.set_spec_status(false);
             diameter.set_modified(true);
         },
         [&](flumo_model& m) {
             EXPECT_FALSE(pipe(m).get_property("Inner diameter").get_spec_status());
         }},
        {"set_disused of the item", pipe, [](flumo_item& item) { item.set_disused(true); },
         [&](flumo_model& m) {
             flumo_item& reopened = pipe(m);
             EXPECT_TRUE(reopened.is_disused());
             // Counting the refusals keeps the loop from passing without a single check, as it
             // would if no property had a series.
             int refused = 0;
             for (flumo_property* property : reopened.get_all_properties()) {
                 if (property->has_series()) {
                     EXPECT_THROW(property->get_series(), std::runtime_error)
                         << property->get_description();
                     ++refused;
                 }
             }
             EXPECT_GT(refused, 0) << "the pipe has outputs that its disused flag refuses";
         }},
    };
    for (const flag_case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh model for each case means that the item starts with no pending change, which the
        // assertion below confirms. Without that, a change left from before could hide a setter
        // that does not report its own.
        std::unique_ptr<flumo_model> opened = reopen();
        flumo_item& item = c.item(*opened);
        ASSERT_TRUE(item.properties_unchanged());
        c.change(item);
        EXPECT_FALSE(item.properties_unchanged());
        opened->save_model_input();
        std::unique_ptr<flumo_model> again = reopen();
        c.check(*again);
        // The check looks at one property; this comparison covers the rest of the case, so a save
        // that wrote more than the change is noticed too.
        EXPECT_EQ(describe(*again), describe(*opened));
    }
}

// The slots a deleted node left in its cell are not taken over by the node
// of another type that gets the cell.
TEST_F(case_writer_test, a_new_node_in_a_freed_cell_starts_from_empty_slots) {
    flumo_node& old = model->add_node("Hydraulic node", {0.0f, 0.0f});
    old.get_property("Demand").set_scalar(7.0f);
    // The slot number is taken now because the old node must not be used once it is deleted.
    const int demand_slot = old.get_property("Demand").get_index();
    model->save_model_input();
    // Group indices count from zero and cells from one, so index 0 is stored in cell 1.
    const int cell = old.get_group_index() + 1;
    ASSERT_EQ(texts(gr::h_nodes, el::spec_status_nis, cell).at(demand_slot), "H");
    model->delete_node(old);
    model->save_model_input();
    ASSERT_EQ(text(gr::h_nodes, el::h_node_key, cell), layout::free_key);

    flumo_node& fresh = model->add_node("Heat node", {1.0f, 0.0f});
    // The test needs a slot that the new type does not use. If a heat node had a property there, a
    // filled slot would be no sign of leftovers.
    for (const auto& [description, property] : std::as_const(fresh)) {
        ASSERT_NE(property.get_index(), demand_slot) << description;
    }
    model->save_model_input();
    // The new node must really have got the freed cell, or the two checks below would look at the
    // wrong place.
    ASSERT_EQ(fresh.get_group_index() + 1, cell);
    EXPECT_NE(texts(gr::h_nodes, el::spec_status_nis, cell).at(demand_slot), "H");
    // The old demand of 7 would still stand here if the save wrote only the slots the heat node
    // uses.
    EXPECT_EQ(floats(gr::h_nodes, el::spec_numval_nis, cell).at(demand_slot), 0.0f);
    EXPECT_EQ(describe(*reopen()), describe(*model));
}

// Inputs changed on more components than the save reads ahead at a time,
// on a network built in memory and on the same network opened again: every
// changed value reaches the file, and the unchanged slots stay.
TEST_F(case_writer_test, inputs_changed_on_many_components_reach_the_file) {
    // More than twice the 1024 pipes of the first block, so the changes run on well beyond it.
    constexpr int pipes = 2100;
    // Both passes use the same case file: the second adds its 2100 pipes to those saved by the
    // first, at another height.
    for (bool opened_again : {false, true}) {
        SCOPED_TRACE(opened_again ? "opened again" : "built in memory");
        std::unique_ptr<flumo_model> built = reopen();
        std::vector<std::string> names;
        for (int i = 0; i < pipes; ++i) {
            flumo_component& pipe =
                built->add_component("Pipe", {static_cast<float>(i), opened_again ? 1.0f : 0.0f});
            pipe.get_property("Length").set_scalar(100.0f + static_cast<float>(i));
            pipe.get_property("Inner diameter").set_scalar(0.25f);
            names.push_back(pipe.get_complete_name_spec());
        }
        built->save_model_input();
        // In the second pass the building model stays alive but does not save again; from here on
        // only the editor writes to the file.
        std::unique_ptr<flumo_model> opened = opened_again ? reopen() : nullptr;
        flumo_model& editor = opened_again ? *opened : *built;
        // Every pipe of the first block, then every third one.
        auto changed = [](int i) { return i < 1024 || i % 3 == 0; };
        // The first 1024 pipes are changed without a gap. After them 1024 and 1025 stay as they
        // were and 1026 is changed, so changed and unchanged pipes lie side by side.
        for (int i = 0; i < pipes; ++i) {
            if (changed(i)) {
                // Starting lengths run from 100 to 2199, so a value from 5000 up cannot be
                // mistaken for an old one: pipe 3 goes from 103 to 5003.
                editor.get_component(names[i]).get_property("Length").set_scalar(
                    5000.0f + static_cast<float>(i));
            }
        }
        editor.save_model_input();
        std::unique_ptr<flumo_model> loaded = reopen();
        for (int i = 0; i < pipes; ++i) {
            flumo_component& pipe = loaded->get_component(names[i]);
            // Exact comparison is sound here, since whole numbers of this size and 0.25 have exact
            // float values. An assertion is used so that the first mismatch ends the test instead
            // of reporting thousands.
            ASSERT_EQ(pipe.get_property("Length").get_scalar_float(),
                      changed(i) ? 5000.0f + static_cast<float>(i) : 100.0f + static_cast<float>(i))
                << names[i];
            // The diameter was not touched by the second round of changes, so it shows whether
            // rewriting the length spoiled another slot of the same pipe.
            ASSERT_EQ(pipe.get_property("Inner diameter").get_scalar_float(), 0.25f) << names[i];
        }
    }
}

} // namespace
