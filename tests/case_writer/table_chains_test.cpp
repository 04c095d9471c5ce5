// Tables in their chains of 100-row cells: lengths around a cell's rows for
// each column type, chains reused, shortened and freed, and the round trip.
#include <gmock/gmock.h>

#include "case_writer_fixture.h"
#include "tests/support/model_description.h"
#include "tests/support/thrown_text.h"

namespace {

namespace layout = case_layout;
namespace el = case_layout::elements;
namespace gr = case_layout::groups;

// One kind of table column and the item type that has one.
struct column_kind {
    const char* label;
    const char* item_type;
    const char* property;
    // The group and its elements in the case file. With these references chain() and the tests
    // read each kind of column with the same code.
    const layout::group_def& group;
    const layout::element_def& key;
    const layout::element_def& next_key;
    const layout::element_def& size;
};

// The order matters: tests below take the number column as entry 0 and the x/y table as entry 2.
const column_kind column_kinds[] = {
    {"number column", "Multi species supplier tank", "Supply fractions", gr::numcolumns,
     el::column_key, el::column_key_next, el::column_size},
    {"text column", "Multi species supplier tank", "Species names", gr::charcolumns, el::column_key,
     el::column_key_next, el::column_size},
    {"x/y table", "PID controller", "Setpoint table", gr::tables, el::table_key, el::table_key_next,
     el::table_size},
};

// Fills every column of the table with `rows` rows of values made from `seed`.
void fill(flumo_table& table, int rows, float seed) {
    // The seed sets one filling apart from the next: with seed 2, row 3 holds 5 in a number column
    // and "s3_2" in a text column. Zero rows give empty columns, which is how the tests clear a
    // table.
    for (const std::string& column : table.get_descriptions()) {
        if (table.is_string_column(column)) {
            std::vector<std::string> cells;
            for (int row = 0; row < rows; ++row) {
                cells.push_back("s" + std::to_string(row) + "_" + std::to_string(int(seed)));
            }
            table.set_string_column(column, cells);
        } else {
            std::vector<float> cells;
            for (int row = 0; row < rows; ++row) {
                cells.push_back(seed + static_cast<float>(row));
            }
            table.set_float_column(column, cells);
        }
    }
    table.set_modified(true);
}

// Gives the tests two views of a chain: chain() follows the cells as stored in the case file,
// while first_key() asks the model's table for the key it holds. The tests save first and then
// check one against the other.
class table_chains_test : public case_writer_test {
  protected:
    struct chain_cell {
        int cell;
        std::string key;
        // The row count stored in the cell. It is that of the whole column at the time the cell
        // was written, not the number of rows in this cell.
        int size;
    };

    // The cells of the chain that starts at the key, in chain order.
    std::vector<chain_cell> chain(const column_kind& kind, const std::string& first_key) const {
        std::vector<chain_cell> cells;
        const int highest = maxdim(kind.group);
        std::map<std::string, int> cell_of;
        for (int cell = 1; cell <= highest; ++cell) {
            // Cells may share a key, as freed ones do; try_emplace then keeps the lowest cell
            // number.
            cell_of.try_emplace(text(kind.group, kind.key, cell), cell);
        }
        std::string key = first_key;
        // The bound ends the walk if the links form a loop. With 3 cells in the group it stops
        // after 4 entries, one more than a sound chain can have, so the size checks in the tests
        // fail instead of the loop running on.
        while (key != layout::unreferenced_key &&
               cells.size() <= static_cast<std::size_t>(highest)) {
            // A link to a key that no cell carries makes at() throw, which fails the test.
            const int cell = cell_of.at(key);
            cells.push_back({cell, key, ints(kind.group, kind.size, cell).at(0)});
            key = text(kind.group, kind.next_key, cell);
        }
        return cells;
    }

    flumo_table& table_of(flumo_component& item, const column_kind& kind) {
        return item.get_property(kind.property).get_table();
    }
    // Takes the key of the last column. It is meaningful after a save, since a save assigns the
    // chain keys.
    std::string first_key(flumo_component& item, const column_kind& kind) {
        flumo_table& table = table_of(item, kind);
        return table.get_key(table.get_descriptions().back());
    }
};

TEST_F(table_chains_test, a_column_takes_one_cell_per_100_rows_and_one_more) {
    // No rows, one row, both sides of the 100-row limit and the limit itself, and a length well
    // inside the second cell.
    const int lengths[] = {0, 1, 99, 100, 101, 150};
    for (const column_kind& kind : column_kinds) {
        for (int rows : lengths) {
            SCOPED_TRACE(std::string(kind.label) + ", " + std::to_string(rows) + " rows");
            // Every round starts from a fresh copy, so that the cell counts below are those of
            // this one table. The file of the round before is still there, and copy_file would
            // report an error without the overwrite option.
            std::filesystem::copy_file(std::string(FLUMO_SAMPLE_BIN) + "untitled.hyi", case_path,
                                       std::filesystem::copy_options::overwrite_existing);
            model = std::make_unique<flumo_model>(case_path, FLUMO_SAMPLE_BIN);
            flumo_component& item = model->add_component(kind.item_type, {0.0f, 0.0f});
            fill(table_of(item, kind), rows, 7.0f);
            model->save_model_input();

            const std::string key = first_key(item, kind);
            // An empty column needs its own branch: it takes no cell at all, where the formula
            // below would give 0 / 100 + 1 = 1.
            if (rows == 0) {
                EXPECT_EQ(key, layout::unreferenced_key);
                EXPECT_EQ(maxdim(kind.group), 0);
            } else {
                const auto cells = chain(kind, key);
                // Integer division: 1 and 99 rows give 1 cell, 100, 101 and 150 rows give 2. A
                // column of exactly 100 rows thus has a second cell.
                EXPECT_EQ(cells.size(), static_cast<std::size_t>(rows / 100 + 1));
                for (const chain_cell& cell : cells) {
                    // For 150 rows both cells say 150, not 100 and 50.
                    EXPECT_EQ(cell.size, rows) << cell.key;
                }
                // Both columns of an x/y table share the chain.
                flumo_table& table = table_of(item, kind);
                EXPECT_EQ(table.get_key(table.get_descriptions().front()), key);
                // The group's attribute has to agree with the number of cells in the group.
                EXPECT_EQ(attribute(kind.group), maxdim(kind.group));
            }
            EXPECT_EQ(describe(*reopen()), describe(*model));
            // Drops the model before the next round copies over its case file. The item and table
            // references end with it.
            model.reset();
        }
    }
}

TEST_F(table_chains_test, saved_chains_are_reused_shortened_and_freed_in_place) {
    for (const column_kind& kind : column_kinds) {
        SCOPED_TRACE(kind.label);
        std::filesystem::copy_file(std::string(FLUMO_SAMPLE_BIN) + "untitled.hyi", case_path,
                                   std::filesystem::copy_options::overwrite_existing);
        model = std::make_unique<flumo_model>(case_path, FLUMO_SAMPLE_BIN);
        flumo_component& item = model->add_component(kind.item_type, {0.0f, 0.0f});
        fill(table_of(item, kind), 250, 1.0f);
        model->save_model_input();
        const std::string key = first_key(item, kind);
        const auto long_chain = chain(kind, key);
        // 250 / 100 + 1 = 3 cells. The later steps rely on this count, so the test stops here if
        // it differs.
        ASSERT_EQ(long_chain.size(), 3u);

        // Changed values of the same length rewrite the same cells.
        fill(table_of(item, kind), 250, 2.0f);
        model->save_model_input();
        EXPECT_EQ(first_key(item, kind), key);
        // A rewrite that appended a new chain would leave 6 cells here.
        EXPECT_EQ(maxdim(kind.group), 3);

        // Shortened to 50 rows: only the first cell is rewritten; the cells
        // behind it stay linked and as they were.
        fill(table_of(item, kind), 50, 3.0f);
        model->save_model_input();
        const auto short_chain = chain(kind, key);
        ASSERT_EQ(short_chain.size(), 3u);
        EXPECT_EQ(short_chain[0].size, 50);
        EXPECT_EQ(short_chain[1].size, 250);
        EXPECT_EQ(short_chain[2].size, 250);
        // The reopened column must have 50 rows although three cells are still linked: the cells
        // left behind must add nothing on reading.
        EXPECT_EQ(describe(*reopen()), describe(*model));

        // Emptied: the first cell is marked free and the column has no chain.
        fill(table_of(item, kind), 0, 0.0f);
        model->save_model_input();
        EXPECT_EQ(first_key(item, kind), layout::unreferenced_key);
        // The cell is looked up by the number noted before the save, as its old key has been
        // overwritten and can no longer lead to it.
        EXPECT_EQ(text(kind.group, kind.key, long_chain[0].cell), layout::free_key);
        EXPECT_EQ(describe(*reopen()), describe(*model));

        // A new chain never reuses a freed cell: it is appended.
        fill(table_of(item, kind), 10, 4.0f);
        model->save_model_input();
        const auto fresh = chain(kind, first_key(item, kind));
        ASSERT_EQ(fresh.size(), 1u);
        // Cells 1 to 3 belong to the earlier chain, freed or left behind, so the appended one is
        // number 4; 10 rows need just that one.
        EXPECT_EQ(fresh[0].cell, 4);
        EXPECT_EQ(describe(*reopen()), describe(*model));
        model.reset();
    }
}

TEST_F(table_chains_test, an_x_y_table_is_freed_only_when_both_columns_are_cleared) {
    const column_kind& kind = column_kinds[2];
    flumo_component& controller = model->add_component(kind.item_type, {0.0f, 0.0f});
    flumo_table& table = table_of(controller, kind);
    fill(table, 30, 1.0f);
    model->save_model_input();
    const std::string key = first_key(controller, kind);
    EXPECT_EQ(chain(kind, key).size(), 1u);

    // One column cleared: the chain would lose the other's rows, so the save
    // refuses and the chain stays as it was.
    const std::string first = table.get_descriptions().front();
    const std::string second = table.get_descriptions().back();
    table.set_float_column(second, {});
    table.set_modified(true);
    // Comparing the whole text pins the kind of exception as well as the item, the table and the
    // two row counts, 30 and 0.
    EXPECT_EQ(refusal_of([&] { model->save_model_input(); }),
              "invalid_argument: " + controller.get_complete_name_spec() + ", table " +
                  kind.property + ": the column " + first + " holds 30 rows and the column " +
                  second + " 0; both columns of an x/y table are stored with one row count");
    // The refused save must leave both sides alone: the stored cell keeps its key, and the model
    // keeps the key and the 30 rows of the column that was not cleared.
    EXPECT_EQ(text(kind.group, kind.key, 1), key);
    EXPECT_EQ(table.get_key(first), key);
    EXPECT_EQ(table.get_float_column(first).size(), 30u);

    // The second column is still empty from the refused attempt, so both now have 0 rows, the
    // counts agree and the save goes through.
    table.set_float_column(first, {});
    model->save_model_input();
    EXPECT_EQ(text(kind.group, kind.key, 1), layout::free_key);
    for (const std::string& column : table.get_descriptions()) {
        EXPECT_EQ(table.get_key(column), layout::unreferenced_key) << column;
    }
    // The table reference below points into this model, so it has to stay alive until the loop is
    // done.
    auto loaded = reopen();
    const flumo_table& reloaded = loaded->get_component(controller.get_complete_name_spec())
                                      .get_property(kind.property)
                                      .get_table();
    for (const std::string& column : reloaded.get_descriptions()) {
        EXPECT_FALSE(reloaded.has_data(column)) << column;
    }
}

TEST_F(table_chains_test, a_closed_model_indexes_its_tables_again_before_saving_one) {
    const column_kind& kind = column_kinds[0];
    flumo_component& tank = model->add_component(kind.item_type, {0.0f, 0.0f});
    fill(table_of(tank, kind), 120, 1.0f);
    model->save_model_input();
    const std::string key = first_key(tank, kind);

    // The items stay usable after the close, but the next save has to find the existing chain in
    // the case file again.
    model->close();
    fill(table_of(tank, kind), 150, 5.0f);
    model->save_model_input();
    EXPECT_EQ(first_key(tank, kind), key);
    // 120 and 150 rows both take 2 cells, so the old chain fits the new values. A save that missed
    // it would append another 2 and give 4.
    EXPECT_EQ(maxdim(kind.group), 2);
    EXPECT_EQ(describe(*reopen()), describe(*model));
}

} // namespace
