/*
 * Pins down the behaviour of flumo_table: what its consistency check accepts, the exact refusal
 * texts, column bookkeeping, whole-table setters, and how copies and handed-out references relate
 * to the table. Small builders create tables with the modified flag reset, so a test that reads
 * the flag sees only its own changes. Many tests pair a change with a look at what must have
 * stayed the same, such as the original after its copy was written or the target after a refused
 * call. Several hold a reference or pointer across later changes, which makes the address of a
 * column's cells or record part of the expected behaviour.
 */
#include "items/flumo_table.h"
#include "thrown_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// An x/y table: float column "x" (type 'T') and string column "y".
flumo_table xy_table(const std::vector<float>& x, const std::vector<std::string>& y) {
    flumo_table table;
    table.add_column("x", "m", "Unrefrnc", 'T', 4, 0, "y", 'C');
    table.add_column("y", "-", "Unrefrnc", 'S', 4, 1, "x", 'C');
    if (!x.empty()) {
        table.set_float_column("x", x);
    }
    if (!y.empty()) {
        table.set_string_column("y", y);
    }
    // Adding and filling columns may count as changes; the flag is reset so that callers start
    // from an unmodified table.
    table.set_modified(false);
    return table;
}

// Each row builds a fresh table and expects check_table to accept or reject it. The first column
// has type 'T' and may repeat a value but not fall: 1, 1, 2 passes and 2, 1, 3 does not.
TEST(Table, CheckTableCases) {
    struct check_case {
        const char* what;
        std::vector<float> x;
        std::vector<std::string> y;
        bool passes;
    };
    const check_case cases[] = {
        {"equal neighbours allowed", {1, 1, 2}, {"a", "b", "c"}, true},
        {"decreasing first column", {2, 1, 3}, {"a", "b", "c"}, false},
        {"columns of unequal length", {1, 2, 3}, {"a", "b"}, false},
        {"no rows", {}, {}, false},
    };
    for (const check_case& c : cases) {
        EXPECT_EQ(xy_table(c.x, c.y).check_table(), c.passes) << c.what;
    }
    EXPECT_FALSE(flumo_table().check_table()) << "a table without columns";

    flumo_table single;
    single.add_column("v", "m", "Unrefrnc", 'N', 0, 0, "v", 'C');
    // Falls from 3 to 1, which would be rejected in a 'T' column, but the type here is 'N'.
    single.set_float_column("v", {3, 1});
    EXPECT_TRUE(single.check_table()) << "only a 'T' first column must be non-decreasing";
}

// The calls run one after another on the same empty table, so the checks after the loop cover all
// of them together. Texts are compared character by character, including the spelling, which
// differs between get_float_column_pnt and the other column kind refusals.
TEST(Table, RefusalsWithTheirTexts) {
    flumo_table table = xy_table({}, {});
    struct refusal {
        // The lambdas capture the table by reference and discard any result; only the exception
        // matters.
        std::function<void()> call;
        std::string text;
        bool invalid_argument; // else std::runtime_error
    };
    const refusal cases[] = {
        {[&] { table.get_float_column("y"); }, "y is not a float collumn", false},
        {[&] { table.set_float_column("y", {1}); }, "y is not a float collumn", false},
        {[&] { table.get_string_column("x"); }, "x is not a string collumn", false},
        {[&] { table.set_string_column("x", {"a"}); }, "x is not a string collumn", false},
        {[&] { table.get_float_column_pnt("y"); }, "y is not a float column", false},
        {[&] { table.get_float_column_pnt("x"); }, "x has no data", false},
        {[&] { table.get_float_column("z"); }, "z not in table", true},
        {[&] { table.set_key("z", "T0000001"); }, "z not in table", true},
        {[&] { table.get_unit("z"); }, "z not in table", true},
        {[&] { table.has_data("z"); }, "z not in table", true},
        {[&] { table.get_table_data("z"); }, "z not in table", true},
        {[&] { table.get_related_prop("z"); }, "z not in table", true},
    };
    for (const refusal& c : cases) {
        // The exception type is a template argument and must be fixed at compile time, so the flag
        // picks between two spelled-out calls.
        const std::string text = c.invalid_argument ? thrown_text<std::invalid_argument>(c.call)
                                                    : thrown_text<std::runtime_error>(c.call);
        EXPECT_EQ(text, c.text);
    }
    EXPECT_FALSE(table.is_modified()) << "refusals change nothing";
    EXPECT_FALSE(table.has_data());
}

// Reads back what xy_table passed to add_column. Two notions of type are kept apart:
// get_table_types reports how the cells are stored, 'F' or 'S', while get_table_type returns the
// letter given when the column was added, so "x" is 'F' in one and 'T' in the other.
TEST(Table, ColumnsKeepTheirOrderTypesAndBookkeeping) {
    flumo_table table = xy_table({1, 2}, {"a", "b"});
    EXPECT_EQ(table.get_descriptions(), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(table.get_table_types(), (std::vector<char>{'F', 'S'}));
    EXPECT_TRUE(table.is_string_column("y"));
    EXPECT_EQ(table.get_table_type("x"), 'T');
    EXPECT_EQ(table.get_unit("x"), "m");
    EXPECT_EQ(table.get_index("y"), 4);
    EXPECT_EQ(table.get_col_num("y"), 1);
    EXPECT_EQ(table.get_spec_code("x"), 'C');
    EXPECT_EQ(*table.get_float_column_pnt("x"), 1.0f);
    EXPECT_EQ(table.get_table_data("y")->string_data, (std::vector<std::string>{"a", "b"}));
    table.set_keys("T0000007");
    EXPECT_EQ(table.get_key("x"), "T0000007");
    EXPECT_EQ(table.get_key("y"), "T0000007");
    EXPECT_FALSE(table.is_modified()) << "keys are bookkeeping";
}

TEST(Table, AddColumnTwiceKeepsOneColumnAndNeverStoresAnEmptyRelatedName) {
    flumo_table table;
    table.add_column("x", "m", "K1", 'T', 0, 0, "", 'C');
    EXPECT_TRUE(table.get_related_prop("x").empty());
    table.add_column("x", "m", "K2", 'T', 0, 0, "y", 'C');
    // Differs from the first call in unit, type, index, column number and code, and brings an
    // empty related name. Afterwards the unit is still "m" and the type still 'T', and nothing was
    // added to the related names.
    table.add_column("x", "ignored", "K3", 'S', 9, 1, "", 'X');
    table.add_column("x", "m", "K4", 'T', 0, 0, "z", 'C');
    EXPECT_EQ(table.get_descriptions(), (std::vector<std::string>{"x"}));
    // Each repeated call replaces the key, so the last one wins, while related names accumulate:
    // "y" from the second call and "z" from the fourth.
    EXPECT_EQ(table.get_key("x"), "K4");
    EXPECT_EQ(table.get_related_prop("x"), (std::vector<std::string>{"y", "z"}));
    EXPECT_EQ(table.get_unit("x"), "m") << "a second call changes only key and related names";
    EXPECT_EQ(table.get_table_type("x"), 'T');
}

// A table whose column at position i has the index i.
flumo_table indexed_table(const std::vector<std::string>& descriptions) {
    flumo_table table;
    for (std::size_t i = 0; i < descriptions.size(); ++i) {
        table.add_column(descriptions[i], "m", "Unrefrnc", 'N', static_cast<int>(i), 0, "", 'C');
    }
    return table;
}

// Looks each column up twice, by an equal string stored elsewhere and by the very string the table
// hands out. Because a column's index equals its position, a lookup that hits the wrong column
// returns a wrong number.
TEST(Table, AColumnIsFoundByItsTextAndByTheDescriptionHandedOut) {
    std::vector<std::string> wide;
    for (int i = 0; i < 20; ++i) {
        wide.push_back("c" + std::to_string(10 + i));
    }
    // Few columns of one length and first character apart; more columns
    // than a walk over them takes.
    const std::vector<std::vector<std::string>> layouts = {
        {"x", "y"},
        {"X-abs", "Y-abs", "Z-abs", "X-diff", "Y-diff", "Z-diff", "Height"},
        wide,
    };
    for (const std::vector<std::string>& descriptions : layouts) {
        const flumo_table table = indexed_table(descriptions);
        // The copy shares the columns until it adds one of its own.
        flumo_table shared = table;
        flumo_table grown = table;
        grown.add_column("added", "m", "Unrefrnc", 'N', 99, 0, "", 'C');
        // A reference to the table's own strings, not a copy; the lookups below depend on passing
        // exactly these objects.
        const std::vector<std::string>& in_place = table.column_descriptions();
        ASSERT_EQ(in_place, descriptions);
        for (std::size_t i = 0; i < descriptions.size(); ++i) {
            const int index = static_cast<int>(i);
            // A copy with its own address, so this lookup can succeed only through the characters.
            const std::string text = descriptions[i];
            EXPECT_EQ(table.get_index(text), index) << text;
            EXPECT_EQ(table.get_index(in_place[i]), index) << text;
            EXPECT_EQ(shared.get_index(in_place[i]), index) << text;
            // Passes a string obtained from the original to a table that has since added a column;
            // the answer must not depend on which table handed the string out.
            EXPECT_EQ(grown.get_index(in_place[i]), index) << text;
            EXPECT_EQ(grown.get_index(grown.column_descriptions()[i]), index) << text;
        }
        // The addition to grown must be found there and stay unknown to the original.
        EXPECT_EQ(grown.get_index("added"), 99);
        EXPECT_EQ(thrown_text<std::invalid_argument>([&] { table.get_index("added"); }),
                  "added not in table");
        // A prefix of "X-abs" in the second layout; a partial match must not count.
        EXPECT_FALSE(table.has_description("X-ab"));
    }
}

// Two float columns around one string column.
flumo_table mixed_table() {
    flumo_table table;
    table.add_column("a", "m", "Unrefrnc", 'N', 0, 0, "a", 'C');
    table.add_column("s", "-", "Unrefrnc", 'S', 1, 0, "s", 'C');
    table.add_column("b", "m", "Unrefrnc", 'N', 2, 0, "b", 'C');
    table.set_string_column("s", {"keep"});
    table.set_modified(false);
    return table;
}

TEST(Table, WholeDataSettersReplaceColumnsOfTheirKindInOrder) {
    flumo_table table = mixed_table();
    // Lists are matched to float columns in order, skipping "s", so {3} goes to "b". The lists may
    // differ in length.
    table.set_float_data({{1, 2}, {3}, {99}}); // the third list has no column and is ignored
    EXPECT_EQ(table.get_float_column("a"), (std::vector<float>{1, 2}));
    EXPECT_EQ(table.get_float_column("b"), (std::vector<float>{3}));
    EXPECT_EQ(table.get_string_column("s"), (std::vector<std::string>{"keep"}));
    EXPECT_EQ(table.get_float_data(), (std::vector<std::vector<float>>{{1, 2}, {3}}));
    EXPECT_TRUE(table.is_modified());

    table.set_string_data({{"new"}});
    EXPECT_EQ(table.get_string_data(), (std::vector<std::vector<std::string>>{{"new"}}));
}

// One list for two float columns and no list for one string column are both refused. Column "a"
// stays empty although a list for it was supplied, so the count has to be checked before the first
// write.
TEST(Table, WholeDataSettersRefuseTooFewListsBeforeChangingAnything) {
    flumo_table table = mixed_table();
    EXPECT_THROW(table.set_float_data({{1, 2}}), std::invalid_argument);
    EXPECT_FALSE(table.has_data("a"));
    EXPECT_FALSE(table.is_modified());
    EXPECT_THROW(table.set_string_data({}), std::invalid_argument);
    EXPECT_EQ(table.get_string_column("s"), (std::vector<std::string>{"keep"}));
    EXPECT_FALSE(table.is_modified());
}

TEST(Table, ClearTableKeepsColumnsAndMarksModified) {
    flumo_table table = xy_table({1, 2}, {"a", "b"});
    table.clear_table();
    EXPECT_EQ(table.get_descriptions(), (std::vector<std::string>{"x", "y"}));
    EXPECT_FALSE(table.has_data());
    // The table came from xy_table unmodified, so the flag can only have been set by clear_table.
    EXPECT_TRUE(table.is_modified());
}

// Columns are matched by description: "a" exists on both sides and takes the cells 5, 6, "other"
// is not created in the target, and "s", which the source lacks, keeps its text.
TEST(Table, CopyTableTakesSharedColumnsOnly) {
    flumo_table target = mixed_table();
    flumo_table source;
    source.add_column("a", "m", "Unrefrnc", 'N', 0, 0, "a", 'C');
    source.add_column("other", "m", "Unrefrnc", 'N', 0, 0, "other", 'C');
    source.set_float_column("a", {5, 6});
    source.set_float_column("other", {7});
    target.copy_table(source);
    EXPECT_EQ(target.get_float_column("a"), (std::vector<float>{5, 6}));
    EXPECT_FALSE(target.has_description("other"));
    EXPECT_EQ(target.get_string_column("s"), (std::vector<std::string>{"keep"}));
    EXPECT_TRUE(target.is_modified());
}

// Column "a" matches and comes first in the source, while "s" is a string column in the target and
// a float column in the source. That "a" is still empty after the exception shows that nothing was
// copied before the mismatch was found.
TEST(Table, CopyTableWithAMismatchedColumnChangesNothing) {
    flumo_table target = mixed_table();
    flumo_table source;
    source.add_column("a", "m", "Unrefrnc", 'N', 0, 0, "a", 'C');
    source.add_column("s", "m", "Unrefrnc", 'N', 0, 0, "s", 'C'); // a float "s"
    source.set_float_column("a", {5});
    EXPECT_THROW(target.copy_table(source), std::runtime_error);
    EXPECT_FALSE(target.has_data("a"));
    EXPECT_FALSE(target.is_modified());
}

// Changes a copy in each respect, cells, key, related names and a new column, then checks that the
// original reports its initial state. A table that shares storage with its copies must therefore
// separate the two before any such write.
TEST(Table, CopiesKeepTheirOwnColumnsCellsAndKeys) {
    const flumo_table original = xy_table({1, 2}, {"a", "b"});
    flumo_table copy = original;
    copy.set_float_column("x", {7});
    copy.set_key("y", "T0000009");
    copy.add_column("x", "m", "K2", 'T', 4, 0, "z", 'C'); // takes a key and a related name
    copy.add_column("w", "s", "Unrefrnc", 'N', 5, 0, "", 'O');
    EXPECT_EQ(copy.get_descriptions(), (std::vector<std::string>{"x", "y", "w"}));
    EXPECT_EQ(copy.get_related_prop("x"), (std::vector<std::string>{"y", "z"}));
    EXPECT_EQ(copy.get_key("x"), "K2");
    EXPECT_EQ(copy.get_unit("w"), "s");
    EXPECT_EQ(copy.get_spec_code("w"), 'O');

    EXPECT_EQ(original.get_descriptions(), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(original.get_related_prop("x"), (std::vector<std::string>{"y"}));
    EXPECT_EQ(original.get_key("x"), "Unrefrnc");
    EXPECT_EQ(original.get_key("y"), "Unrefrnc");
    EXPECT_EQ(original.get_float_column("x"), (std::vector<float>{1, 2}));
    EXPECT_FALSE(original.has_description("w"));
    EXPECT_FALSE(original.is_modified());
}

// A column's cells, once its own, stay where they are while other columns
// take cells of their own and new columns are added.
TEST(Table, AColumnsOwnCellsStayInPlaceWhileOtherColumnsChange) {
    flumo_table table = xy_table({}, {});
    table.set_float_column("x", {1, 2});
    // Held across all the changes below; both its address and its contents are compared after each
    // one.
    const std::vector<float>& x = table.get_float_cells("x");
    // The steps build on each other and run in this order on one table: "w" has to be added by the
    // third before the fourth can fill it.
    const std::vector<std::function<void(flumo_table&)>> changes = {
        [](flumo_table& t) {
            t.set_string_column("y", {"a", "b"});
        },
        [](flumo_table& t) { t.set_key("y", "T0000004"); },
        [](flumo_table& t) {
            for (const char* name : {"p", "q", "r", "s", "u", "v", "w"}) {
                t.add_column(name, "m", "Unrefrnc", 'N', 2, 0, "", 'C');
            }
        },
        [](flumo_table& t) { t.set_float_column("w", {5}); },
    };
    for (const auto& change : changes) {
        change(table);
        EXPECT_EQ(&table.get_float_cells("x"), &x);
        EXPECT_EQ(x, (std::vector<float>{1, 2}));
    }
    EXPECT_EQ(table.get_key("x"), "Unrefrnc");
    EXPECT_EQ(table.get_key("y"), "T0000004");
    EXPECT_FALSE(table.has_data("p"));
    EXPECT_EQ(table.get_float_column("w"), (std::vector<float>{5}));

    flumo_table copy = table;
    // Writing the copy's "x" must leave the cells behind the held reference at 1, 2.
    copy.set_float_column("x", {9});
    EXPECT_EQ(x, (std::vector<float>{1, 2})) << "a copy takes its own cells";
    // "y" was not written in the copy, so it must still report the cells and key it had when
    // copied.
    EXPECT_EQ(copy.get_string_column("y"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(copy.get_key("y"), "T0000004");
}

// get_table_data returns a pointer to the column itself, so writes through it show up in the
// table's own getters without a further call.
TEST(Table, AColumnRecordHandedOutIsTheColumn) {
    flumo_table table = xy_table({1, 2}, {"a", "b"});
    // Taken before the record is requested, so the next check shows that handing out the record
    // did not move the cells.
    const float* cells = table.get_float_column_pnt("x");
    flumo_table_data* x = table.get_table_data("x");
    EXPECT_EQ(x->float_data.data(), cells) << "the cells stay where they were";
    EXPECT_EQ(x->unit, "m");
    EXPECT_EQ(x->related_prop, (std::vector<std::string>{"y"}));
    EXPECT_EQ(table.get_table_data("y")->col_num, 1);

    // What is written through the record is what the table reports.
    x->index = 19;
    x->key = "T0000003";
    // Gives "x" three rows against two in "y", which is why check_table fails further down
    // although 1, 2, 3 does not decrease.
    x->float_data.push_back(3);
    EXPECT_EQ(table.get_index("x"), 19);
    EXPECT_EQ(table.get_key("x"), "T0000003");
    EXPECT_EQ(table.get_float_column("x"), (std::vector<float>{1, 2, 3}));
    EXPECT_FALSE(table.check_table()) << "y has one row fewer";

    // Later columns leave the record in place; a copy takes its own records.
    table.add_column("z", "m", "Unrefrnc", 'N', 2, 0, "", 'C');
    table.set_float_column("z", {4});
    EXPECT_EQ(table.get_table_data("x"), x);
    EXPECT_EQ(table.get_table_types(), (std::vector<char>{'F', 'S', 'F'}));
    flumo_table copy = table;
    // Asking the copy for its record must give a separate one: index 20 is seen in the copy only,
    // and the original keeps 19.
    copy.get_table_data("x")->index = 20;
    EXPECT_EQ(copy.get_index("x"), 20);
    EXPECT_EQ(table.get_index("x"), 19);
    EXPECT_EQ(copy.get_float_column("z"), (std::vector<float>{4}));
}

// A column read by its position is what the lookups by description report,
// whether the table still shares its columns as added, keeps cells of its
// own or handed out a column's record.
TEST(Table, AColumnByPositionAgreesWithTheLookupsByDescription) {
    struct state_case {
        const char* what;
        // A factory rather than a ready table, so each state is built only when its turn comes.
        std::function<flumo_table()> make;
    };
    const state_case cases[] = {
        {"columns as added", [] { return xy_table({}, {}); }},
        {"own cells and a key",
         [] {
             flumo_table table = xy_table({1, 2}, {"a", "b"});
             table.set_key("y", "T0000004");
             return table;
         }},
        {"a record handed out and written",
         [] {
             flumo_table table = xy_table({1, 2}, {"a", "b"});
             flumo_table_data* x = table.get_table_data("x");
             // Written through the record alone; the view and the getters must both pick these
             // values up.
             x->index = 7;
             x->unit = "km";
             x->key = "T0000005";
             return table;
         }},
    };
    for (const state_case& c : cases) {
        const flumo_table table = c.make();
        // Must hold before the loop, which runs over the table's own count and would pass without
        // comparing anything if that were 0.
        ASSERT_EQ(table.get_column_count(), 2u) << c.what;
        for (std::size_t position = 0; position < table.get_column_count(); ++position) {
            const flumo_table::column_view column = table.get_column(position);
            const std::string& d = column.description;
            EXPECT_EQ(d, table.get_descriptions()[position]) << c.what;
            EXPECT_EQ(column.unit, table.get_unit(d)) << c.what << ", " << d;
            EXPECT_EQ(column.key, table.get_key(d)) << c.what << ", " << d;
            EXPECT_EQ(column.table_type, table.get_table_type(d)) << c.what << ", " << d;
            EXPECT_EQ(column.index, table.get_index(d)) << c.what << ", " << d;
            EXPECT_EQ(column.col_num, table.get_col_num(d)) << c.what << ", " << d;
            EXPECT_EQ(column.spec_code, table.get_spec_code(d)) << c.what << ", " << d;
            EXPECT_EQ(column.related_prop, table.get_related_prop(d)) << c.what << ", " << d;
            EXPECT_EQ(column.holds_data(), table.has_data(d)) << c.what << ", " << d;
            // Compares addresses, not contents: the view has to refer to the table's own cells
            // instead of carrying a copy.
            EXPECT_EQ(&column.float_data, &table.get_float_cells(d)) << c.what << ", " << d;
            // get_string_column throws for a float column, so string cells are compared only where
            // the column holds strings.
            if (table.is_string_column(d)) {
                EXPECT_EQ(column.string_data, table.get_string_column(d)) << c.what;
            }
        }
        // With two columns the valid positions are 0 and 1, so 2 is the first one outside; the
        // text gives the requested position and then the column count.
        EXPECT_EQ(thrown_text<std::out_of_range>([&] { table.get_column(2); }),
                  "The table has no column 2 of 2")
            << c.what;
    }
}

} // namespace
