// A save that cannot be written whole is refused before its first write:
// the file is not touched and the model saves once the cause is removed.
#include <functional>

#include <gmock/gmock.h>

#include "../model/model_test_access.h"
#include "case_writer_fixture.h"
#include "sample_network.h"
#include "tests/support/model_description.h"
#include "tests/support/thrown_text.h"
#include "vexis_testing.h"

namespace {

struct refused_save {
    const char* label;
    // Makes the model unsavable; returns what mends it again.
    std::function<std::function<void()>(flumo_model&)> spoil;
    // The class of the refusal with the start of its text, and a part of
    // the text; no part when the start is the whole text.
    const char* starts;
    const char* text;
};

// Makes the sensor measure a quantity that nothing has.
std::function<void()> measure_unknown_quantity(flumo_component& sensor) {
    flumo_property& quantity = sensor.get_property("Quantity");
    const std::vector<std::string> list = quantity.get_list();
    const std::string chosen = quantity.get_selected_item();
    quantity.set_list({"No quantity"});
    quantity.set_scalar("No quantity");
    return [&quantity, list, chosen] {
        quantity.set_list(list);
        quantity.set_scalar(chosen);
    };
}

// A text too long for its element, refused before the write as the write
// itself refuses it: the same class and the same whole text.
constexpr const char* too_long = "runtime_error: write_string_elements(): error during strncpy_s";

TEST_F(case_writer_test, what_a_save_cannot_write_is_refused_before_the_first_write) {
    const refused_save cases[] = {
        {"a table column description wider than its element",
         [](flumo_model& m) {
             flumo_table& table =
                 m.get_component("Tank T7").get_property("Supply fractions").get_table();
             const std::string column = table.get_descriptions().front();
             table.add_column("A description of 29 characters", "", "Unrefrnc", 'N',
                              table.get_index(column), 0, "", 'C');
             table.set_float_column("A description of 29 characters", {1.0f});
             table.set_modified(true);
             // The column stays, empty: nothing of it is written.
             return std::function<void()>(
                 [&table] { table.set_float_column("A description of 29 characters", {}); });
         },
         too_long, nullptr},
        {"a text cell wider than the column's cells",
         [](flumo_model& m) {
             flumo_table& table =
                 m.get_component("Tank T7").get_property("Species names").get_table();
             const std::string column = table.get_descriptions().front();
             table.set_string_column(column, {"salt", std::string(61, 'x')});
             table.set_modified(true);
             return std::function<void()>([&table, column] {
                 table.set_string_column(column, {"salt", std::string(60, 'x')});
             });
         },
         too_long, nullptr},
        {"a whole-number variable beyond the integers",
         [](flumo_model& m) {
             m.get_property("Test level").set_scalar(3.0e9f);
             return std::function<void()>([&m] { m.get_property("Test level").set_scalar(3.0f); });
         },
         "out_of_range: ", "Test level: the value"},
        {"a sensor whose measured component lacks its quantity",
         [](flumo_model& m) { return measure_unknown_quantity(m.get_component("Sensor S9")); },
         "invalid_argument: ", "Pipe main line has no property No quantity"},
        {"a sensor whose measured node lacks its quantity",
         [](flumo_model& m) { return measure_unknown_quantity(m.get_component("Sensor S8")); },
         "invalid_argument: ", "Node N2 has no property No quantity"},
        {"a chosen entry wider than its slot's text",
         [](flumo_model& m) {
             flumo_property& mode = m.get_component("Res R5").get_property("Level mode");
             const std::vector<std::string> list = mode.get_list();
             mode.set_list({"A choice wider than 16"});
             mode.set_scalar("A choice wider than 16");
             return std::function<void()>([&mode, list] {
                 mode.set_list(list);
                 mode.set_scalar(list.front());
             });
         },
         too_long, nullptr},
        {"two inputs with slots outside the cell: the first in description order",
         [](flumo_model& m) {
             // Stored in the other order: the tank level comes first.
             flumo_component& tank = m.get_component("Tank T7");
             flumo_property& level = tank.get_property("Tank level");
             flumo_property& names = tank.get_property("Species names");
             const int level_index = level.get_index();
             const int names_index = names.get_index();
             level.set_index(40);
             level.set_scalar(2.0f);
             names.set_index(41);
             names.get_table().set_modified(true);
             return std::function<void()>([&level, &names, level_index, names_index] {
                 level.set_index(level_index);
                 names.set_index(names_index);
             });
         },
         "out_of_range: ", "Tank T7: Species names has the specification slot 41"},
        {"an action table without a Time column",
         [](flumo_model& m) {
             flumo_table& action =
                 m.get_component("Res R5").get_property("Action table").get_table();
             const flumo_table kept = action;
             action = flumo_table();
             action.set_modified(true);
             return std::function<void()>([&action, kept] {
                 action = kept;
                 action.set_modified(true);
             });
         },
         "invalid_argument: ", "Res R5: the action table has no column Time"},
        {"an action table without a Time column and a chosen entry too wide: the table, first in "
         "description order",
         [](flumo_model& m) {
             flumo_component& reservoir = m.get_component("Res R5");
             flumo_table& action = reservoir.get_property("Action table").get_table();
             flumo_property& mode = reservoir.get_property("Level mode");
             const flumo_table kept = action;
             const std::vector<std::string> list = mode.get_list();
             action = flumo_table();
             action.set_modified(true);
             mode.set_list({"A choice wider than 16"});
             mode.set_scalar("A choice wider than 16");
             return std::function<void()>([&action, &mode, kept, list] {
                 action = kept;
                 action.set_modified(true);
                 mode.set_list(list);
                 mode.set_scalar(list.front());
             });
         },
         "invalid_argument: ", "Res R5: the action table has no column Time"},
        {"a signal line with an end unset",
         [](flumo_model& m) {
             flumo_model_test_access access(m);
             auto& lines = access.signal_lines();
             auto [entry, added] = lines.emplace("S0000090", flumo_sig_line(90, "loose"));
             entry->second.set_modified(true);
             return std::function<void()>([&lines] { lines.erase("S0000090"); });
         },
         "runtime_error: ", "has an end that is not connected"},
    };
    // The same network built in memory on the template, and saved and
    // opened again.
    model.reset();
    const std::string blank_path = (directory / "blank.hyi").string();
    std::filesystem::copy_file(case_path, blank_path);
    const model_description blank = describe(*reopen());
    model = reopen();
    build_sample_network(*model);
    model->save_model_input();
    model.reset();
    const std::string saved_path = (directory / "saved.hyi").string();
    std::filesystem::copy_file(case_path, saved_path);
    const model_description saved = describe(*reopen());
    for (const bool reopened : {false, true}) {
        for (const refused_save& c : cases) {
            SCOPED_TRACE(std::string(reopened ? "saved and reopened: " : "built in memory: ") +
                         c.label);
            model.reset();
            std::filesystem::copy_file(reopened ? saved_path : blank_path, case_path,
                                       std::filesystem::copy_options::overwrite_existing);
            model = reopen();
            if (!reopened) {
                build_sample_network(*model);
            }
            const auto mend = c.spoil(*model);
            const int writes_before = Vextest_write_count();
            const std::string thrown = refusal_of([&] { model->save_model_input(); });
            if (c.text == nullptr) {
                EXPECT_EQ(thrown, c.starts);
            } else {
                EXPECT_THAT(thrown, ::testing::StartsWith(c.starts));
                EXPECT_THAT(thrown, ::testing::HasSubstr(c.text));
            }
            EXPECT_EQ(Vextest_write_count(), writes_before);
            EXPECT_EQ(describe(*reopen()), reopened ? saved : blank);
            mend();
            EXPECT_NO_THROW(model->save_model_input());
        }
    }
}

// Copies of one table share what their columns are, and a save may take a
// copy for one it checked already; a copy that differs from it in a column
// is still refused.
TEST_F(case_writer_test, a_table_unlike_the_copy_checked_before_it_is_refused) {
    struct spoiled_table {
        const char* label;
        std::function<void(flumo_table&)> spoil;
        // A part of the refusal after the item; none for a text too long for
        // its element, whose refusal is that text alone.
        const char* text;
    };
    const spoiled_table cases[] = {
        {"a unit wider than its element, in the column's own record",
         [](flumo_table& table) {
             const std::string column = table.get_descriptions().front();
             table.get_table_data(column)->unit = std::string(13, 'u');
             table.set_float_column(column, {1.0f});
         },
         nullptr},
        {"a column added with a description wider than its element",
         [](flumo_table& table) {
             table.add_column("A description of 29 characters", "", "Unrefrnc", 'N', 0, 0, "", 'C');
             table.set_float_column("A description of 29 characters", {1.0f});
         },
         nullptr},
        {"a column added with texts wider than their cells",
         [](flumo_table& table) {
             table.add_column("Notes", "", "Unrefrnc", 'S', 0, 0, "", 'C');
             table.set_string_column("Notes", {std::string(61, 'x')});
         },
         nullptr},
        {"a column added whose related column is not in the table",
         [](flumo_table& table) {
             table.add_column("Paired", "", "Unrefrnc", 'N', 0, 0, "No such column", 'C');
         },
         "table column Paired: the related column No such column is not in the table"},
    };
    for (const spoiled_table& c : cases) {
        SCOPED_TRACE(c.label);
        model.reset();
        model = reopen();
        build_sample_network(*model);
        // Checked after the sample's reservoir, whose action table passes.
        flumo_component& second = model->add_component("Reservoir", {-4.0f, 0.0f});
        flumo_table& table = second.get_property("Action table").get_table();
        c.spoil(table);
        table.set_modified(true);
        const int writes_before = Vextest_write_count();
        const std::string thrown = refusal_of([&] { model->save_model_input(); });
        if (c.text == nullptr) {
            EXPECT_EQ(thrown, too_long);
        } else {
            EXPECT_THAT(thrown,
                        ::testing::HasSubstr(second.get_complete_name_spec() + ", " + c.text));
        }
        EXPECT_EQ(Vextest_write_count(), writes_before);
        model.reset();
        std::filesystem::copy_file(std::string(FLUMO_SAMPLE_BIN) + "untitled.hyi", case_path,
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

} // namespace
