// Property templates built from the sample database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sample_database.h"

namespace {

using strings = std::vector<std::string>;

// Returns a reference into the map, so the map has to outlive the result. The tests keep each map
// in a named variable for this reason; passing the return value of get_property_templates directly
// would leave the reference dangling.
const flumo_property& find_template(const flumo_property_map& templates,
                                    const std::string& description) {
    const auto found = templates.find(description);
    if (found == templates.end()) {
        // Thrown instead of dereferencing end(), so that a wrong description fails the test with
        // its name in the message.
        throw std::invalid_argument("no template " + description);
    }
    return found->second;
}

// Indexes are counted per group and not over the whole type. For PIPE1 the 'C' inputs, the 'O'
// inputs and the HCS values each start at 0 again, while GLO_QUANT, HOS and HOV share one run: the
// quantities take 0 to 68, so "Flow velocity" gets 69 and "Travel time" 71. "Action table" stands
// outside this numbering, with code 'N' and index -999. Numbers in descriptions count from 1 but
// indexes from 0, so "Output channel 3" has index 2.
TEST(SampleTemplates, CodesIndexesAndKindsOfEachTemplate) {
    flumo_definitions& d = sample_definitions();
    // Spec codes: inputs carry their record's letter ('C' common, the letter
    // 'O' operational), control inputs 'C', while outputs, quantities and node
    // inputs carry the digit '0'.
    const struct {
        std::string key, description;
        char spec_code, field_letter;
        flumo_property_types type;
        int index, hos_index;
    } cases[] = {
        {"PIPE1", "Geometry input", 'C', 'C', HIS, 0, 0},
        {"PIPE1", "Specified wave speed", 'C', 'R', HIS, 9, 0},
        {"PIPE1", "Initial discharge", 'O', 'R', HIS, 0, 0},
        {"PIPE1", "Pipe element count", '0', 'R', HCS, 0, 0},
        {"PIPE1", "Wave speed", '0', 'R', HCS, 1, 0},
        {"PIPE1", "Head 1", '0', 'G', GLO_QUANT, 0, 0},
        {"PIPE1", "Flow velocity", '0', 'R', HOS, 69, 0},
        {"PIPE1", "Friction loss", '0', 'R', HOS, 70, 1},
        {"PIPE1", "Travel time", '0', 'R', HOV, 71, 0},
        {"VLV1", "Inner diameter", 'C', 'R', HIS, 0, 0},
        {"VLV1", "Valve characteristic", 'C', 'C', HIS, 1, 0},
        {"VLV1", "Initial position", 'O', 'R', HIS, 0, 0},
        {"VLV1", "Closing time", 'O', 'R', HIS, 1, 0},
        {"VLV1", "Control mode", 'O', 'C', HIS, 2, 0},
        {"VLV1", "Action table", 'N', 'T', HIS, -999, 0},
        {"SENSOR", "Quantity", 'C', 'C', CIS, 0, 0},
        {"SENSOR", "Meas location", 'C', 'R', CIS, 1, 1},
        {"SENSOR", "Output channel", '0', 'R', GLO_QUANT, 0, 0},
        {"SENSOR", "Measured value", '0', 'R', COS, 1, 0},
        {"SIGSPLIT", "Output channel 3", '0', 'R', GLO_QUANT, 2, 0},
        {"PIDCTRL", "Integral part", '0', 'R', COS, 2, 1},
        {"PIDCTRL", "Final output", '0', 'R', COV, 3, 0},
        {"HNODE", "Elevation", '0', 'R', NIS, 0, 0},
        {"HNODE", "Demand", '0', 'R', NIS, 1, 0},
        {"HNODE", "Head", '0', 'G', GLO_QUANT, 0, 0},
        {"HNODE", "Composition", '0', 'G', GLO_QUANT, 2, 0},
        {"HNODE", "Cavity volume", '0', 'R', NOS, 3, 0},
        {"HNODE", "Steady head", '0', 'R', NOV, 4, 0},
    };
    for (const auto& c : cases) {
        // Has to stay a named local, because the reference taken on the next line points into it.
        const flumo_property_map templates = d.get_property_templates(c.key);
        const flumo_property& t = find_template(templates, c.description);
        const std::string where = c.key + " " + c.description;
        EXPECT_EQ(t.get_property_spec_code(), c.spec_code) << where;
        EXPECT_EQ(t.get_property_spec_inp_fld(), c.field_letter) << where;
        EXPECT_EQ(t.get_property_type(), c.type) << where;
        EXPECT_EQ(t.get_index(), c.index) << where;
        EXPECT_EQ(t.get_hos_index(), c.hos_index) << where;
    }
}

// A template is the empty form of an input: it carries the choices, limits, unit and dependencies,
// but no value given by a user. A choice list starts with its first entry selected, here "Length".
TEST(SampleTemplates, InputRecordsGiveValuesChoicesAndLimits) {
    flumo_definitions& d = sample_definitions();
    const flumo_property_map pipe = d.get_property_templates("PIPE1");
    const flumo_property& geometry = find_template(pipe, "Geometry input");
    EXPECT_EQ(geometry.get_list(), (strings{"Length", "l-h", "xyz", "xyz dif"}));
    EXPECT_EQ(geometry.get_selected_item(), "Length");
    const flumo_property& length = find_template(pipe, "Length");
    EXPECT_EQ(length.get_unit_dim(), "length");
    EXPECT_EQ(length.get_short_quant_name(), "L");
    // An input can depend on a choice made elsewhere. Length names the list that governs it,
    // "Geometry input", and the list number it belongs to, 1.
    EXPECT_EQ(length.get_list_dependency(), "Geometry input");
    EXPECT_EQ(length.get_view_list_numbers(), std::vector<int>{1});
    EXPECT_FALSE(length.get_spec_status());
    EXPECT_EQ(find_template(pipe, "Cross section").get_list(), (strings{"Circle", "Rectangle"}));
    EXPECT_EQ(find_template(pipe, "Wave speed mode").get_list(),
              (strings{"Calculated", "Specified"}));
    EXPECT_EQ(find_template(pipe, "Initial discharge").get_input_type_code(), 'J');
    const flumo_property_map node = d.get_property_templates("HNODE");
    const flumo_property& elevation = find_template(node, "Elevation");
    // The lower limit lies below zero, so the starting value 0 is within range and negative
    // elevations down to -10000 can be entered.
    EXPECT_FLOAT_EQ(elevation.get_min_input_value(), -1.0e4f);
    EXPECT_FLOAT_EQ(elevation.get_scalar_float(), 0.0f);
    const flumo_property_map sensor = d.get_property_templates("SENSOR");
    // A choice input may have no choices in its definition; the template is still made, with an
    // empty list.
    EXPECT_EQ(find_template(sensor, "Quantity").get_list(), strings{});
}

// One table gathers several input records, so a column is found by its own record index plus its
// position in that record. Record 10 supplies two columns, "X-distance" at position 0 and "Height"
// at 1; the later records supply one each, and so their position is 0 every time.
TEST(SampleTemplates, ProfileTableCollectsTheColumnsOfEveryProfileRecord) {
    flumo_definitions& d = sample_definitions();
    const flumo_property_map pipe = d.get_property_templates("PIPE1");
    const flumo_property& profile = find_template(pipe, "Profile");
    // The first record makes the template; later records of the same
    // description only add their columns.
    EXPECT_EQ(profile.get_property_spec_inp_fld(), 'T');
    // The template keeps the index of the first record, although its columns reach index 17.
    EXPECT_EQ(profile.get_index(), 10);
    const flumo_table& table = profile.get_table();
    EXPECT_EQ(table.get_descriptions(), (strings{"X-distance", "Height", "S-distance", "X-abs",
                                                 "Y-abs", "Z-abs", "X-diff", "Y-diff", "Z-diff"}));
    // Type 'T' marks columns that belong together, and each names its partner as related. A column
    // of type 'N' stands alone and names itself, so the related list is not empty even without a
    // partner.
    const struct {
        std::string column;
        char type;
        int index, col_num;
        std::string unit;
        strings related;
    } columns[] = {{"X-distance", 'T', 10, 0, "length", {"Height"}},
                   {"Height", 'T', 10, 1, "height", {"X-distance"}},
                   {"S-distance", 'N', 11, 0, "length", {"S-distance"}},
                   {"Z-abs", 'N', 14, 0, "height", {"Z-abs"}},
                   {"Z-diff", 'N', 17, 0, "height", {"Z-diff"}}};
    for (const auto& c : columns) {
        EXPECT_EQ(table.get_table_type(c.column), c.type) << c.column;
        EXPECT_EQ(table.get_index(c.column), c.index) << c.column;
        EXPECT_EQ(table.get_col_num(c.column), c.col_num) << c.column;
        EXPECT_EQ(table.get_unit(c.column), c.unit) << c.column;
        EXPECT_EQ(table.get_related_prop(c.column), c.related) << c.column;
        EXPECT_EQ(table.get_key(c.column), "Unrefrnc") << c.column;
        EXPECT_EQ(table.get_spec_code(c.column), 'C') << c.column;
    }
    // PIPE1 is not controllable and has no action table; VLV1 is controllable and has one.
    EXPECT_EQ(pipe.count("Action table"), 0u);
}

// The columns of an action table carry the same -999 as their template, so the index does not tell
// them apart and only the column number does: "Position" is column 1.
TEST(SampleTemplates, ActionTableAndStringColumns) {
    flumo_definitions& d = sample_definitions();
    const flumo_property_map valve = d.get_property_templates("VLV1");
    const flumo_property& action = find_template(valve, "Action table");
    EXPECT_EQ(action.get_unit_dim(), "time");
    EXPECT_EQ(action.get_short_quant_name(), "AT");
    const flumo_table& table = action.get_table();
    EXPECT_EQ(table.get_descriptions(), (strings{"Time", "Position"}));
    EXPECT_EQ(table.get_index("Position"), -999);
    EXPECT_EQ(table.get_col_num("Position"), 1);
    EXPECT_EQ(table.get_related_prop("Time"), strings{"Position"});

    const flumo_property_map tank = d.get_property_templates("TNK1_MS2");
    // The table belongs to a template inside the tank map and is valid only as long as that map.
    const flumo_table& names = find_template(tank, "Species names").get_table();
    EXPECT_EQ(names.get_descriptions(), strings{"Species name"});
    EXPECT_TRUE(names.is_string_column("Species name"));
    // A table with a single column has type 'N', like the one-column records of the profile.
    EXPECT_EQ(find_template(tank, "Supply fractions").get_table().get_table_type("Supply fraction"),
              'N');
}

// The numbering can be traced. Point 1 takes 2 numbers for each of head, discharge and pressure,
// which is 0 to 5, then 20 species at the point (6 to 25) and 20 for the whole pipe (26 to 45).
// Point 2 adds 3 + 20 numbers, 46 to 68. A change in the species maximum or in the order of the
// twins moves every later index.
TEST(SampleTemplates, PipeQuantitiesPerPointAndAlongThePipe) {
    flumo_definitions& d = sample_definitions();
    const flumo_property_map pipe = d.get_property_templates("PIPE1");
    // Point 1: each quantity, then its pipe-wide twin; point 2 adds only its own.
    const struct {
        std::string description;
        int index, point, species;
        bool at_point;
        std::string postfix;
    } cases[] = {
        {"Head 1", 0, 0, 0, true, "HEAD"},
        {"Head", 1, 0, 0, false, "HEAD"},
        {"Discharge 1", 2, 0, 0, true, "DISCH"},
        {"Discharge", 3, 0, 0, false, "DISCH"},
        {"Pressure 1", 4, 0, 0, true, "PRESS"},
        {"Pressure", 5, 0, 0, false, "PRESS"},
        {"Composition 1 1", 6, 0, 1, true, "COMPOS"},
        {"Composition 20 1", 25, 0, 20, true, "COMPOS"},
        {"Composition 1", 26, 0, 1, false, "COMPOS"},
        {"Composition 20", 45, 0, 20, false, "COMPOS"},
        {"Head 2", 46, 1, 0, true, "HEAD"},
        {"Pressure 2", 48, 1, 0, true, "PRESS"},
        {"Composition 20 2", 68, 1, 20, true, "COMPOS"},
    };
    for (const auto& c : cases) {
        const flumo_property& t = find_template(pipe, c.description);
        EXPECT_EQ(t.get_index(), c.index) << c.description;
        // Points count from 0 although the descriptions count from 1, so "Head 2" is at point 1.
        // "Head" reports point 0 just as "Head 1" does; only is_con_point_quant() separates them.
        // Species count from 1, and 0 means that the quantity has no species. In "Composition 20
        // 2" the species comes first and the point second.
        EXPECT_EQ(t.get_connection_point(), c.point) << c.description;
        EXPECT_EQ(t.get_species_number(), c.species) << c.description;
        EXPECT_EQ(t.is_con_point_quant(), c.at_point) << c.description;
        EXPECT_EQ(t.get_hyo_postfix(), c.postfix) << c.description;
        EXPECT_TRUE(t.is_glo_quant()) << c.description;
    }
    EXPECT_EQ(find_template(pipe, "Head 1").get_short_quant_name(), "H");
    EXPECT_EQ(find_template(pipe, "Discharge 2").get_unit_dim(), "discharge");
    // The species stop at max_species, which is 20 in the sample database.
    EXPECT_EQ(pipe.count("Composition 21 1"), 0u);

    // A component that is not a pipe has no pipe-wide quantities.
    const flumo_property_map valve = d.get_property_templates("VLV1");
    EXPECT_EQ(valve.count("Head 2"), 1u);
    EXPECT_EQ(valve.count("Head"), 0u);
    // Six numbers, 0 to 5, come before it. That fits three quantities at each of two points and
    // leaves no room for pipe-wide twins, which would have pushed the index up.
    EXPECT_EQ(find_template(valve, "Valve position").get_index(), 6);
}

TEST(SampleTemplates, UnknownKeysAreRefused) {
    flumo_definitions& d = sample_definitions();
    // outcome_of keeps only the message of an exception, so its type is checked by a second call.
    EXPECT_EQ(outcome_of([&] { d.get_property_templates("NOPE"); }),
              "exception: NOPE does not exist in Flumodef");
    EXPECT_THROW(d.get_property_templates("NOPE"), std::invalid_argument);
}

// Indexes are handed out while a set is built, so a counter that carried over from one request to
// the next would shift them in the second set. One key of each kind is tried.
TEST(SampleTemplates, RepeatedRequestsGiveTheSameSets) {
    flumo_definitions& d = sample_definitions();
    for (const std::string key : {"PIPE1", "SENSOR", "HNODE"}) {
        const flumo_property_map first = d.get_property_templates(key);
        const flumo_property_map second = d.get_property_templates(key);
        // Equal sizes complete the check below: at() throws if a description is absent from the
        // second set, and with the same size the second set cannot hold extra ones.
        ASSERT_EQ(first.size(), second.size()) << key;
        for (const auto& [description, property] : first) {
            EXPECT_EQ(second.at(description).get_index(), property.get_index()) << key;
        }
    }
}

} // namespace
