// Where each property's output rows lie, and what it is bound to: one table
// of items, postfixes and index values against the rows they must read.
#include <cmath>

#include "model/composition_block_rows.h"
#include "output_fixture.h"
#include "platform/output_writer/recognisable_output.h"

using output_writer::recognisable_value;

namespace {

// Rows in each record written. With 0-based rows 0 to 59, index values such as 59 and 51 test the
// end of the record.
constexpr int record_rows = 60;

enum item_kind { physical_item, control_item, node_item };

// The bound row is the group index plus the property's place in the item's rows, less one. In
// plain_series the index value 3 and place 2 give row 4. The group index can differ from the index
// value: for the second species it moves from 7 to 47, and the row with it.
struct binding_case {
    // Becomes part of the test's name, so it must be unique and hold just letters, digits and
    // underscores.
    const char* name;
    item_kind item;
    output_property_spec property;
    // The record then has one time step instead of three and no extremes, and the value is read as
    // a scalar.
    bool single_value;
    int pipe_elements; // the component's element count
    bool listed;       // the index group lists the item
    int first_row;     // the index value written for the item
    int expected_group_index;
    int expected_row; // first record row bound (0-based), -1 for unbound
};

const binding_case cases[] = {
    {"plain_series", physical_item, {"Flow", "HOS", 2}, false, 0, true, 3, 3, 4},
    {"pipe_along_elements", physical_item, {"Head", "HOS", 2, 10}, false, 10, true, 3, 3, 4},
    {"quantity_at_point_of_second_species",
     physical_item,
     {"Conc", "CONC", 1, 10, 2, 1},
     false,
     10,
     true,
     7,
     47,
     47},
    {"species_beyond_the_case_keeps_its_row_and_stays_unbound",
     physical_item,
     {"Conc", "CONC", 1, 10, 3, 1},
     false,
     10,
     true,
     7,
     7,
     -1},
    {"single_value_of_many_time_steps",
     physical_item,
     {"Volume", "HOV", 1},
     true,
     0,
     true,
     5,
     5,
     5},
    {"key_the_index_does_not_list", physical_item, {"Flow", "HOS", 1}, false, 0, false, 3, 0, -1},
    {"index_without_rows_for_the_item",
     physical_item,
     {"Flow", "HOS", 1},
     false,
     0,
     true,
     0,
     0,
     -1},
    {"row_past_the_record", physical_item, {"Flow", "HOS", 2}, false, 0, true, 59, 59, -1},
    {"last_row_of_the_record", physical_item, {"Flow", "HOS", 1}, false, 0, true, 59, 59, 59},
    {"pipe_rows_ending_at_the_last_row",
     physical_item,
     {"Head", "HOS", 1, 10},
     false,
     10,
     true,
     49,
     49,
     49},
    {"pipe_rows_running_past_the_record",
     physical_item,
     {"Head", "HOS", 1, 10},
     false,
     10,
     true,
     51,
     51,
     -1},
    {"node_series", node_item, {"Pressure", "NOS", 1}, false, 0, true, 2, 2, 2},
    {"node_single_value", node_item, {"Level", "NOV", 3}, true, 0, true, 2, 2, 4},
    {"control_output", control_item, {"Signal", "COS", 2}, false, 0, true, 4, 4, 5},
    {"control_single_value", control_item, {"Setting", "COV", 1}, true, 0, true, 6, 6, 6},
    {"control_channel", control_item, {"Input", "CHANNEL", 1}, false, 0, true, 8, 8, 8},
};

// GoogleTest finds this overload by the argument's type and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const binding_case& c, std::ostream* out) {
    *out << c.name;
}

// Each case adds one item with one property to an open model, writes an index group and a record
// whose values tell their row and step, and reloads. The values read back then show which row was
// bound.
class output_binding : public output_fixture, public ::testing::WithParamInterface<binding_case> {};

TEST_P(output_binding, binds_the_rows_the_index_gives) {
    const binding_case& c = GetParam();
    write_output({}, [](output_writer::output_file_writer&) {});
    open_model();
    // Two species make the case with species 3 lie beyond the range, where the property keeps its
    // index value but gets no row.
    access().number_of_species() = 2;
    flumo_item* item = nullptr;
    if (c.item == physical_item) {
        item = &add_physical(1, {c.property}, c.pipe_elements);
    } else if (c.item == control_item) {
        item = &add_control(1, {c.property});
    } else {
        item = &add_node(1, {c.property});
    }

    // The species blocks have 30 rows: those of the components, and of one
    // more with species quantities that makes up the rest; disused, it has
    // no rows of its own in the output.
    long long block_rows = 0;
    // Summed before the filler below is added, since its size is what this sum leaves of the 30
    // rows.
    for (const auto& [key, component] : access().physical_components()) {
        block_rows += species_rows_of(component);
    }
    flumo_component& rest = add_physical(2, {{"Composition 1 1", "COMPOS"}});
    // A component takes its elements plus its connect points less one as rows, and this solves for
    // the elements. With no rows so far and two connect points it gets 30 - 0 - 2 + 1 = 29
    // elements, which take 29 + 2 - 1 = 30 rows.
    rest.set_num_elements(
        static_cast<int>(30 - block_rows - rest.get_number_of_connnect_points() + 1));
    rest.set_disused(true);

    const std::vector<float> times{0.0f, 0.5f, 1.0f};
    const auto rows = output_writer::recognisable_rows(record_rows, c.single_value ? 1 : 3);
    output_contents contents;
    contents.times = times;
    contents.physical_index = c.item == physical_item;
    contents.node_index = c.item == node_item;
    contents.control_index = c.item == control_item;
    const std::string postfix = c.property.postfix;
    // Another item first, so that an unlisted key cannot pass for cell 1.
    std::vector<std::string> keys{"X0000099"};
    // Runs parallel to keys, so both vectors must grow together.
    std::vector<int> first_rows{1};
    if (c.listed) {
        keys.push_back(item->get_key_as_string());
        first_rows.push_back(c.first_row);
    }
    replace_output([&] {
        write_output(contents, [&](output_writer::output_file_writer& writer) {
            if (c.item == physical_item) {
                writer.write_physical_index(keys, index_rows(*item, postfix, first_rows));
            } else if (c.item == node_item) {
                writer.write_node_index(keys, index_rows(*item, postfix, first_rows));
            } else {
                // The control index has a column for each of three postfixes. The two not under
                // test get zeros, which mean no rows, so a value read from the wrong column shows
                // up.
                const std::vector<int> none(keys.size(), 0);
                writer.write_control_index(keys, postfix == "CHANNEL" ? first_rows : none,
                                           postfix == "COS" ? first_rows : none,
                                           postfix == "COV" ? first_rows : none);
            }
            writer.write_rows(postfix, rows);
            if (!c.single_value) {
                writer.write_extremes(postfix, output_writer::extremes_of(rows, times));
            }
        });
    });
    flumo_property& property = item->get_property(c.property.description);
    // A marker that the record is not expected to hold: if it is still there after the reload, no
    // output value was put into the scalar.
    property.set_scalar(-999.0f);
    // The indices come first, as they give the group index from which the rows in the output are
    // found.
    access().reload_component_indices();
    model->reload_output();

    // Checked for unbound cases too: row_past_the_record keeps its index 59, although place 2
    // leads to row 60, one past the last.
    EXPECT_EQ(property.get_group_index(), c.expected_group_index);
    const int elements = c.property.elements;
    // An unbound property must fail on reading its series and extremes, not return the values of
    // some other row. Which series call applies depends on whether it has elements.
    if (c.expected_row < 0) {
        if (elements == 0) {
            EXPECT_EQ(failure_of([&] { property.get_series(); }),
                      "Data is not loaded yet, please load data first");
        } else {
            EXPECT_EQ(failure_of([&] { property.get_series_pipe(); }),
                      "Data is not loaded yet, please load data first");
        }
        EXPECT_EQ(failure_of([&] { property.get_extr_max(); }), "Data not loaded");
        EXPECT_EQ(property.get_scalar_float(), -999.0f);
        return;
    }
    // recognisable_value counts rows from 1, while expected_row counts from 0.
    const int file_row = c.expected_row + 1;
    if (c.single_value) {
        EXPECT_EQ(property.get_scalar_float(), recognisable_value(file_row, 1));
        return;
    }
    if (elements == 0) {
        EXPECT_EQ(property.get_series(), rows[static_cast<std::size_t>(c.expected_row)]);
        // The scalar of a series takes the first time step. The extremes below rest on values that
        // grow with time: the largest is at step 3, time 1.0, and the smallest at step 1, time
        // 0.0.
        EXPECT_EQ(property.get_scalar_float(), recognisable_value(file_row, 1));
        EXPECT_EQ(property.get_extr_max(), recognisable_value(file_row, 3));
        EXPECT_EQ(property.get_extr_min(), recognisable_value(file_row, 1));
        EXPECT_EQ(property.get_extr_tmax(), 1.0f);
        EXPECT_EQ(property.get_extr_tmin(), 0.0f);
        return;
    }
    // A pipe quantity: elements 0..N on consecutive rows; the scalar is not set.
    const auto series = property.get_series_pipe();
    // A pipe of 10 elements has 11 rows. From row 49 they end at 59, the last of the record; from
    // row 51 they would reach 61, so that case stays unbound.
    ASSERT_EQ(series.size(), static_cast<std::size_t>(elements) + 1);
    for (int j = 0; j <= elements; ++j) {
        EXPECT_EQ(series[static_cast<std::size_t>(j)],
                  rows[static_cast<std::size_t>(c.expected_row + j)])
            << "element " << j;
        EXPECT_EQ(property.get_extr_max(j), recognisable_value(file_row + j, 3));
    }
    EXPECT_EQ(property.get_scalar_float(), -999.0f);
}

// Takes the test names from the table, so a failure names its case instead of a number.
INSTANTIATE_TEST_SUITE_P(cases, output_binding, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Where an index group lists three components, in key order or not, and what
// each then finds: its own cell's row, the first cell's when its key is
// listed twice, none when it is not listed.
class output_index_cells : public output_fixture {};

TEST_F(output_index_cells, each_component_finds_the_row_of_its_own_cell) {
    struct cells_case {
        const char* name;
        std::vector<int> keys; // the components' keys, as the cells list them
        std::vector<int> first_rows;
        std::vector<int> expected; // group index of components 1, 2 and 3
    };
    // The first cell of a key listed twice wins: component 2 gets 5 and not 9, and in the case
    // after it component 3 gets 8 and not 7. A key that is not listed gives 0.
    const cells_case cases[] = {
        {"in key order", {1, 2, 3}, {3, 5, 7}, {3, 5, 7}},
        {"in another order", {3, 1, 2}, {7, 3, 5}, {3, 5, 7}},
        {"one not listed", {1, 3}, {3, 7}, {3, 0, 7}},
        {"one listed twice", {1, 2, 2, 3}, {3, 5, 9, 7}, {3, 5, 7}},
        {"the last listed first", {3, 1, 2, 3}, {8, 3, 5, 7}, {3, 5, 8}},
        {"keys of other items around them", {0, 1, 2, 3, 4}, {1, 3, 5, 7, 1}, {3, 5, 7}},
        {"keys of other items among them", {1, 4, 2, 5, 3}, {3, 1, 5, 1, 7}, {3, 5, 7}},
    };
    // One model serves all cases, so a reload must also clear what an earlier case left: component
    // 2 has index 5 after the second case and must be back at 0 in the third.
    write_output({}, [](output_writer::output_file_writer&) {});
    open_model();
    std::vector<flumo_component*> components;
    for (int key = 1; key <= 3; ++key) {
        components.push_back(&add_physical(key, {{"Flow", "HOS", 1}}));
    }
    for (const auto& c : cases) {
        std::vector<std::string> keys;
        for (const int key : c.keys) {
            keys.push_back(key_text('H', key));
        }
        replace_output([&] {
            output_contents contents;
            contents.physical_index = true;
            write_output(contents, [&](output_writer::output_file_writer& writer) {
                // The three components are set up alike, so the first stands for all of them when
                // the index rows are laid out.
                writer.write_physical_index(keys, index_rows(*components[0], "HOS", c.first_rows));
                writer.write_rows("HOS", output_writer::recognisable_rows(record_rows, 3));
            });
        });
        // Reloading the indices is enough here, as the test compares group indices and reads no
        // values.
        access().reload_component_indices();
        for (std::size_t i = 0; i < components.size(); ++i) {
            EXPECT_EQ(components[i]->get_property("Flow").get_group_index(), c.expected[i])
                << c.name << ", component " << i + 1;
        }
    }
}

} // namespace
