// The records of the output cache: loaded once per postfix, shared by the
// properties of that postfix, and let go of by a reload or a close, which
// leaves every binding into them reading as not loaded.
#include <filesystem>
#include <functional>

#include "output_fixture.h"
#include "platform/output_writer/recognisable_output.h"

using output_writer::output_file_writer;
using output_writer::recognisable_rows;
using output_writer::recognisable_value;

namespace {

// The failure text of a series read without a record. The extremes fail with a text of their own,
// "Data not loaded", so the two cannot be exchanged in the expectations below.
const char* const not_loaded = "Data is not loaded yet, please load data first";

// Each test writes an output file, opens the model on it and usually swaps the file for another
// while the model stays open. Binding then goes through read_prop_output for one property or
// reload_output for the model's properties, and the tests look at both the values and the cache
// entries this leaves.
class output_cache : public output_fixture {
  protected:
    // Two plain components with a Flow property on HOS rows 1 and 4 (from 0), and a
    // node; the output written as `rows` rows by the fixture's time steps.
    void open_with_two_components() {
        // The model opens on an output without rows. The real rows can only be written later,
        // because their index needs the keys of components that are placed in an open model.
        write_output({}, [](output_file_writer&) {});
        open_model();
        // The address is kept while the second component is inserted, so the model's container
        // must not move its elements.
        first = &add_physical(1, {{"Flow", "HOS", 1}});
        second = &add_physical(2, {{"Flow", "HOS", 1}});
    }
    // Swaps the output under the open model. With hos index 1, the first rows 1 and 4 stay 1 + 1 -
    // 1 = 1 and 4 + 1 - 1 = 4. The times must number `steps`, since the time axis and the extremes
    // come from them while the rows are made from `steps`.
    void write_rows(int rows, int steps, std::vector<float> times) {
        output_contents contents;
        contents.times = std::move(times);
        // Tells the fixture that the lambda writes this group, so that no empty one is written
        // after it.
        contents.physical_index = true;
        replace_output([&] {
            write_output(contents, [&](output_file_writer& writer) {
                const std::vector<std::string> keys{first->get_key_as_string(),
                                                    second->get_key_as_string()};
                writer.write_physical_index(keys, index_rows(*first, "HOS", {1, 4}));
                const auto values = recognisable_rows(rows, steps);
                writer.write_rows("HOS", values);
                writer.write_extremes("HOS", output_writer::extremes_of(values, contents.times));
            });
        });
        // The group indices come from the file just written. Without this step the properties
        // would keep those of the output before it.
        access().reload_component_indices();
    }
    flumo_property& flow(flumo_component* component) { return component->get_property("Flow"); }

    flumo_component* first = nullptr;
    flumo_component* second = nullptr;
};

TEST_F(output_cache, properties_of_one_postfix_share_one_record_read_once) {
    open_with_two_components();
    write_rows(6, 3, {0.0f, 0.5f, 1.0f});
    // Only the first property is bound here, yet the record must hold the second one's row too, as
    // the file is closed before that one is bound.
    model->read_prop_output(flow(first));
    ASSERT_EQ(access().output_cache().size(), 1u);
    const auto record = access().output_cache().at("HOS");
    // The second property is bound without touching the file.
    access().output_file().close();
    model->read_prop_output(flow(second));
    EXPECT_EQ(access().output_cache().at("HOS"), record);
    // Row 1 (from 0) is the file's row 2, so its values are 1000 * 2 + t for t = 1 to 3. The
    // second property's row 4 is file row 5 and starts at 5001.
    EXPECT_EQ(flow(first).get_series(), (std::vector<float>{2001, 2002, 2003}));
    EXPECT_EQ(flow(second).get_series(), (std::vector<float>{5001, 5002, 5003}));
    EXPECT_EQ(access().num_time_steps(), 3);
}

TEST_F(output_cache, a_record_of_more_rows_than_one_read_takes_keeps_every_row_in_place) {
    // A million values are read at a time: 1,048 rows of 1,000 time steps,
    // so these rows take two reads and the second holds a part of one.
    open_with_two_components();
    // 52 rows more than the 1,048 of a first read, so the rows from 1048 on show whether the
    // second read is put behind the first.
    const int rows = 1100;
    const int steps = 1000;
    std::vector<float> times(steps);
    for (int t = 0; t < steps; ++t) {
        times[static_cast<std::size_t>(t)] = 0.5f * static_cast<float>(t);
    }
    write_rows(rows, steps, times);
    model->read_prop_output(flow(first));
    const auto record = access().output_cache().at("HOS");
    const auto expected = recognisable_rows(rows, steps);
    // The sizes are asserted before the loop, which would otherwise read past the record's values.
    ASSERT_EQ(record->rows(), rows);
    ASSERT_EQ(record->values_per_row(), steps);
    // Each row is compared whole, so a row shifted or dropped at the join between the reads shows
    // with its number. The assertion stops at the first bad row instead of printing a thousand
    // values for each later one.
    for (int row = 0; row < rows; ++row) {
        const float* values = record->row(row);
        ASSERT_EQ(std::vector<float>(values, values + steps), expected[row]) << row;
    }
    // Values rise along a row, so the maximum is the last step's: 1000 * 1100 + 1000 = 1,101,000,
    // which a float still holds exactly.
    EXPECT_EQ(record->extreme_of(flumo_output_record::value_max, rows - 1),
              recognisable_value(rows, steps));
}

TEST_F(output_cache, a_pipe_across_the_edge_of_a_tile_reads_its_rows_and_only_their_tiles) {
    // Rows of values come 240 to a tile, as many as the container's tiles
    // hold; the pipe's 11 rows 235..245 (from 0) lie in the first two tiles
    // of four, its elements 4 and 5 on either side of the edge.
    const int steps = 1000;
    const std::int64_t tile_rows = 240;
    const int rows = 4 * static_cast<int>(tile_rows);
    write_output({}, [](output_file_writer&) {});
    open_model();
    // Ten elements have eleven points, hence a series for each of 11 rows, starting at 235 + 1 - 1
    // = 235.
    flumo_component& pipe = add_physical(1, {{"Pressure", "HOS", 1, 10}}, 10);
    std::vector<float> times(steps);
    for (int t = 0; t < steps; ++t) {
        times[static_cast<std::size_t>(t)] = static_cast<float>(t);
    }
    output_contents contents;
    contents.times = times;
    contents.physical_index = true;
    replace_output([&] {
        write_output(contents, [&](output_file_writer& writer) {
            writer.write_physical_index({pipe.get_key_as_string()}, index_rows(pipe, "HOS", {235}));
            const auto values = recognisable_rows(rows, steps);
            writer.write_rows("HOS", values);
            writer.write_extremes("HOS", output_writer::extremes_of(values, times));
        });
    });
    access().reload_component_indices();
    flumo_property& pressure = pipe.get_property("Pressure");
    model->read_prop_output(pressure);
    const auto record = access().output_cache().at("HOS");
    // Must be checked before the first read of a series or an extreme, as either makes the record
    // hold bytes.
    EXPECT_EQ(record->bytes_held(), 0) << "binding a pipe reads none of its rows";
    ASSERT_EQ(record->value_tile_rows(), tile_rows);

    const auto expected = recognisable_rows(rows, steps);
    const std::vector<std::vector<float>> series = pressure.get_series_pipe();
    ASSERT_EQ(series.size(), 11u);
    for (std::size_t j = 0; j < series.size(); ++j) {
        EXPECT_EQ(series[j], expected[235 + j]) << "element " << j;
    }
    // Element 4 is row 239, the last of the first tile, and element 5 is row 240, the first of the
    // second. The highest value of the one is 241,000 and the lowest of the other 241,001, so a
    // slip by one row at the edge shows.
    EXPECT_EQ(pressure.get_extr_max(4), recognisable_value(240, steps));
    EXPECT_EQ(pressure.get_extr_min(5), recognisable_value(241, 1));
    EXPECT_EQ(pressure.get_extr_tmax(5), times.back());
    // Two whole tiles of 4-byte floats: 2 * 240 * 1000 * 4 = 1,920,000 bytes, although the pipe
    // needs only 11 rows of them.
    const std::int64_t values_read = 2 * tile_rows * steps * 4;
    // The four extremes (highest, lowest and the time of each) are held for all 960 rows, not by
    // tile: 4 * 960 * 4 = 15,360 bytes.
    const std::int64_t extremes_read = 4 * rows * 4;
    // Has to come before the read of the last row below, which brings in another tile.
    EXPECT_EQ(record->bytes_held(), values_read + extremes_read);

    // Rows read keep their place while later tiles are read.
    const float* first_row = record->row(235);
    // Row 959 lies in the fourth tile, rows 720 to 959, which nothing has read so far.
    EXPECT_EQ(*record->row(rows - 1), recognisable_value(rows, 1));
    // Compares addresses, not values: a pointer handed out by row() has to survive the loading of
    // other tiles.
    EXPECT_EQ(record->row(235), first_row);
}

TEST_F(output_cache, a_postfix_without_rows_binds_and_caches_nothing_until_it_has_rows) {
    open_with_two_components();
    write_rows(0, 3, {0.0f, 0.5f, 1.0f});
    // Binding to a postfix of no rows is not a failure; it only shows when the series is asked
    // for.
    model->read_prop_output(flow(first));
    EXPECT_TRUE(access().output_cache().empty());
    EXPECT_EQ(failure_of([&] { flow(first).get_series(); }), not_loaded);

    // The cache is not cleared between the two outputs. Had the empty postfix left a record, the
    // next binding would find that one instead of the new rows.
    write_rows(6, 3, {0.0f, 0.5f, 1.0f});
    model->read_prop_output(flow(first));
    EXPECT_EQ(flow(first).get_series(), (std::vector<float>{2001, 2002, 2003}));
}

TEST_F(output_cache, rows_without_time_steps_give_empty_series_and_keep_the_scalar) {
    open_with_two_components();
    // Set before the reload to a value the output does not hold, so that an overwritten scalar
    // shows.
    flow(first).set_scalar(-999.0f);
    write_rows(6, 0, {});
    model->reload_output();
    EXPECT_TRUE(access().time_steps().empty());
    // An empty series, not the failure of an unbound property: the six rows exist and are bound,
    // they just hold no values.
    EXPECT_TRUE(flow(first).get_series().empty());
    EXPECT_EQ(flow(first).get_scalar_float(), -999.0f);
    // The extremes of a row without values are written as 0.
    EXPECT_EQ(flow(first).get_extr_max(), 0.0f);
}

TEST_F(output_cache, reload_and_close_end_the_bindings_into_the_old_records) {
    open_with_two_components();
    write_rows(6, 3, {0.0f, 0.5f, 1.0f});
    // Binds the model's properties by itself, so no read_prop_output is needed in this test.
    model->reload_output();
    EXPECT_EQ(access().time_steps(), (std::vector<float>{0.0f, 0.5f, 1.0f}));
    // A copy keeps the binding but is not the model's: no reload binds it.
    const flumo_property detached = flow(first);
    EXPECT_EQ(detached.get_series(), (std::vector<float>{2001, 2002, 2003}));

    write_rows(6, 2, {0.0f, 2.0f});
    model->reload_output();
    EXPECT_EQ(access().time_steps(), (std::vector<float>{0.0f, 2.0f}));
    EXPECT_EQ(flow(first).get_series(), (std::vector<float>{2001, 2002}));
    // The copy was bound to the record the reload let go of. It must fail rather than go on giving
    // the three old values or read the new record.
    EXPECT_EQ(failure_of([&] { detached.get_series(); }), not_loaded);
    EXPECT_EQ(failure_of([&] { detached.get_extr_min(); }), "Data not loaded");

    model->close();
    EXPECT_TRUE(access().output_cache().empty());
    // The components outlive close(), so the pointers can still be used; only their bindings have
    // ended.
    EXPECT_EQ(failure_of([&] { flow(first).get_series(); }), not_loaded);
    EXPECT_EQ(failure_of([&] { flow(second).get_extr_tmax(); }), "Data not loaded");
}

TEST_F(output_cache, refusals) {
    open_with_two_components();
    write_rows(6, 3, {0.0f, 0.5f, 1.0f});
    // Built outside the model and never placed in it, like the node below, so neither can be found
    // there.
    flumo_component stranger(9, "PIPE", "PIPE1", "PIPE", "P9", physical, "PIPE", "Pipe");
    flumo_node lost(8, "Hydraulic node", "HNODE", "HNODE", "N8", "Hydraulic node");
    flumo_property global;
    global.set_description("Gravity");
    global.set_hyo_postfix("GLOV");
    global.settype();
    struct refusal {
        const char* what;
        std::function<void()> action;
        std::string text;
    };
    // failure_of puts "string: " before the text of a thrown std::string and nothing before that
    // of an exception. The expected texts thus also fix which kind is thrown: a string for the two
    // foreign items, an exception for the property.
    const refusal refusals[] = {
        {"foreign component", [&] { model->read_component_output(stranger); },
         "string: " + stranger.get_complete_name_spec() + " does not exist in Flumo model"},
        {"foreign node", [&] { model->read_node_output(lost); },
         "string: " + lost.get_complete_name_spec() + " does not exist in Flumo model"},
        {"model-level property", [&] { model->read_prop_output(global); },
         "Gravity property has no series"},
    };
    for (const refusal& r : refusals) {
        EXPECT_EQ(failure_of(r.action), r.text) << r.what;
    }

    // Gives the cache a record to lose before the output file is taken away.
    model->read_prop_output(flow(first));
    access().output_file().close();
    std::filesystem::remove(output_path());
    // A copy of the entries, taken to show that a reload that fails for want of a file leaves the
    // cache as it was.
    const auto cached = access().output_cache();
    EXPECT_EQ(failure_of([&] { model->reload_output(); }),
              "Flumo output file doesn't exist, run steady and/or unsteady computations to "
              "create simulation output");
    EXPECT_EQ(access().output_cache(), cached);
}

TEST_F(output_cache, damaged_counts_are_refused_with_their_place) {
    open_with_two_components();
    write_rows(6, 3, {0.0f, 0.5f, 1.0f});
    int negative = -4;
    // Changed in the file the model holds open. No property has been bound yet, so the read below
    // has to look at the count instead of finding a cached record.
    access().output_file().set_int_attribute("OUTP_HOS", "N_values", negative);
    EXPECT_EQ(failure_of([&] { model->read_prop_output(flow(first)); }),
              "OUTP_HOS attribute N_values is negative: -4");
    // The negative N_values is still in the file, so the text expected below also shows that a
    // reload checks the time axis before the rows of a postfix.
    access().output_file().set_int_attribute("OUTPUT_TIME", "N_timesteps", negative);
    EXPECT_EQ(failure_of([&] { model->reload_output(); }),
              "OUTPUT_TIME attribute N_timesteps is negative: -4");
}

TEST_F(output_cache, an_output_without_control_components_keeps_their_indices) {
    write_output({}, [](output_file_writer&) {});
    open_model();
    flumo_component& sensor = add_control(3, {{"Signal", "COS", 1}});
    // Put in by hand, as the control index in the file is empty. A reload that reset what it does
    // not find would lose the 12.
    sensor.get_property("Signal").set_group_index(12);
    access().reload_component_indices();
    EXPECT_EQ(sensor.get_property("Signal").get_group_index(), 12);
}

// Properties copied from one template share what they have in common, their
// postfix among it, until one of them is given a postfix of its own: the
// indexing and the binding each find that property's own rows and record.
TEST_F(output_cache, a_copy_given_a_postfix_of_its_own_is_indexed_and_bound_by_it) {
    write_output({}, [](output_file_writer&) {});
    open_model();
    first = &add_physical(1, {{"Flow", "HOS", 1}});
    // Has no properties until the template is copied in by the next statement.
    second = &add_physical(2, {});
    (*second)["Flow"] = flow(first);
    ASSERT_TRUE(flow(second).shares_type_data_with(flow(first)));
    flumo_component& third = add_physical(3, {});
    third["Flow"] = flow(first);
    // Must part the third property from the shared data instead of renaming the postfix for all
    // three.
    flow(&third).set_hyo_postfix("DISCH");
    ASSERT_FALSE(flow(&third).shares_type_data_with(flow(first)));

    output_contents contents;
    contents.physical_index = true;
    replace_output([&] {
        write_output(contents, [&](output_file_writer& writer) {
            const std::vector<std::string> keys{
                first->get_key_as_string(), second->get_key_as_string(), third.get_key_as_string()};
            // index_rows covers only the postfixes of the first component, which has no DISCH
            // property, so that list is added by hand. Every list has one entry per key, in the
            // order of `keys`, with 0 where a component has no rows of that postfix.
            auto first_rows = index_rows(*first, "HOS", {1, 3, 0});
            first_rows["DISCH"] = {0, 0, 2};
            writer.write_physical_index(keys, first_rows);
            for (const char* postfix : {"HOS", "DISCH"}) {
                // Both postfixes get the same values, so a series tells which row was bound, while
                // the number of records at the end tells that two postfixes were read.
                const auto values = recognisable_rows(4, 3);
                writer.write_rows(postfix, values);
                writer.write_extremes(postfix, output_writer::extremes_of(values, contents.times));
            }
        });
    });
    access().reload_component_indices();
    model->reload_output();

    // Row k of a property is its group index plus its hos index, less 1: file
    // row k + 1, whose values are 1000 (k + 1) + t.
    const struct {
        flumo_component* component;
        int group_index;
        std::vector<float> series;
    } expected[] = {{first, 1, {2001, 2002, 2003}},
                    {second, 3, {4001, 4002, 4003}},
                    {&third, 2, {3001, 3002, 3003}}};
    for (const auto& item : expected) {
        const flumo_property& property = flow(item.component);
        EXPECT_EQ(property.get_group_index(), item.group_index) << item.component->get_name();
        EXPECT_EQ(property.get_series(), item.series) << item.component->get_name();
    }
    // Three properties but two postfixes: the first two share the HOS record.
    EXPECT_EQ(access().output_cache().size(), 2u);
}

} // namespace
