// What a save stores in the item groups' cells: new items in free or
// appended cells, their keys and first-save elements, freed cells, joints
// and links, and the group attributes.
#include <gmock/gmock.h>

#include "../model/model_test_access.h"
#include "case_writer_fixture.h"

namespace {

namespace layout = case_layout;
namespace el = case_layout::elements;
namespace gr = case_layout::groups;
using ::testing::ElementsAre;

const std::string unreferenced(layout::unreferenced_key);
const std::string free_text(layout::free_key);

TEST_F(case_writer_test, spec_cell_keys_continue_the_key_counter) {
    flumo_component& first = model->add_component("Pipe", {0.0f, 0.0f});
    flumo_component& second = model->add_component("Pipe", {1.0f, 0.0f});
    flumo_model_test_access(*model).seq_counter() = 40;
    model->save_model_input();

    struct expected_cells {
        flumo_component& component;
        const char* operational_key;
        const char* common_key;
    };
    const expected_cells cases[] = {{first, "O0000041", "C0000042"},
                                    {second, "O0000043", "C0000044"}};
    for (const expected_cells& c : cases) {
        SCOPED_TRACE(c.component.get_key_as_string());
        const int cell = c.component.get_comp_num();
        EXPECT_EQ(text(gr::h_components, el::h_comp_key, cell), c.component.get_key_as_string());
        EXPECT_EQ(text(gr::h_components, el::spec_oper_key, cell), c.operational_key);
        EXPECT_EQ(text(gr::h_ope_spec_val, el::spec_oper_key, c.component.get_oper_index()),
                  c.operational_key);
        EXPECT_EQ(text(gr::h_ope_spec_val, el::spec_comm_key, c.component.get_oper_index()),
                  c.common_key);
        EXPECT_EQ(text(gr::h_com_spec_val, el::spec_comm_key, c.component.get_com_index()),
                  c.common_key);
        EXPECT_EQ(text(gr::h_components, el::class_sort_key, cell), "PIPE1");
        EXPECT_EQ(text(gr::h_components, el::comp_type, cell), "PIPE");
        EXPECT_THAT(texts(gr::h_components, el::conn_line_keys, cell),
                    ElementsAre(unreferenced, unreferenced));
    }
    EXPECT_EQ(ints(gr::case_information, el::next_seq_nr, 1).at(0), 45);
    EXPECT_EQ(text(gr::case_information, el::case_tag, 1), layout::program_tag);
    for (const auto* group : {&gr::h_components, &gr::h_ope_spec_val, &gr::h_com_spec_val}) {
        EXPECT_EQ(attribute(*group), 2) << group->name;
    }
}

// New items take the lowest free cell of their group, then append.
TEST_F(case_writer_test, new_items_take_free_cells_first_then_append) {
    struct pattern {
        const char* label;
        bool nodes; // else pipes
        int items;
        std::vector<int> deleted_cells;
        // Deleted items are freed in a save of their own, or in the save
        // that adds the new ones.
        bool freed_in_the_same_save;
        int new_items;
        std::vector<int> new_cells;
        int node_n_group;
    };
    const pattern patterns[] = {
        {"nodes into cells 2 and 5, then appended", true, 6, {2, 5}, false, 3, {2, 5, 7}, 8},
        {"nodes appended to a full group", true, 3, {}, false, 2, {4, 5}, 6},
        {"nodes into an all-free group", true, 4, {1, 2, 3, 4}, false, 2, {1, 2}, 5},
        {"no new node still sets the attribute", true, 2, {1}, false, 0, {}, 3},
        {"a pipe into the cell freed in the same save", false, 4, {3}, true, 1, {3}, 0},
        {"pipes into freed cells, lowest first", false, 5, {4, 2}, false, 3, {2, 4, 6}, 0},
    };
    for (const pattern& p : patterns) {
        SCOPED_TRACE(p.label);
        std::filesystem::copy_file(std::string(FLUMO_SAMPLE_BIN) + "untitled.hyi", case_path,
                                   std::filesystem::copy_options::overwrite_existing);
        model = std::make_unique<flumo_model>(case_path, FLUMO_SAMPLE_BIN);
        std::vector<flumo_item*> items;
        for (int i = 0; i < p.items; ++i) {
            items.push_back(p.nodes ? static_cast<flumo_item*>(
                                          &model->add_node("Hydraulic node", {float(i), 0.0f}))
                                    : &model->add_component("Pipe", {float(i), 0.0f}));
        }
        model->save_model_input();
        const auto& group = p.nodes ? gr::h_nodes : gr::h_components;
        const auto& key_element = *group.key_element;
        std::vector<std::string> names_of_freed;
        for (int cell : p.deleted_cells) {
            flumo_item& item = *items.at(static_cast<std::size_t>(cell - 1));
            names_of_freed.push_back(text(group, el::name, cell));
            if (p.nodes) {
                model->delete_node(static_cast<flumo_node&>(item));
            } else {
                model->delete_component(static_cast<flumo_component&>(item));
            }
        }
        if (!p.freed_in_the_same_save) {
            model->save_model_input();
            for (std::size_t i = 0; i < p.deleted_cells.size(); ++i) {
                const int cell = p.deleted_cells[i];
                EXPECT_EQ(text(group, key_element, cell), free_text) << "cell " << cell;
                // Only the key tells that the cell is free.
                EXPECT_EQ(text(group, el::name, cell), names_of_freed[i]) << "cell " << cell;
            }
        }
        std::vector<int> cells;
        std::vector<flumo_item*> added;
        for (int i = 0; i < p.new_items; ++i) {
            added.push_back(p.nodes ? static_cast<flumo_item*>(
                                          &model->add_node("Hydraulic node", {0.0f, float(i)}))
                                    : &model->add_component("Pipe", {0.0f, float(i)}));
        }
        model->save_model_input();
        for (flumo_item* item : added) {
            const int cell = p.nodes ? item->get_group_index() + 1
                                     : static_cast<flumo_component*>(item)->get_comp_num();
            cells.push_back(cell);
            EXPECT_EQ(text(group, key_element, cell), item->get_key_as_string());
            EXPECT_FALSE(item->is_new());
        }
        EXPECT_EQ(cells, p.new_cells);
        if (p.nodes) {
            EXPECT_EQ(attribute(gr::h_nodes), p.node_n_group);
        }
        model.reset();
    }
}

TEST_F(case_writer_test, control_components_take_their_cells_one_at_a_time) {
    flumo_component& splitter = model->add_component("Signal splitter", {0.0f, 0.0f});
    flumo_component& controller = model->add_component("PID controller", {1.0f, 0.0f});
    model->save_model_input();
    // The map's key order decides: the splitter was added first.
    EXPECT_EQ(splitter.get_comp_num(), 0);
    EXPECT_EQ(controller.get_comp_num(), 1);
    EXPECT_EQ(attribute(gr::c_components), 2);
    EXPECT_EQ(text(gr::c_components, el::c_comp_key, 1), splitter.get_key_as_string());
    EXPECT_EQ(text(gr::c_components, el::comp_type, 1), "CTR");
    EXPECT_EQ(text(gr::c_components, el::comp_sp_inp_stat, 1), "C");
    std::vector<std::string> channel_types(16);
    for (int channel = 1; channel <= 3; ++channel) {
        channel_types[static_cast<std::size_t>(channel - 1)] =
            splitter.get_output_channel_type(channel);
    }
    EXPECT_EQ(texts(gr::c_components, el::chanl_out_type, 1), channel_types);
    EXPECT_EQ(ints(gr::c_components, el::n_output_chanl, 1).at(0), 3);
    EXPECT_EQ(ints(gr::c_components, el::n_input_chanl, 1).at(0), 1);
    const std::vector<std::string> letters = texts(gr::c_components, el::spec_ip_fld_cis, 1);
    const int letter_count = ints(gr::c_components, el::n_cis, 1).at(0);
    EXPECT_EQ(letter_count, 3);
    for (int slot = 0; slot < 36; ++slot) {
        EXPECT_EQ(letters[static_cast<std::size_t>(slot)].empty(), slot >= letter_count)
            << "slot " << slot;
    }
    EXPECT_EQ(floats(gr::c_components, el::comp_touch_pos, 2), (std::vector<float>{1.0f, 0.0f}));

    // A later control component that takes a freed cell: the attribute is
    // the group's highest cell plus one.
    model->delete_component(splitter);
    model->save_model_input();
    flumo_component& sensor = model->add_component("Sensor", {2.0f, 0.0f});
    model->save_model_input();
    EXPECT_EQ(sensor.get_comp_num(), 0);
    EXPECT_EQ(text(gr::c_components, el::comp_type, 1), "HYDR_SEN");
    EXPECT_EQ(attribute(gr::c_components), 3);
}

TEST_F(case_writer_test, joints_and_links_are_stored_with_the_changed_block) {
    flumo_node& first = model->add_node("Hydraulic node", {0.0f, 0.0f});
    flumo_node& third = model->add_node("Hydraulic node", {2.0f, 0.0f});
    flumo_component& tee = model->add_component("Tee piece", {1.0f, 0.0f});
    model->connect(tee, 1, first);
    model->connect(tee, 3, third);
    flumo_component& pipe = model->add_component("Pipe", {4.0f, 0.0f});
    model->connect(pipe, 1, third);
    flumo_component& node_sensor = model->add_component("Sensor", {0.0f, 1.0f});
    model->connect(node_sensor, 1, first);
    flumo_component& line_sensor = model->add_component("Sensor", {4.0f, 1.0f});
    model->connect(pipe, 2, line_sensor, 1);
    flumo_component& controller = model->add_component("PID controller", {4.0f, 2.0f});
    flumo_item& line = model->connect(line_sensor, 1, controller, 2);
    model->save_model_input();

    EXPECT_THAT(texts(gr::h_components, el::h_node_keys, tee.get_comp_num()),
                ElementsAre(first.get_key_as_string(), unreferenced, third.get_key_as_string(),
                            unreferenced));
    struct link_case {
        flumo_component& sensor;
        std::string key;
        int link;
    };
    const link_case links[] = {{node_sensor, first.get_key_as_string(), 1},
                               {line_sensor, pipe.get_key_as_string(), 2},
                               {controller, "", 0}};
    for (const link_case& c : links) {
        SCOPED_TRACE(c.sensor.get_complete_name_spec());
        const int cell = c.sensor.get_comp_num() + 1;
        EXPECT_EQ(text(gr::c_components, el::h_comp_key, cell), c.key);
        EXPECT_EQ(ints(gr::c_components, el::c_comp_hcomp_con, cell).at(0), c.link);
    }
    // Lines: first the sensor line of the pipe, then the controller's.
    EXPECT_EQ(maxdim(gr::signal_lines), 2);
    EXPECT_EQ(text(gr::signal_lines, el::sig_line_key, 2), line.get_key_as_string());
    EXPECT_THAT(texts(gr::signal_lines, el::c_comp_keys, 2),
                ElementsAre(line_sensor.get_key_as_string(), controller.get_key_as_string()));
    EXPECT_THAT(ints(gr::signal_lines, el::sig_chnl_ndx, 2), ElementsAre(1, 2));
    EXPECT_EQ(text(gr::signal_lines, el::signal_type, 2), "signal");
}

TEST_F(case_writer_test, only_changed_items_get_their_block_rewritten) {
    flumo_component& pipe = model->add_component("Pipe", {0.0f, 0.0f});
    flumo_node& node = model->add_node("Hydraulic node", {0.0f, 0.0f});
    model->save_model_input();
    // The file is changed behind the model's back: an unchanged item's
    // block is left alone, a changed one is rewritten.
    mark_behind_the_model([&](vexis_file& file) {
        file.write_string_elements("H_COMPONENTS", "Comment", pipe.get_comp_num(),
                                   pipe.get_comp_num(), 1, 50, {"outside"});
        file.write_string_elements("H_NODES", "Comment", node.get_group_index() + 1,
                                   node.get_group_index() + 1, 1, 50, {"outside"});
    });
    node.set_comment("inside");
    model->save_model_input();
    EXPECT_EQ(text(gr::h_components, el::comment, pipe.get_comp_num()), "outside");
    EXPECT_EQ(text(gr::h_nodes, el::comment, node.get_group_index() + 1), "inside");
}

} // namespace

TEST_F(case_writer_test, keys_below_those_in_the_file_take_and_free_their_cells) {
    // Keys drawn from a counter set back come below the keys the file
    // holds, in this save and once the case is opened again.
    flumo_model_test_access(*model).seq_counter() = 100;
    model->add_component("Pipe", {0.0f, 0.0f});
    model->add_component("Pipe", {1.0f, 0.0f});
    model->add_component("Sensor", {0.0f, 1.0f});
    model->save_model_input();
    flumo_model_test_access(*model).seq_counter() = 5;
    flumo_component& low = model->add_component("Pipe", {2.0f, 0.0f});
    flumo_component& lower = model->add_component("Pipe", {3.0f, 0.0f});
    // A control component is found by its key right after it took its cell.
    flumo_component& sensor = model->add_component("Sensor", {1.0f, 1.0f});
    model->save_model_input();
    ASSERT_LT(sensor.get_key_as_string(), text(gr::c_components, el::c_comp_key, 1));
    EXPECT_EQ(text(gr::c_components, el::c_comp_key, 2), sensor.get_key_as_string());
    const std::string low_key = low.get_key_as_string();
    const std::string lower_key = lower.get_key_as_string();
    const std::string low_name = low.get_complete_name_spec();
    ASSERT_LT(low_key, text(gr::h_components, el::h_comp_key, 1));
    EXPECT_EQ(text(gr::h_components, el::h_comp_key, 3), low_key);
    EXPECT_EQ(text(gr::h_components, el::h_comp_key, 4), lower_key);

    struct deletion {
        bool reopened;
        const char* label;
    };
    for (const deletion& d : {deletion{false, "in the model that added them"},
                              deletion{true, "in a model of the saved case"}}) {
        SCOPED_TRACE(d.label);
        const std::string kept_path = (directory / "kept.hyi").string();
        std::filesystem::copy_file(case_path, kept_path,
                                   std::filesystem::copy_options::overwrite_existing);
        std::unique_ptr<flumo_model> reopened;
        flumo_model* editing = model.get();
        if (d.reopened) {
            reopened = reopen();
            editing = reopened.get();
        }
        editing->delete_component(editing->get_component(low_name));
        editing->save_model_input();
        EXPECT_EQ(text(gr::h_components, el::h_comp_key, 3), free_text);
        EXPECT_EQ(text(gr::h_components, el::h_comp_key, 4), lower_key);
        flumo_component& added = editing->add_component("Pipe", {4.0f, 0.0f});
        editing->save_model_input();
        EXPECT_EQ(added.get_comp_num(), 3);
        EXPECT_EQ(text(gr::h_components, el::h_comp_key, 3), added.get_key_as_string());
        if (d.reopened) {
            reopened.reset();
        } else {
            // The other pass starts from the case before the deletion.
            model.reset();
            std::filesystem::copy_file(kept_path, case_path,
                                       std::filesystem::copy_options::overwrite_existing);
            model = reopen();
        }
    }
}
