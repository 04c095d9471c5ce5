// The table index of a case file and the reading of table columns along
// their chains: x/y tables, number columns and text columns, the chain sizes
// around a cell's 100 rows, freed cells, and chains that are broken.
#include <string>
#include <vector>

#include "case_fixture.h"
#include "model/case_file_layout.h"
#include "tests/support/thrown_text.h"

namespace {

using nlohmann::json;

// A number or text cell holds one value for each row. An x/y cell holds 200 values: the x values
// of its 100 rows, then the y values.
constexpr int rows_per_cell = 100;
// A key that no cell carries: linked behind the last cell of every chain, so
// that a walk that goes on past the chain's size fails.
const std::string dangling_key = "N9999999";

// The order matters: group_of uses the value as an index into its array, so a new kind needs its
// row at the same position there.
enum class chain_kind { xy_table, number_column, text_column };

// The names under which one kind of chain is stored in the case file. The letter starts the keys
// made for its cells and is also the column type that one_column_table passes to the reader.
struct chain_group {
    const char* group;
    char letter;
    const char* key;
    const char* next_key;
    const char* size;
    const char* values;
};

const chain_group& group_of(chain_kind kind) {
    static const chain_group groups[] = {
        {"TABLES", 'T', "Table_key", "Table_key_next", "Table_size", "Table_values"},
        {"NUMCOLUMNS", 'N', "Column_key", "Column_key_next", "Column_size", "Column_numval"},
        {"CHARCOLUMNS", 'S', "Column_key", "Column_key_next", "Column_size", "Column_charval"},
    };
    return groups[static_cast<int>(kind)];
}

// Values of a chain made by chain_text: distinct for every chain, row and column.
float number_at(int chain, int row, int col) {
    // Chain 3, row 42 gives 3042.5 in column 0 and 3042.25 in column 1. Values of different chains
    // stay apart while a chain has fewer than 1000 rows, and at these sizes a float holds the
    // fractions exactly, so the tests can compare with ==.
    return static_cast<float>(chain * 1000 + row) + (col == 0 ? 0.5f : 0.25f);
}
std::string text_at(int chain, int row) {
    return "c" + std::to_string(chain) + "r" + std::to_string(row);
}
// The column a correct read returns: exactly the given number of rows, across cell borders, and
// empty for 0 rows.
std::vector<float> numbers(int chain, int rows, int col = 0) {
    std::vector<float> values;
    for (int row = 0; row < rows; ++row) {
        values.push_back(number_at(chain, row, col));
    }
    return values;
}
std::vector<std::string> texts(int chain, int rows) {
    std::vector<std::string> values;
    for (int row = 0; row < rows; ++row) {
        values.push_back(text_at(chain, row));
    }
    return values;
}

// Adds chains to the table groups of a fixture text. Each chain has its own
// number; its cells take keys of consecutive numbers from it.
class chain_text {
  public:
    // Keeps a reference and edits the caller's text in place, so the text must outlive this
    // object, and the chains have to be added before the text is passed to open_case.
    explicit chain_text(json& text) : text(text) {}

    // Appends one cell to the group; without values, one of fill values only.
    void add_cell(chain_kind kind, const std::string& key, const std::string& next_key, int size,
                  json values = nullptr) {
        const chain_group& group = group_of(kind);
        // A null value means that none was given. The cell then gets 100 empty strings, 100 zeros
        // or, for an x/y table, 200 zeros, so that it still has its full length.
        if (values.is_null()) {
            values = kind == chain_kind::text_column
                         ? json(std::vector<std::string>(rows_per_cell))
                         : json(std::vector<float>(kind == chain_kind::xy_table ? 2 * rows_per_cell
                                                                                : rows_per_cell));
        }
        // The lists of a group run in parallel: entry i of each belongs to cell i. Every call must
        // therefore add one entry to each list, the description included, or later cells would mix
        // their data.
        case_text::data_of(text, group.group, group.key).push_back(key);
        case_text::data_of(text, group.group, group.next_key).push_back(next_key);
        case_text::data_of(text, group.group, group.size).push_back(size);
        case_text::data_of(text, group.group, group.values).push_back(values);
        // An x/y cell has a pair of column names as its description, while a column cell has a
        // single text, for which its own key is used.
        if (kind == chain_kind::xy_table) {
            case_text::data_of(text, group.group, "Table_descr").push_back({"x", "y"});
        } else {
            case_text::data_of(text, group.group, "Column_descr").push_back(key);
        }
    }

    // A chain of floor(rows / 100) + 1 cells, filled past its rows with
    // values no read may take. Returns the chain's number; its key is key(number).
    int add_chain(chain_kind kind, int rows) {
        // A chain goes by the number of its first cell, so key(kind, chain) is where a read
        // starts.
        const int chain = next_chain;
        // Negative rows count as 0. 99 rows give 1 cell, 100 give 2 and 250 give 3. At an exact
        // multiple of 100 the last cell holds no row of the chain but must still exist.
        const int cells = (rows > 0 ? rows : 0) / rows_per_cell + 1;
        // Skips the numbers used by the later cells. The counter is shared by the three kinds, so
        // a number is not used again for another kind.
        next_chain += cells;
        for (int cell = 0; cell < cells; ++cell) {
            const std::string next = cell + 1 < cells ? key(kind, chain + cell + 1) : dangling_key;
            // Every cell carries the row count of the whole chain, not its own share of it.
            add_cell(kind, key(kind, chain + cell), next, rows, cell_values(kind, chain, cell));
        }
        return chain;
    }

    // The letter of the kind followed by the number in seven digits, such as T0000001 for x/y
    // table 1.
    static std::string key(chain_kind kind, int number) {
        return case_layout::make_key_text(group_of(kind).letter, number);
    }

  private:
    static json cell_values(chain_kind kind, int chain, int cell) {
        json values = json::array();
        // Rows are numbered through the whole chain: cell 0 starts at row 0 and cell 2 at row 200.
        // All 100 rows are filled even when the chain ends earlier, so a read that takes too many
        // shows up as extra values.
        const int first = cell * rows_per_cell;
        if (kind == chain_kind::text_column) {
            for (int row = first; row < first + rows_per_cell; ++row) {
                values.push_back(text_at(chain, row));
            }
            return values;
        }
        // The columns are stored one after the other, not row by row: in an x/y cell, x takes
        // positions 0 to 99 and y takes 100 to 199.
        for (int col = 0; col < (kind == chain_kind::xy_table ? 2 : 1); ++col) {
            for (int row = first; row < first + rows_per_cell; ++row) {
                values.push_back(number_at(chain, row, col));
            }
        }
        return values;
    }

    json& text;
    // Starts at 1, so the first chain added to a text has a key ending in 0000001. Some tests
    // spell out such keys.
    int next_chain = 1;
};

// A table of one column of the given kind on the given key.
flumo_table one_column_table(chain_kind kind, const std::string& key, int col_num = 0) {
    flumo_table table;
    // The type letter tells the reader which table group to use, and col_num selects the block of
    // 100 values within each cell.
    const char type = group_of(kind).letter;
    table.add_column("column", "length", key, type, 3, col_num, "", 'O');
    return table;
}

class table_chains : public case_fixture {};

TEST_F(table_chains, columns_take_their_rows_from_each_cell_of_the_chain) {
    // The lengths sit on and around the cell borders: 100 and 200 rows end exactly on one and so
    // have a last cell without rows, while 101 has a single row in its second cell.
    const int lengths[] = {0, 1, 99, 100, 101, 199, 200, 250};
    json text = case_text::template_case();
    chain_text chains(text);
    struct built_chain {
        chain_kind kind;
        int rows;
        int chain;
    };
    // Remembers the number of each chain, because all 24 are written into one text and read back
    // only after the case is open.
    std::vector<built_chain> built;
    for (chain_kind kind :
         {chain_kind::xy_table, chain_kind::number_column, chain_kind::text_column}) {
        for (int rows : lengths) {
            built.push_back({kind, rows, chains.add_chain(kind, rows)});
        }
    }
    auto model = open_case(text);
    flumo_model_test_access access(*model);
    for (const built_chain& c : built) {
        SCOPED_TRACE(std::string(group_of(c.kind).group) + " " + std::to_string(c.rows));
        const std::string key = chain_text::key(c.kind, c.chain);
        if (c.kind == chain_kind::xy_table) {
            flumo_table table;
            table.add_column("x", "time", key, 'T', 3, 0, "y", 'O');
            // Both columns share one key and differ in their column number, so the y values must
            // come from the second half of each cell.
            table.add_column("y", "length", key, 'T', 3, 1, "x", 'O');
            // Set beforehand so that the check after the read can show that reading clears the
            // flag.
            table.set_modified(true);
            access.read_table(table);
            EXPECT_EQ(table.get_float_column("x"), numbers(c.chain, c.rows, 0));
            EXPECT_EQ(table.get_float_column("y"), numbers(c.chain, c.rows, 1));
            EXPECT_FALSE(table.is_modified());
        } else if (c.kind == chain_kind::number_column) {
            flumo_table table = one_column_table(c.kind, key);
            access.read_table(table);
            EXPECT_EQ(table.get_float_column("column"), numbers(c.chain, c.rows));
        } else {
            flumo_table table = one_column_table(c.kind, key);
            access.read_table(table);
            EXPECT_EQ(table.get_string_column("column"), texts(c.chain, c.rows));
        }
    }
}

// A column whose key names no chain has no values in the file: it reads as
// empty, as the case opened again gives it, whatever a change gave it. A
// column of a type the reader does not know keeps its data.
TEST_F(table_chains, columns_without_a_chain_read_as_the_file_holds_them) {
    json text = case_text::template_case();
    chain_text chains(text);
    const int chain = chains.add_chain(chain_kind::number_column, 5);
    auto model = open_case(text);

    flumo_table table;
    // The key Unrefrnc and the empty key of the next column both stand for having no chain.
    // Neither may be looked up as a cell, since a key of no cell is refused with an exception.
    table.add_column("unreferenced", "", "Unrefrnc", 'N', 1, 0, "", 'O');
    table.add_column("no key", "", "", 'S', 2, 0, "", 'O');
    // The key names a real chain, so it is the type X alone that keeps this column from being
    // read.
    table.add_column("other type", "", chain_text::key(chain_kind::number_column, chain), 'X', 3, 0,
                     "", 'O');
    table.add_column("read", "", chain_text::key(chain_kind::number_column, chain), 'N', 4, 0, "",
                     'O');
    // Gives the columns values before the read. Otherwise an emptied column could not be told from
    // one that was skipped.
    table.set_float_column("unreferenced", {1.0f, 2.0f});
    table.set_string_column("no key", {"kept"});
    table.set_float_column("other type", {3.0f});
    table.set_modified(true);
    flumo_model_test_access(*model).read_table(table);
    EXPECT_EQ(table.get_float_column("unreferenced"), std::vector<float>{});
    EXPECT_EQ(table.get_string_column("no key"), std::vector<std::string>{});
    EXPECT_EQ(table.get_float_column("other type"), std::vector<float>{3.0f});
    EXPECT_EQ(table.get_float_column("read"), numbers(chain, 5));
    EXPECT_FALSE(table.is_modified());

    // A table in which no column has a chain still counts as read, so its modified flag is cleared
    // too.
    flumo_table unread;
    unread.add_column("unreferenced", "", "Unrefrnc", 'N', 1, 0, "", 'O');
    unread.set_modified(true);
    flumo_model_test_access(*model).read_table(unread);
    EXPECT_FALSE(unread.is_modified());
}

TEST_F(table_chains, index_holds_every_cell_and_the_lowest_of_a_shared_key) {
    json text = case_text::template_case();
    chain_text chains(text);
    // Cells added singly take no number from the counter, so the chains here get numbers 1, 3 and
    // 4 although freed cells stand between them.
    chains.add_chain(chain_kind::xy_table, 150);                       // cells 1, 2
    chains.add_cell(chain_kind::xy_table, "Free", "Unrefrnc", 7);      // cell 3
    chains.add_chain(chain_kind::xy_table, 10);                        // cell 4
    chains.add_cell(chain_kind::xy_table, "Free", "Unrefrnc", 8);      // cell 5
    chains.add_cell(chain_kind::number_column, "Free", "Unrefrnc", 9); // cell 1
    chains.add_chain(chain_kind::number_column, 0);                    // cell 2
    auto model = open_case(text);
    flumo_model_test_access access(*model);
    // Builds the index explicitly so that it can be inspected. The other tests call read_table
    // without this step.
    access.load_table();

    EXPECT_TRUE(access.all_table_groups_loaded());
    // The counts include every cell of a group, freed ones too: 2 + 1 + 1 + 1 cells for the x/y
    // tables.
    EXPECT_EQ(access.num_tables(), 5);
    EXPECT_EQ(access.num_numcolumns(), 2);
    EXPECT_EQ(access.num_charcolumns(), 0);
    const auto& index = access.table_index();
    EXPECT_EQ(index.size(), 5u); // T0000001, T0000002, Free, T0000003, N0000004
    const tabcol_meta_record& free_cell = index.at("Free");
    // Three cells share this key, with sizes 7, 8 and 9. The first x/y one is kept: position 2
    // counted from zero, and size 7. The later ones must not overwrite it.
    EXPECT_EQ(free_cell.index, 2);
    EXPECT_EQ(free_cell.size, 7);
    const tabcol_meta_record& first = index.at("T0000001");
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(first.next_key, "T0000002");
    EXPECT_EQ(first.size, 150);
    // The link is stored as it stands, though it names no cell. Building the index does not follow
    // links, so a bad one shows only when a read reaches it.
    EXPECT_EQ(index.at("T0000002").next_key, dangling_key);
    // Positions count from zero within each group, so the second number cell has 1 and not 6.
    EXPECT_EQ(index.at("N0000004").index, 1);
}

TEST_F(table_chains, a_negative_size_reads_no_rows) {
    json text = case_text::template_case();
    chain_text chains(text);
    // The next key names no cell, so a read that took the negative size for a longer chain and
    // followed the link would throw.
    chains.add_cell(chain_kind::number_column, "N0000001", "N0000002", -5);
    chains.add_cell(chain_kind::text_column, "S0000003", "Unrefrnc", -250);
    auto model = open_case(text);
    flumo_model_test_access access(*model);
    flumo_table numbers_table = one_column_table(chain_kind::number_column, "N0000001");
    // Without a value here the check below would also pass if the read left the column untouched.
    numbers_table.set_float_column("column", {1.0f});
    access.read_table(numbers_table);
    EXPECT_TRUE(numbers_table.get_float_column("column").empty());
    flumo_table texts_table = one_column_table(chain_kind::text_column, "S0000003");
    access.read_table(texts_table);
    EXPECT_TRUE(texts_table.get_string_column("column").empty());
}

TEST_F(table_chains, broken_chains_and_bad_column_numbers_are_refused) {
    json text = case_text::template_case();
    chain_text chains(text);
    // The counter gives this chain number 1 and the x/y chain number 2, which is why the messages
    // below name N0000001 and T0000002.
    const int numbers_chain = chains.add_chain(chain_kind::number_column, 30);
    const int xy_chain = chains.add_chain(chain_kind::xy_table, 30);
    // 100 rows need a second cell, which is missing.
    chains.add_cell(chain_kind::number_column, "N0000050", "N0000051", 100);
    // A chain whose cell links back to itself, with a size that would read on.
    chains.add_cell(chain_kind::text_column, "S0000060", "S0000060", 100000);
    // Opening succeeds although the text holds broken chains: they are refused when a column is
    // read.
    auto model = open_case(text);
    flumo_model_test_access access(*model);

    struct refused_case {
        const char* label;
        chain_kind kind;
        std::string key;
        int col_num;
        bool out_of_range; // else runtime_error
        const char* text;
    };
    // Column c of a cell needs the values from c * 100 to c * 100 + 99. Column 1 of a number cell
    // would need 100 to 199 out of 100 values, and column 2 of an x/y cell 200 to 299 out of 200.
    // A column number of -1 would start before the cell.
    const refused_case cases[] = {
        {"number column read as a second column", chain_kind::number_column,
         chain_text::key(chain_kind::number_column, numbers_chain), 1, true,
         "Column number 1 of the table column N0000001 reads past the 100 values of a cell of "
         "Column_numval"},
        {"x/y table read as a third column", chain_kind::xy_table,
         chain_text::key(chain_kind::xy_table, xy_chain), 2, true,
         "Column number 2 of the table column T0000002 reads past the 200 values of a cell of "
         "Table_values"},
        {"negative column number", chain_kind::xy_table,
         chain_text::key(chain_kind::xy_table, xy_chain), -1, true,
         "Column number -1 of the table column T0000002 reads past the 200 values of a cell of "
         "Table_values"},
        {"key of no cell", chain_kind::number_column, "N0000077", 0, true,
         "Table chain key \"N0000077\" is not a cell of the case file's table groups"},
        {"next cell missing", chain_kind::number_column, "N0000050", 0, true,
         "Table chain key \"N0000051\" is not a cell of the case file's table groups"},
        {"chain linked back to its cell", chain_kind::text_column, "S0000060", 0, false,
         "The table chain of S0000060 in Column_charval links back to its cell 1"},
    };
    // All rows read from the same model, so one refused read must not disturb those that follow.
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.label);
        flumo_table table = one_column_table(c.kind, c.key, c.col_num);
        auto read = [&] { access.read_table(table); };
        EXPECT_EQ(c.out_of_range ? thrown_text<std::out_of_range>(read)
                                 : thrown_text<std::runtime_error>(read),
                  c.text);
    }
}

// A cell of fewer values than a column needs is refused, not read past.
TEST_F(table_chains, a_cell_element_of_fewer_values_is_refused) {
    json text = case_text::template_case();
    case_text::set_value_count(text, "Column_numval", 50);
    chain_text chains(text);
    json values = json::array();
    for (int i = 0; i < 50; ++i) {
        values.push_back(i);
    }
    // The chain has only 20 rows and the cell has 50 values, yet the read is refused: a cell must
    // hold the full block of 100 values for the column, whatever the number of rows used.
    chains.add_cell(chain_kind::number_column, "N0000001", "Unrefrnc", 20, values);
    auto model = open_case(text);
    flumo_table table = one_column_table(chain_kind::number_column, "N0000001");
    EXPECT_EQ(
        thrown_text<std::out_of_range>([&] { flumo_model_test_access(*model).read_table(table); }),
        "Column number 0 of the table column N0000001 reads past the 50 values of a cell "
        "of Column_numval");
}

TEST_F(table_chains, table_descriptions_of_a_chain_cell) {
    json text = case_text::template_case();
    chain_text chains(text);
    const int xy_chain = chains.add_chain(chain_kind::xy_table, 3);
    const int column_chain = chains.add_chain(chain_kind::number_column, 3);
    auto model = open_case(text);
    flumo_model_test_access access(*model);
    EXPECT_EQ(access.get_table_description(chain_text::key(chain_kind::xy_table, xy_chain)),
              (std::vector<std::string>{"x", "y"}));
    const std::string column_key = chain_text::key(chain_kind::number_column, column_chain);
    // A number column has one description, and add_cell wrote the cell's key there, so the key
    // itself comes back as a list of one.
    EXPECT_EQ(access.get_table_description(column_key), std::vector<std::string>{column_key});
    // An unknown key gives invalid_argument here, whereas read_table reports one as out_of_range.
    EXPECT_EQ(thrown_text<std::invalid_argument>([&] { access.get_table_description("T0000099"); }),
              "T0000099 ot a key in flumo model");
}

} // namespace
