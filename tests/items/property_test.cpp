/*
 * Checks a single property: what its kind and input field code make of it, how it accepts or
 * refuses values, and how copies share data. The tests build properties through a few helpers that
 * leave the modified flag clear, so a later flag comes from the step under test. Values reach a
 * property as numbers, as choice texts, through its table, from another property or from a
 * template entry, and each route has its own rules for bad input. The sharing tests then change
 * one copy, or a table held by reference, and look at the others to see that nothing leaks.
 */
#include "items/flumo_property.h"
#include "thrown_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Varies what the predicates and checks depend on and fixes the rest: index 7, maximum 100, an
// empty view list and the description "P", which appears in the expected texts.
flumo_property make(flumo_property_types kind, char code, float default_value,
                    float min_value = 0.0f, const std::string& description = "P") {
    return flumo_property(7, description, 'C', code, "HIS", "length", kind, "p", default_value,
                          min_value, 100.0f, "NoDependency", 0, 'I', 1);
}

// The default 0 lies before the first position, so nothing is selected yet and the property counts
// as unspecified.
flumo_property choice(flumo_property_types kind = HIS) {
    flumo_property p = make(kind, 'C', 0.0f);
    p.set_list({"a", "b", "c"});
    return p;
}

// Has two number columns and one string column, without data in them.
flumo_property table_property(char code = 'T') {
    flumo_property p = make(HIS, code, -999.0f);
    p.get_table().add_column("X-distance", "m", "Unrefrnc", 'T', 7, 0, "Height", 'C');
    p.get_table().add_column("Height", "m", "Unrefrnc", 'T', 7, 1, "X-distance", 'C');
    p.get_table().add_column("Label", "-", "Unrefrnc", 'S', 7, 0, "Label", 'C');
    // Clears the flag so that the tests see just the changes they make themselves, not those of
    // setting up the columns.
    p.set_modified(false);
    return p;
}

TEST(Property, KindsDrivePredicates) {
    struct kind_case {
        flumo_property_types kind;
        bool input, output, series, scalar, glo_quant;
    };
    const kind_case cases[] = {
        {GLO_QUANT, false, false, true, false, true}, {HIS, true, false, false, true, false},
        {HCS, false, false, false, false, false},     {HOS, false, true, true, false, false},
        {HOV, false, false, false, true, false},      {CIS, true, false, false, true, false},
        {COS, false, true, true, false, false},       {COV, false, false, false, true, false},
        {NIS, true, false, false, true, false},       {NOS, false, true, true, false, false},
        {NOV, false, false, false, true, false},      {GLOV, false, false, false, true, false},
        {MAO, false, false, false, true, false},      {UNSET, false, false, false, false, false},
    };
    for (const kind_case& c : cases) {
        const flumo_property p = make(c.kind, 'I', 1.0f);
        EXPECT_EQ(p.is_input(), c.input) << c.kind;
        EXPECT_EQ(p.is_output(), c.output) << c.kind;
        EXPECT_EQ(p.has_series(), c.series) << c.kind;
        EXPECT_EQ(p.has_scalar(), c.scalar) << c.kind;
        EXPECT_EQ(p.is_glo_quant(), c.glo_quant) << c.kind;
        EXPECT_EQ(p.get_property_type(), c.kind);
    }
}

TEST(Property, InputFieldCodeAndDefaultDriveTableChoiceAndSpecStatus) {
    struct code_case {
        char code;
        float default_value;
        bool table, string, scalar, spec_status;
    };
    const code_case cases[] = {
        {'I', 1.0f, false, false, true, true},     {'I', 0.0f, false, false, true, true},
        {'I', -999.0f, false, false, true, false}, {'R', 2.0f, false, false, true, true},
        {'C', 0.0f, false, true, true, false},     {'C', 2.0f, false, true, true, true},
        {'C', -999.0f, false, true, true, true},   {'T', -999.0f, true, false, false, false},
        {'S', 1.0f, true, false, false, true},     {'N', 0.0f, true, false, false, true},
    };
    for (const code_case& c : cases) {
        const flumo_property p = make(HIS, c.code, c.default_value);
        EXPECT_EQ(p.has_table(), c.table) << c.code << " " << c.default_value;
        EXPECT_EQ(p.has_string(), c.string) << c.code << " " << c.default_value;
        EXPECT_EQ(p.has_scalar(), c.scalar) << c.code << " " << c.default_value;
        EXPECT_EQ(p.get_spec_status(), c.spec_status) << c.code << " " << c.default_value;
        EXPECT_FALSE(p.is_modified());
    }
}

TEST(Property, FullAndDefaultConstructorValues) {
    const flumo_property p(3, "Diameter", 'C', 'I', "HIS", "length", HIS, "D", 0.5f, 0.1f, 9.0f,
                           "Model", 5, 'J', 6);
    EXPECT_EQ(p.get_index(), 3);
    EXPECT_EQ(p.get_description(), "Diameter");
    EXPECT_EQ(p.get_property_spec_code(), 'C');
    EXPECT_EQ(p.get_property_spec_inp_fld(), 'I');
    EXPECT_EQ(p.get_hyo_postfix(), "HIS");
    EXPECT_EQ(p.get_unit_dim(), "length");
    EXPECT_EQ(p.get_short_quant_name(), "D");
    EXPECT_EQ(p.get_scalar_float(), 0.5f);
    EXPECT_EQ(p.get_default_input_value(), 0.5f);
    EXPECT_EQ(p.get_min_input_value(), 0.1f);
    EXPECT_EQ(p.get_max_input_value(), 9.0f);
    EXPECT_EQ(p.get_list_dependency(), "Model");
    // The view list is 5, binary 101, so bits 0 and 2 are set and give the numbers 1 and 3.
    EXPECT_EQ(p.get_view_list_numbers(), (std::vector<int>{1, 3}));
    EXPECT_EQ(p.get_input_type_code(), 'J');
    EXPECT_EQ(p.get_view_mask(), 6);
    EXPECT_TRUE(p.is_con_point_quant());
    // A new property has factor 0 until a unit factor is set, so code that multiplies by it needs
    // that step first.
    EXPECT_EQ(p.get_unit_factor(), 0.0f);
    EXPECT_EQ(p.get_number_of_elements(), 0);

    // The default property is built from placeholders; its description "not available" is what
    // turns up in refusals that name the property.
    const flumo_property d;
    EXPECT_EQ(d.get_description(), "not available");
    EXPECT_EQ(d.get_property_type(), UNSET);
    EXPECT_EQ(d.get_property_spec_code(), ' ');
    EXPECT_EQ(d.get_property_spec_inp_fld(), ' ');
    EXPECT_EQ(d.get_hyo_postfix(), "-");
    EXPECT_EQ(d.get_unit_dim(), ".");
    EXPECT_EQ(d.get_input_type_code(), ' ');
    EXPECT_FALSE(d.get_spec_status());
    EXPECT_TRUE(d.is_con_point_quant());
}

TEST(Property, RefusalsWithTheirTexts) {
    flumo_property plain = make(HCS, 'I', 1.0f);
    // The default -1 lies below the minimum 0. The cases below need that, because a default is
    // treated differently from other values below the minimum.
    flumo_property input = make(HIS, 'I', -1.0f);
    flumo_property unset;
    struct refusal {
        std::function<void()> call;
        std::string text;
    };
    const refusal runtime_errors[] = {
        {[&] { unset.get_scalar_float(); }, "not available has no input yet"},
        {[&] { plain.get_table(); }, "P is not a table"},
        {[&] { input.set_scalar(-0.5f); }, "P value below minimum value"},
        {[&] {
             // The text of this setter lacks the description, unlike that of set_scalar.
             const float v = -0.5f;
             input.set_scalar_by_ref(v);
         },
         "Value below minimum value"},
        {[&] {
             // The same number as the default: set_scalar takes it although it is below the
             // minimum, but setting by reference refuses it.
             const float v = -1.0f;
             input.set_scalar_by_ref(v);
         },
         "Value below minimum value"},
    };
    for (const refusal& c : runtime_errors) {
        EXPECT_EQ(thrown_text<std::runtime_error>(c.call), c.text);
    }
    // A number that is not finite or a negative count is an invalid argument, while a finite value
    // below the minimum is a runtime error. A caller that catches one type does not catch the
    // other.
    const refusal invalid_arguments[] = {
        {[&] { input.set_scalar(std::numeric_limits<float>::quiet_NaN()); },
         "P value is not a finite number"},
        {[&] { input.set_scalar(std::numeric_limits<float>::infinity()); },
         "P value is not a finite number"},
        {[&] { input.set_number_of_elements(-1); }, "P cannot have -1 elements"},
    };
    for (const refusal& c : invalid_arguments) {
        EXPECT_EQ(thrown_text<std::invalid_argument>(c.call), c.text);
    }
    // A refused value must be checked before anything is stored, so neither the value, the flag
    // nor the element count has changed.
    EXPECT_EQ(input.get_scalar_float(), -1.0f) << "refusals leave the value";
    EXPECT_FALSE(input.is_modified());
    EXPECT_EQ(input.get_number_of_elements(), 0);
}

TEST(Property, InputMinimumCheck) {
    flumo_property input = make(HIS, 'I', -1.0f, 0.0f);
    input.set_scalar(-1.0f); // the default is accepted below the minimum
    EXPECT_EQ(input.get_scalar_float(), -1.0f);
    input.set_scalar(250.0f); // the maximum is not enforced
    EXPECT_EQ(input.get_scalar_float(), 250.0f);
    EXPECT_TRUE(input.is_modified());

    flumo_property output = make(HOV, 'I', -999.0f, 0.0f);
    output.set_scalar(-5.0f); // only inputs are checked
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // An output kind takes even a value that is not a number, and it counts as specified
    // afterwards.
    output.set_scalar_by_ref(nan);
    EXPECT_TRUE(std::isnan(output.get_scalar_float()));
    EXPECT_TRUE(output.get_spec_status());
}

TEST(Property, ChoiceSelection) {
    flumo_property p = choice();
    p.set_scalar(std::string("c"));
    // Positions count from 1, so "c" in a, b, c is stored as 3.
    EXPECT_EQ(p.get_scalar_float(), 3.0f);
    EXPECT_EQ(p.get_scalar_str(), "c");
    EXPECT_TRUE(p.is_modified());
    EXPECT_TRUE(p.get_spec_status());
    // A text that is not in the list falls back to the first item instead of being refused or
    // leaving the old choice.
    p.set_scalar(std::string("x"));
    EXPECT_EQ(p.get_scalar_float(), 1.0f);
    EXPECT_EQ(p.get_selected_item(), "a");

    // The same fallback stores position 1 although the list is empty, so the lookup has to check
    // the list's length and returns an empty text.
    flumo_property empty_list = make(CIS, 'C', 0.0f);
    empty_list.set_scalar(std::string("a"));
    EXPECT_EQ(empty_list.get_scalar_float(), 1.0f);
    EXPECT_EQ(empty_list.get_selected_item(), "");

    // A text selects on input kinds; on these three it is ignored without an exception.
    for (flumo_property_types kind : {HOV, HCS, MAO}) {
        flumo_property untouched = choice(kind);
        untouched.set_scalar(std::string("c"));
        EXPECT_FALSE(untouched.is_modified()) << kind;
        EXPECT_FALSE(untouched.get_spec_status()) << kind;
    }
    flumo_property numeric = make(HIS, 'I', 1.0f);
    numeric.set_scalar(std::string("5"));
    EXPECT_EQ(numeric.get_scalar_float(), 1.0f) << "text selects only on choices";
    EXPECT_FALSE(numeric.is_modified());
}

TEST(Property, PositionsFromTheScalarAndFromIntegers) {
    struct position_case {
        float scalar;
        const char* selected;
    };
    // Traced: 2.5 becomes position 2 and gives "b", while 0.5 becomes 0 and 4.5 becomes 4, both
    // outside 1 to 3, so they give an empty text. Converting 1e10, infinity or a value that is not
    // a number to int is undefined in C++, so the range has to be settled before the conversion.
    const position_case cases[] = {
        {1.0f, "a"},
        {3.0f, "c"},
        {0.0f, ""},
        {4.0f, ""},
        {-1.0f, ""},
        // A fraction is dropped.
        {2.5f, "b"},
        {3.9f, "c"},
        {1.5f, "a"},
        {0.5f, ""},
        {4.5f, ""},
        {1e10f, ""},
        {std::numeric_limits<float>::quiet_NaN(), ""},
        {std::numeric_limits<float>::infinity(), ""},
        {-999.0f, ""},
    };
    for (const position_case& c : cases) {
        flumo_property p = choice(GLOV); // no input checks: any float can be stored
        p.set_scalar(c.scalar);
        EXPECT_EQ(p.get_selected_item(), c.selected) << c.scalar;
        EXPECT_EQ(p.get_scalar_str(), c.selected) << c.scalar;
    }
    const flumo_property p = choice();
    // The extreme integers guard the step from a position to an index: subtracting 1 from INT_MIN
    // before checking the range would overflow.
    const std::pair<int, const char*> items[] = {{1, "a"}, {3, "c"},      {0, ""},
                                                 {4, ""},  {INT_MIN, ""}, {INT_MAX, ""}};
    for (const auto& [position, item] : items) {
        EXPECT_EQ(p.get_list_item(position), item) << position;
    }
}

TEST(Property, ViewListNumbersTreatTheMaskAsUnsigned) {
    struct view_case {
        int view_list;
        std::vector<int> numbers;
    };
    std::vector<int> all(32);
    for (int i = 0; i < 32; ++i) {
        all[static_cast<std::size_t>(i)] = i + 1;
    }
    // Bit n gives number n + 1. INT_MIN has just bit 31 set and gives 32; -1 has the 32 bits set
    // and gives 1 to 32. A signed shift to the right would keep copying the sign bit.
    const view_case cases[] = {{0, {}}, {0b101, {1, 3}}, {INT_MIN, {32}}, {-1, all}};
    for (const view_case& c : cases) {
        const flumo_property p(0, "V", 'C', 'C', "HIS", "-", HIS, "v", 0.0f, 0.0f, 0.0f,
                               "NoDependency", c.view_list, 'I', 0);
        EXPECT_EQ(p.get_view_list_numbers(), c.numbers) << c.view_list;
    }
}

TEST(Property, SettypeFromThePostfix) {
    // The match is exact: lower case, an extra letter and an empty postfix are not known names and
    // end as GLO_QUANT, the kind for whatever is left over. The property starts as UNSET, so the
    // result comes from settype().
    const std::pair<const char*, flumo_property_types> cases[] = {
        {"HIS", HIS},   {"HCS", HCS}, {"HOS", HOS},       {"HOV", HOV},        {"CIS", CIS},
        {"COS", COS},   {"COV", COV}, {"NIS", NIS},       {"NOS", NOS},        {"NOV", NOV},
        {"GLOV", GLOV}, {"MAO", MAO}, {"his", GLO_QUANT}, {"HISX", GLO_QUANT}, {"", GLO_QUANT},
    };
    for (const auto& [postfix, kind] : cases) {
        flumo_property p;
        p.set_hyo_postfix(postfix);
        p.settype();
        EXPECT_EQ(p.get_property_type(), kind) << postfix;
    }
}

TEST(Property, UnitFactorFromTheUnitTables) {
    // The tables lead from a dimension to a unit and from there to its factor; the units in use
    // name one unit per dimension. The properties below have the dimension "length".
    const flumo_unit_tables tables = {{"length", {{"m", 1.0f}, {"ft", 0.3048f}}}};
    struct unit_case {
        flumo_units_in_use units;
        float factor;
    };
    // The two kinds of missing entry give different results. A unit in use that the tables lack
    // gives 0, while no unit in use for "length" gives 1, which leaves values as they are.
    const unit_case cases[] = {
        {{{"length", "ft"}}, 0.3048f},
        {{{"length", "yard"}}, 0.0f}, // a unit the tables lack
        {{{"mass", "kg"}}, 1.0f},     // no unit in use for the dimension
        {{}, 1.0f},
    };
    for (const unit_case& c : cases) {
        flumo_property p = make(HIS, 'I', 1.0f);
        p.set_unit_factor(tables, c.units);
        EXPECT_EQ(p.get_unit_factor(), c.factor);
    }
    flumo_property p = make(HIS, 'I', 1.0f);
    p.set_unit_factor(2.5f);
    EXPECT_EQ(p.get_unit_factor(), 2.5f);
}

TEST(Property, ModifiedFlagOfTableProperties) {
    flumo_property p = table_property();
    EXPECT_FALSE(p.is_modified());
    // The change is made on the table, without a call on the property, so the property has to ask
    // its table when it answers is_modified().
    p.get_table().set_float_column("Height", {1.0f});
    EXPECT_TRUE(p.is_modified()) << "through its table";
    p.set_modified(false);
    EXPECT_FALSE(p.get_table().is_modified()) << "clearing clears the table's flag too";
    p.set_modified(true);
    EXPECT_TRUE(p.get_table().is_modified());

    // Changing what describes a property, its specification status or its unit factor is not a
    // change of its input, so the flag stays clear.
    flumo_property plain = make(HIS, 'I', 1.0f);
    plain.set_description("Q");
    plain.set_index(3);
    plain.set_spec_status(false);
    plain.set_unit_factor(2.0f);
    EXPECT_FALSE(plain.is_modified()) << "plain setters leave the flag";
}

TEST(Property, CopiesShareTypeDataUntilOneChangesIt) {
    flumo_property original = choice();
    flumo_property copy = original;
    EXPECT_TRUE(copy.shares_type_data_with(original));

    // Selecting a choice changes the value, which belongs to the one property, so the data common
    // to the type can stay shared.
    copy.set_scalar(std::string("b"));
    copy.set_modified(false);
    copy.set_description("P"); // the same value: still shared
    EXPECT_TRUE(copy.shares_type_data_with(original));
    EXPECT_FALSE(original.get_spec_status()) << "values are per property";
    EXPECT_EQ(original.get_selected_item(), "");

    // The list is type data, so replacing it must first separate the copy, or the original would
    // lose its items.
    copy.set_list({"x"});
    EXPECT_FALSE(copy.shares_type_data_with(original));
    EXPECT_EQ(original.get_list(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(copy.get_list(), (std::vector<std::string>{"x"}));

    flumo_property renamed = original;
    renamed.set_description("Other");
    renamed.set_hos_index(4);
    EXPECT_EQ(original.get_description(), "P");
    EXPECT_EQ(original.get_hos_index(), 0);

    flumo_property held_table = table_property();
    // The reference is taken before the copy is made. If the copy shared that table, the write
    // through the reference would appear in it without the property being asked.
    flumo_table& held = held_table.get_table();
    const flumo_property later_copy = held_table;
    held.set_float_column("Height", {1.0f});
    EXPECT_FALSE(later_copy.get_table().has_data("Height")) << "a held table reference";
    // The assignment replaces the contents of the table and not the table object, so the old
    // reference stays usable and now sees the copy's empty column.
    held_table = later_copy;
    EXPECT_FALSE(held.has_data("Height")) << "the reference follows an assignment";

    const flumo_property table_original = table_property();
    flumo_property table_copy = table_original;
    // Asking a copy for a table it can change gives it one of its own before the write.
    table_copy.get_table().set_float_column("Height", {9.0f});
    EXPECT_FALSE(table_original.get_table().has_data("Height"));
    EXPECT_FALSE(table_original.is_modified());
}

// Copies of one template that each take the same unit factor or element
// count go on sharing what they hold besides their values; a copy that takes
// another setting, or whose table is held, takes its own, and the others
// keep theirs.
TEST(Property, CopiesTakingOneSettingKeepSharing) {
    // The setting and its check are plain function pointers, so one test body serves both
    // settings; lambdas without captures convert to them.
    struct setting_case {
        const char* name;
        void (*set)(flumo_property&, int);
        bool (*holds)(const flumo_property&, int);
    };
    const setting_case cases[] = {
        {"unit factor", [](flumo_property& p, int v) { p.set_unit_factor(0.5f * v); },
         [](const flumo_property& p, int v) { return p.get_unit_factor() == 0.5f * v; }},
        {"element count", [](flumo_property& p, int v) { p.set_number_of_elements(v); },
         [](const flumo_property& p, int v) { return p.get_number_of_elements() == v; }},
    };
    for (const setting_case& c : cases) {
        SCOPED_TRACE(c.name);
        const flumo_property original = make(GLO_QUANT, 'I', 1.0f);
        // Copies 0 to 3 take the value 4 and end up sharing parts with each other, although each
        // was set on its own. Copy 4 first takes 4 and then 6, so it has to leave the shared parts
        // without changing them for the rest.
        std::vector<flumo_property> copies(5, original);
        for (flumo_property& copy : copies) {
            c.set(copy, 4);
        }
        c.set(copies[3], 4); // the same again changes nothing
        c.set(copies[4], 6);
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(c.holds(copies[i], 4)) << i;
            EXPECT_TRUE(copies[i].shares_parts_with(copies[0])) << i;
            EXPECT_TRUE(copies[i].shares_type_data_with(original)) << i;
        }
        EXPECT_TRUE(c.holds(copies[4], 6));
        EXPECT_FALSE(copies[4].shares_parts_with(copies[0]));
        // Both settings start at 0, and the template keeps that however many copies moved on.
        EXPECT_TRUE(c.holds(original, 0));
        EXPECT_FALSE(original.shares_parts_with(copies[0]));

        // A held table stays the property's own through a setting.
        std::vector<flumo_property> tables(2, table_property());
        // The first property hands out a reference to its table and the second does not; then both
        // take the same setting. If the setting moved the first one onto shared parts, the write
        // through the reference would miss its table or reach the second property.
        flumo_table& held = tables[0].get_table();
        c.set(tables[0], 4);
        c.set(tables[1], 4);
        held.set_float_column("Height", {3.0f});
        EXPECT_TRUE(c.holds(tables[0], 4));
        EXPECT_TRUE(tables[0].get_table().has_data("Height"));
        EXPECT_FALSE(tables[1].get_table().has_data("Height"));
    }
}

// A property moved while a reference to its table is held keeps that table,
// and a copy of it still takes a table of its own, whether the property was
// moved into a new one or assigned by a move.
TEST(Property, AHeldTableMovesWithItsPropertyAndStaysItsOwn) {
    flumo_property constructed_source = table_property();
    // Taken before the move. The reference must afterwards point to the table of the property that
    // was moved into.
    flumo_table& held_by_constructed = constructed_source.get_table();
    flumo_property constructed(std::move(constructed_source));

    flumo_property assigned_source = table_property();
    flumo_table& held_by_assigned = assigned_source.get_table();
    // The target starts as a choice with data of its own, which the move assignment has to replace
    // completely, including the note that its table is held.
    flumo_property assigned = choice();
    assigned = std::move(assigned_source);

    const std::pair<flumo_property*, flumo_table*> cases[] = {{&constructed, &held_by_constructed},
                                                              {&assigned, &held_by_assigned}};
    for (auto [property, held] : cases) {
        // Copied after the move but before the write, so a move that forgot that the table is held
        // would let the copy share it and see the 5.
        const flumo_property copy = *property;
        held->set_float_column("Height", {5.0f});
        EXPECT_EQ(property->get_table().get_float_column("Height"), (std::vector<float>{5}));
        EXPECT_FALSE(copy.get_table().has_data("Height")) << "the copy has its own table";
    }
}

TEST(Property, CopyData) {
    flumo_property target = make(HIS, 'I', 1.0f);
    flumo_property source = make(HIS, 'I', 1.0f);
    source.set_scalar(42.0f);
    target.copy_data(source);
    EXPECT_EQ(target.get_scalar_float(), 42.0f);
    EXPECT_TRUE(target.is_modified());

    // The default -999 leaves a number without input, and copying from it is refused instead of
    // passing that number on.
    flumo_property without_input = make(HIS, 'I', -999.0f);
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { target.copy_data(without_input); }),
              "P has no input yet");

    // With kind HCS a choice ignores texts, but a position set as a number is stored, and
    // copy_data carries it over.
    flumo_property choice_target = choice(HCS);
    flumo_property choice_source = choice(HCS);
    choice_source.set_scalar(2.0f);
    choice_target.copy_data(choice_source);
    EXPECT_EQ(choice_target.get_scalar_float(), 2.0f);

    flumo_property table_target = table_property();
    flumo_property table_source = table_property();
    // The data goes into the source's table alone; the target must receive the rows and mark
    // itself as modified.
    table_source.get_table().set_float_column("Height", {3.0f, 4.0f});
    table_target.copy_data(table_source);
    EXPECT_EQ(table_target.get_table().get_float_column("Height"), (std::vector<float>{3, 4}));
    EXPECT_TRUE(table_target.is_modified());
}

// A template entry holds a single value as text and a list of rows, the first of which names the
// columns. The members after it say what the columns should contain afterwards and what is printed
// on the way.
struct template_case {
    const char* what;
    flumo_prop_template entry;
    std::vector<float> x, height;
    std::vector<std::string> labels;
    std::string printed;
};

TEST(Property, TableFromATemplateEntry) {
    // Columns are matched by name, and an unknown one is skipped without a message. A number cell
    // that cannot be read prints a message and repeats the value above it, or takes 0 in the first
    // row: "1", "x", "3" gives 1, 1, 3. A short row counts as having empty cells, so the row "3"
    // gives Height the earlier 2 again. String columns keep empty cells as they are.
    const template_case cases[] = {
        {"values and an unknown column",
         {"", {{"X-distance", "Height", "Unknown"}, {"0", "5", "z"}, {"100", "7", "z"}}},
         {0, 100},
         {5, 7},
         {},
         ""},
        {"a cell without a number repeats the one before",
         {"", {{"Height"}, {"1"}, {"x"}, {"3"}}},
         {},
         {1, 1, 3},
         {},
         "invalid stof argument"},
        {"a first cell without a number takes 0",
         {"", {{"Height"}, {"x"}, {"2"}}},
         {},
         {0, 2},
         {},
         "invalid stof argument"},
        {"a short row leaves an empty cell",
         {"", {{"X-distance", "Height"}, {"1", "2"}, {"3"}}},
         {1, 3},
         {2, 2},
         {},
         "invalid stof argument"},
        {"cells beyond the header are dropped", {"", {{"Height"}, {"1", "99"}}}, {}, {1}, {}, ""},
        {"string column", {"", {{"Label"}, {"a"}, {""}}}, {}, {}, {"a", ""}, ""},
    };
    for (const template_case& c : cases) {
        flumo_property p = table_property();
        // The capture encloses the one call, so the text compared below comes from filling the
        // table and from nothing else.
        testing::internal::CaptureStdout();
        p.set_value_from_template({"Profile", c.entry});
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.what;
        EXPECT_EQ(p.get_table().get_float_column("X-distance"), c.x) << c.what;
        EXPECT_EQ(p.get_table().get_float_column("Height"), c.height) << c.what;
        EXPECT_EQ(p.get_table().get_string_column("Label"), c.labels) << c.what;
    }
    // For a table the single value "5" is ignored, and without rows there is not even a header to
    // match, so the flag stays clear.
    flumo_property untouched = table_property();
    untouched.set_value_from_template({"Profile", {"5", {}}});
    EXPECT_FALSE(untouched.is_modified()) << "an entry without rows leaves the table";
}

TEST(Property, TemplateValueOutOfRangeEndsTheTableAfterEarlierColumns) {
    flumo_property p = table_property();
    // 1e39 is beyond the largest float, about 3.4e38, so std::stof throws std::out_of_range.
    // Unlike a cell without a number, this ends the filling.
    const flumo_prop_template entry{"", {{"X-distance", "Height"}, {"1", "1e39"}}};
    EXPECT_THROW(p.set_value_from_template({"Profile", entry}), std::out_of_range);
    // The columns are stored one after the other, so X-distance is already in the table when
    // Height fails. A caller that catches the exception is left with a partly filled table.
    EXPECT_EQ(p.get_table().get_float_column("X-distance"), (std::vector<float>{1}));
    EXPECT_FALSE(p.get_table().has_data("Height"));
}

TEST(Property, ScalarFromATemplateEntry) {
    struct scalar_case {
        const char* value;
        float scalar;
        bool modified;
        std::string printed;
    };
    // std::stof skips leading spaces and stops at the first character that does not fit, so "
    // 7abc" reads as 7. A text without a number prints a message and keeps the old value; an empty
    // one keeps it silently.
    const scalar_case cases[] = {
        {"12.5", 12.5f, true, ""},
        {" 7abc", 7.0f, true, ""},
        {"abc", 1.0f, false, "invalid stof argument"},
        {"", 1.0f, false, ""},
    };
    for (const scalar_case& c : cases) {
        flumo_property p = make(HIS, 'I', 1.0f);
        testing::internal::CaptureStdout();
        p.set_value_from_template({"P", {c.value, {}}});
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.value;
        EXPECT_EQ(p.get_scalar_float(), c.scalar) << c.value;
        EXPECT_EQ(p.is_modified(), c.modified) << c.value;
    }
    flumo_property p = make(HIS, 'I', 1.0f, 0.0f);
    // A value from a template passes the same checks as one set directly: -3 is below the minimum
    // 0.
    EXPECT_THROW(p.set_value_from_template({"P", {"-3", {}}}), std::runtime_error);
    EXPECT_THROW(p.set_value_from_template({"P", {"1e39", {}}}), std::out_of_range);
    // std::stof does read "nan" as a float, so it is the check for a finite number that refuses
    // it.
    EXPECT_THROW(p.set_value_from_template({"P", {"nan", {}}}), std::invalid_argument);
    flumo_property c = choice();
    // On a choice the text is matched with the list and not read as a number: "b" is the second
    // item and gives 2.
    c.set_value_from_template({"P", {"b", {}}});
    EXPECT_EQ(c.get_scalar_float(), 2.0f);
}

} // namespace
