// The case-wide values a save writes: unit systems, the modes as one mask,
// and the global variables with the temperature-dependent table.
#include <set>

#include <gmock/gmock.h>

#include "case_writer_fixture.h"
#include "tests/support/model_description.h"

namespace {

namespace layout = case_layout;
namespace el = case_layout::elements;
namespace gr = case_layout::groups;

// The five passes share one model and one file, so each save has to replace the group text left by
// the pass before. Two things are checked each time: the text in the file itself, and the units a
// fresh model works out from it.
TEST_F(case_writer_test, every_unit_system_reloads_as_saved) {
    struct unit_case {
        const char* label;
        void (flumo_model::*switch_to)();
        const char* group;
    };
    const unit_case cases[] = {
        {"SI", &flumo_model::switch_to_unit_SI, "UNIT_GROUP_SI"},
        {"UK", &flumo_model::switch_to_unit_UK, "UNIT_GROUP_UK"},
        {"US", &flumo_model::switch_to_unit_US, "UNIT_GROUP_US"},
        {"Flumo", &flumo_model::switch_to_unit_Flumo, "UNIT_GROUP_HY"},
        {"user", &flumo_model::switch_to_unit_user, "UNIT_GROUP_USER"},
    };
    for (const unit_case& c : cases) {
        SCOPED_TRACE(c.label);
        (model.get()->*c.switch_to)();
        model->save_model_input();
        EXPECT_EQ(text(gr::case_information, el::unit_group, 1), c.group);
        auto loaded = reopen();
        EXPECT_EQ(loaded->get_case_units(), model->get_case_units());
    }
}

TEST_F(case_writer_test, user_units_are_stored_in_pairs_and_other_systems_leave_the_lists) {
    model->switch_to_unit_SI();
    // The last unit on offer is taken for two dimensions, which turns the fixed system into a user
    // selection.
    model->set_unit("length", model->get_possible_dimensions("length").back());
    model->set_unit("time", model->get_possible_dimensions("time").back());
    model->save_model_input();
    const auto units = texts(gr::case_information, el::user_unit_descr, 1);
    const auto dimensions = texts(gr::case_information, el::user_unit_dims, 1);
    const auto in_use = model->get_case_units();
    // The loop below visits 100 slots, so fewer than 100 units in use means at least one empty
    // slot is checked too. It indexes without bounds checks and relies on both elements holding at
    // least 100 values.
    ASSERT_LT(in_use.size(), 100u);
    for (std::size_t i = 0; i < 100; ++i) {
        // Slot i of the two lists belongs together: the dimension in one, its unit in the other.
        // With n pairs in use, slots 0 to n-1 are filled and slots n to 99 must be empty.
        if (i < in_use.size()) {
            EXPECT_EQ(dimensions[i], in_use[i][0]);
            EXPECT_EQ(units[i], in_use[i][1]);
        } else {
            EXPECT_EQ(dimensions[i], "") << i;
            EXPECT_EQ(units[i], "") << i;
        }
    }
    EXPECT_EQ(reopen()->get_case_units(), in_use);

    // A fixed system writes its group only: the user lists stay for later.
    model->switch_to_unit_UK();
    model->save_model_input();
    EXPECT_EQ(texts(gr::case_information, el::user_unit_descr, 1), units);
    EXPECT_EQ(texts(gr::case_information, el::user_unit_dims, 1), dimensions);
}

TEST_F(case_writer_test, modes_and_options_reload_as_saved) {
    model->switch_to_transient_mode();
    model->switch_cavitation(true);
    model->save_model_input();
    auto loaded = reopen();
    EXPECT_EQ(describe(*loaded)["globals"], describe(*model)["globals"]);
    // Equal descriptions alone would not show that a mode bit was set, so the stored mask is also
    // checked to be non-zero.
    EXPECT_NE(ints(gr::case_information, el::view_mask, 1).at(0), 0);
}

TEST_F(case_writer_test, global_variables_replace_the_last_value_of_their_element) {
    // The file's other values of an element stay as they are.
    model.reset();
    {
        vexis_file file(case_path);
        file.open('u');
        // Four values are given, of which the model's variable is the last: a save may replace
        // 9.81 but must keep 1, 2 and 3.
        file.write_float_elements("CALC_CONTR_DATA", "Gravitat_accel", 1, 1, 1,
                                  {1.0f, 2.0f, 3.0f, 9.81f});
        file.write_int_elements("CALC_CONTR_DATA", "Test_level", 1, 1, 1, {4, 5, 6, 0});
        file.close();
    }
    // The model is built again only after the direct writes, so it starts from the file as they
    // left it.
    model = reopen();
    struct value_case {
        const char* variable;
        float value;
        float stored;
    };
    // Where value and stored differ, the fraction is cut off towards zero: 7.9 becomes 7, and -2.5
    // becomes -2, where rounding down would give -3.
    const value_case cases[] = {
        {"Gravitational acceleration", 9.8f, 9.8f},
        {"Test level", 7.9f, 7.0f},
        {"N itermax", -2.5f, -2.0f},
        {"Rheology type", 2.0f, 2.0f},
        {"Time step", 0.05f, 0.05f},
    };
    for (const value_case& c : cases) {
        model->get_property(c.variable).set_scalar(c.value);
    }
    model->save_model_input();
    EXPECT_THAT(floats(gr::calc_contr_data, el::gravitat_accel, 1),
                ::testing::ElementsAre(1.0f, 2.0f, 3.0f, 9.8f));
    EXPECT_THAT(ints(gr::calc_contr_data, el::test_level, 1), ::testing::ElementsAre(4, 5, 6, 7));
    auto loaded = reopen();
    for (const value_case& c : cases) {
        EXPECT_FLOAT_EQ(loaded->get_property(c.variable).get_scalar_float(), c.stored)
            << c.variable;
    }
}

TEST_F(case_writer_test, an_unchanged_global_variable_is_not_written) {
    // This save brings file and model into step, so that the time step is the only variable
    // changed afterwards.
    model->save_model_input();
    mark_behind_the_model([](vexis_file& file) {
        // The model knows nothing of 1234. If the next save wrote the density as well, the model's
        // own value would replace it and the check after reopening would fail.
        file.write_float_elements("CALC_CONTR_DATA", "Fluid_density", 1, 1, 1, {0, 0, 0, 1234.0f});
    });
    model->get_property("Time step").set_scalar(0.5f);
    model->save_model_input();
    auto loaded = reopen();
    EXPECT_FLOAT_EQ(loaded->get_property("Density").get_scalar_float(), 1234.0f);
    EXPECT_FLOAT_EQ(loaded->get_property("Time step").get_scalar_float(), 0.5f);
}

// The table variable is written once and every one of its six column keys
// with it, whichever column changed.
TEST_F(case_writer_test, the_temperature_table_stores_all_its_column_keys) {
    const layout::element_def* key_elements[] = {&el::htcol_temp, &el::htcol_dens, &el::htcol_visc,
                                                 &el::htcol_pvap, &el::htcol_lcp,  &el::htcol_lab};
    flumo_table& table = model->get_property("Temp.dep. properties").get_table();
    const auto columns = table.get_descriptions();
    ASSERT_EQ(columns.size(), 6u);
    // The first row tells the columns apart: column 0 gets 0, 20, 30 and column 5 gets 50, 20, 30.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        table.set_float_column(columns[i], {10.0f * float(i), 20.0f, 30.0f});
    }
    table.set_modified(true);
    model->save_model_input();
    std::set<std::string> stored;
    for (const auto* element : key_elements) {
        stored.insert(text(gr::calc_contr_data, *element, 1));
    }
    std::set<std::string> keys;
    for (const std::string& column : columns) {
        keys.insert(table.get_key(column));
    }
    // Sets are compared because the order of the elements need not match that of the columns. The
    // size check then rules out shared keys: six distinct keys in six elements means one key for
    // each.
    EXPECT_EQ(stored, keys);
    EXPECT_EQ(keys.size(), 6u);
    EXPECT_EQ(describe(*reopen())["globals"], describe(*model)["globals"]);

    // One column emptied: its chain is given up and its element no longer
    // names it, so the case opens again.
    table.set_float_column(columns[2], {});
    table.set_modified(true);
    model->save_model_input();
    // The save updates the table in memory as well as the file, so the emptied column already
    // carries the unreferenced key here.
    EXPECT_EQ(table.get_key(columns[2]), layout::unreferenced_key);
    int unreferenced = 0;
    for (const auto* element : key_elements) {
        // Each comparison adds 0 or 1, so a total of 1 means the other five elements still name
        // their columns.
        unreferenced += text(gr::calc_contr_data, *element, 1) == layout::unreferenced_key;
    }
    EXPECT_EQ(unreferenced, 1);
    EXPECT_EQ(describe(*reopen())["globals"], describe(*model)["globals"]);
}

} // namespace
