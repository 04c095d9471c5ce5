// The per-type lookups, answered by the sample database.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "container/vexis_exception.h"
#include "sample_database.h"

namespace {

using strings = std::vector<std::string>;

// Only the first load counts. The second call names another directory, yet the directory, the 20
// species and the element size of 48 stay as they were. The tests share one process-wide object
// and sample_definitions() calls load() on each use, so a load that replaced the data here would
// disturb the tests that run later.
TEST(SampleDatabase, LoadKeepsTheFirstBinDirectory) {
    flumo_definitions& definitions = sample_definitions();
    ASSERT_TRUE(definitions.is_loaded());
    EXPECT_EQ(definitions.get_bin_directory(), sample_bin_dir());
    definitions.load("/nowhere/else");
    EXPECT_EQ(definitions.get_bin_directory(), sample_bin_dir());
    EXPECT_EQ(definitions.max_species, 20);
    EXPECT_EQ(definitions.get_element_size("Type_name"), 48);
}

// The predicates match whole keys and do not throw for keys they do not know. PIPE1 is physical,
// but PIPE, which get_comp_type gives for PIPE1, is no key and gets false three times. No key in
// the table is of more than one kind.
TEST(SampleDatabase, KindTestsFollowTheClassLists) {
    flumo_definitions& definitions = sample_definitions();
    const struct {
        std::string key;
        bool physical, control, node;
    } cases[] = {
        {"PIPE1", true, false, false},    {"PIPE0", true, false, false},
        {"TNK1_MS2", true, false, false}, {"CROSS1", true, false, false},
        {"LEAK1", true, false, false},    {"SENSOR", false, true, false},
        {"PIDCTRL", false, true, false},  {"HNODE", false, false, true},
        {"ZNODE", false, false, true},    {"SPARE", false, false, false},
        {"PIPE", false, false, false},    {"", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(definitions.is_physical_sort(c.key), c.physical) << c.key;
        EXPECT_EQ(definitions.is_control_class(c.key), c.control) << c.key;
        EXPECT_EQ(definitions.is_node_class(c.key), c.node) << c.key;
    }
}

// The match is case-sensitive: "Pipe" gives PIPE1 while "pipe" gives an empty string. That empty
// string is the only sign of an unknown name, as no exception is thrown, so a caller has to test
// for it.
TEST(SampleDatabase, TypeNamesMapBackToKeys) {
    flumo_definitions& definitions = sample_definitions();
    const struct {
        std::string type_name, key;
    } cases[] = {{"Pipe", "PIPE1"},    {"Multi species supplier tank", "TNK1_MS2"},
                 {"Sensor", "SENSOR"}, {"Zoutlek node", "ZNODE"},
                 {"pipe", ""},         {"Nothing", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(definitions.type_name_to_key(c.type_name), c.key) << c.type_name;
    }
}

// Getters with the same signature share one loop by being wrapped in lambdas. The lambdas capture
// the database by reference, which holds because it is the process-wide object and not a local
// copy.
TEST(SampleDatabase, CellOneReadersGiveTheTypeData) {
    flumo_definitions& d = sample_definitions();
    using reader = std::function<std::string(const std::string&)>;
    // Each key has to be of the kind its getter serves, since a physical getter throws when given
    // SENSOR. The mask of SENSOR and the control input of PIPE1 show that a known key without such
    // data gives an empty string instead.
    const struct {
        const char* what;
        reader read;
        std::string key, expected;
    } cases[] = {
        {"phys class", [&](auto k) { return d.get_phys_class_name(k); }, "VLV1", "VALVE"},
        {"ctrl class", [&](auto k) { return d.get_ctrl_class_name(k); }, "SENSOR", "SENSOR"},
        {"node class", [&](auto k) { return d.get_node_class_name(k); }, "HNODE", "NODE"},
        {"phys type", [&](auto k) { return d.get_phys_type_name(k); }, "TEE1", "Tee piece"},
        {"ctrl type", [&](auto k) { return d.get_ctrl_type_name(k); }, "PIDCTRL", "PID controller"},
        {"node type", [&](auto k) { return d.get_node_type_name(k); }, "HEATNODE", "Heat node"},
        {"phys prefix", [&](auto k) { return d.get_phys_name_prefix(k); }, "RES1", "Res"},
        {"ctrl prefix", [&](auto k) { return d.get_ctrl_name_prefix(k); }, "SIGSPLIT", "Split"},
        {"node prefix", [&](auto k) { return d.get_node_name_prefix(k); }, "ZNODE", "ZNode"},
        {"comp type", [&](auto k) { return d.get_comp_type(k); }, "PIPE1", "PIPE"},
        {"node core", [&](auto k) { return d.get_node_core_quant(k); }, "HNODE", "HQ"},
        {"mask", [&](auto k) { return d.get_default_mask(k); }, "PIPE0", "X"},
        {"mask", [&](auto k) { return d.get_default_mask(k); }, "LEAK1", "P"},
        {"mask", [&](auto k) { return d.get_default_mask(k); }, "SENSOR", ""},
        {"convert", [&](auto k) { return d.get_convert2key(k); }, "PIPE0", "PIPE1"},
        {"ctrl input", [&](auto k) { return d.get_ctrl_input_type(k); }, "VLV1", "signal"},
        {"ctrl input", [&](auto k) { return d.get_ctrl_input_type(k); }, "PIPE1", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.read(c.key), c.expected) << c.what << " of " << c.key;
    }
    // An obsolete type keeps its entry: PIPE0 still answers the getters above, and its conversion
    // key leads to PIPE1, which is current.
    EXPECT_TRUE(d.is_obsolete("PIPE0"));
    EXPECT_FALSE(d.is_obsolete("PIPE1"));
    // These follow the mask text: LEAK1 has the mask "P" above, so the p test holds for it and the
    // s test does not. SYS1 is the reverse case.
    EXPECT_TRUE(d.has_default_mask_p("LEAK1"));
    EXPECT_FALSE(d.has_default_mask_s("LEAK1"));
    EXPECT_TRUE(d.has_default_mask_s("SYS1"));
    EXPECT_FALSE(d.has_default_mask_p("SYS1"));
    // Agrees with the control input types above, where VLV1 takes "signal" and PIPE1 has none.
    EXPECT_TRUE(d.is_controllable("VLV1"));
    EXPECT_FALSE(d.is_controllable("PIPE1"));
}

TEST(SampleDatabase, ConnectPointsAndChannels) {
    flumo_definitions& d = sample_definitions();
    // The core quantities fill four slots whatever the number of connect points, and the slots
    // past the last point are empty strings. TEE1 has 3 points and so gives "HQ" three times and
    // then one empty slot. Code that loops over the points has to use the count, not the size of
    // the vector.
    const struct {
        std::string key;
        int points;
        strings core;
    } physical[] = {{"RES1", 1, {"HQ", "", "", ""}},
                    {"PIPE1", 2, {"HQ", "HQ", "", ""}},
                    {"TEE1", 3, {"HQ", "HQ", "HQ", ""}},
                    {"CROSS1", 4, {"HQ", "HQ", "HQ", "HQ"}}};
    for (const auto& c : physical) {
        EXPECT_EQ(d.get_h_node_count(c.key), c.points) << c.key;
        EXPECT_EQ(d.get_glob_core_quant(c.key), c.core) << c.key;
    }

    EXPECT_EQ(d.get_num_input_channels("PIDCTRL"), std::vector<int>{3});
    EXPECT_EQ(d.get_num_output_channels("SIGSPLIT"), std::vector<int>{3});
    const std::vector<int> max_lines = d.get_max_input_channels("PIDCTRL");
    const std::vector<int> min_lines = d.get_min_input_channels("PIDCTRL");
    // Has to stop the test on failure, because the ranges below step three elements past begin().
    // The vectors have 16 slots, of which only the 3 that PIDCTRL uses are compared. Read in pairs
    // they say that the first channel needs exactly 1 line, the second takes 0 or 1, and the third
    // 0 to 2.
    ASSERT_EQ(max_lines.size(), 16u);
    ASSERT_EQ(min_lines.size(), 16u);
    EXPECT_EQ(std::vector<int>(max_lines.begin(), max_lines.begin() + 3),
              (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(std::vector<int>(min_lines.begin(), min_lines.begin() + 3),
              (std::vector<int>{1, 0, 0}));
    // Channel types are padded to 16 as well, here with empty strings after the last channel in
    // use.
    const strings in_types = d.get_input_channel_types("SENSOR");
    ASSERT_EQ(in_types.size(), 16u);
    EXPECT_EQ(in_types[0], "sensor");
    EXPECT_EQ(in_types[1], "");
    EXPECT_EQ(d.get_output_channel_types("SENSOR")[0], "signal");
}

// The length of the result depends on the kind of key: three counts for a physical type, one for a
// control type or node, and an empty vector for an unknown key. The numbers match the property
// templates: VLV1 has two inputs with code 'C' and three with 'O', giving 2 and 3, and the highest
// 'C' index of PIPE1 is 17, giving 18.
TEST(SampleDatabase, SpecificationCountsByKind) {
    flumo_definitions& d = sample_definitions();
    const struct {
        std::string key;
        std::vector<int> counts;
    } cases[] = {{"PIPE1", {18, 1, 2}}, {"VLV1", {2, 3, 0}}, {"SENSOR", {2}},
                 {"PIDCTRL", {7}},      {"HNODE", {2}},      {"NOPE", {}}};
    for (const auto& c : cases) {
        EXPECT_EQ(d.get_spec_counts(c.key), c.counts) << c.key;
    }
}

TEST(SampleDatabase, InputFieldLetters) {
    flumo_definitions& d = sample_definitions();
    // This getter pads to 36 entries with a single blank, not with an empty string. HNODE has two
    // inputs, so the letters end at index 1 and the blanks start at index 2.
    strings node_letters = d.get_input_field_letters("HNODE");
    ASSERT_EQ(node_letters.size(), 36u);
    EXPECT_EQ(node_letters[0], "R");
    EXPECT_EQ(node_letters[1], "R");
    EXPECT_EQ(node_letters[2], " ");
    EXPECT_EQ(node_letters[35], " ");
    EXPECT_EQ(d.get_input_field_letters("SENSOR")[0], "C");

    // The old entry shows that the output vector is replaced and not appended to. Unlike the
    // getter above, this one returns no padding: SENSOR has two inputs and gets two letters.
    strings control_letters{"stale"};
    d.get_ctrl_input_field_letters("SENSOR", control_letters);
    EXPECT_EQ(control_letters, (strings{"C", "R"}));

    // The general getter accepts control types and nodes, the other only control types, so HNODE
    // passes the first and is refused by the second.
    EXPECT_EQ(outcome_of([&] { d.get_input_field_letters("PIPE1"); }),
              "exception: PIPE1 is not a control component or node");
    EXPECT_EQ(outcome_of([&] { d.get_ctrl_input_field_letters("HNODE", control_letters); }),
              "exception: HNODE is not a control component");
}

// Time closes each list and is all that remains for a key without quantities, even the unknown
// NOPE. PIPE1 and HNODE do have composition templates, yet their lists leave composition out.
TEST(SampleDatabase, SensorQuantitiesNeverListComposition) {
    flumo_definitions& d = sample_definitions();
    const struct {
        std::string key;
        strings names;
    } cases[] = {{"PIPE1", {"Head", "Discharge", "Pressure", "Time"}},
                 {"TNK1_MS2", {"Head", "Discharge", "Time"}},
                 {"HNODE", {"Head", "Pressure", "Time"}},
                 {"HEATNODE", {"Temperature", "Time"}},
                 {"SENSOR", {"Time"}},
                 {"NOPE", {"Time"}}};
    for (const auto& c : cases) {
        EXPECT_EQ(d.get_sensor_quantities(c.key), c.names) << c.key;
    }
}

// Checks a join of two tables: a unit group names one unit per dimension, and the factor table
// must hold a factor for that dimension and unit. A gap in either would leave a value that cannot
// be converted.
TEST(SampleDatabase, EveryUnitSystemCoversEveryGlobalVariableDimension) {
    flumo_definitions& d = sample_definitions();
    // These are lookup keys, so their spelling has to equal that of the definitions letter for
    // letter.
    const strings dimensions = {"acceleration", "pressure_abs", "temperature",  "time",
                                "dimless",      "height",       "discharge",    "density",
                                "stress",       "viscosity",    "specifc_heat", "pipe th.cond"};
    const auto factors = d.read_unit_factors();
    for (const std::string group :
         {"UNIT_GROUP_SI", "UNIT_GROUP_UK", "UNIT_GROUP_US", "UNIT_GROUP_HY", "UNIT_GROUP_USER"}) {
        const auto units = d.get_unit_descriptions(group);
        for (const std::string& dimension : dimensions) {
            const auto unit = units.find(dimension);
            // Stops the test before the end iterator would be dereferenced on the next line.
            ASSERT_NE(unit, units.end()) << group << " lacks " << dimension;
            ASSERT_TRUE(factors.at(dimension).count(unit->second)) << group << " " << dimension;
        }
    }
    // A factor is the number of units in one SI unit: 1 m3/s is 3600 m3/h or 1000 l/s, and 1 m is
    // 3.28084 ft. Converting from SI therefore multiplies, and converting to SI divides.
    const struct {
        std::string group, dimension, unit;
        float factor;
    } cases[] = {{"UNIT_GROUP_SI", "discharge", "m3/s", 1.0f},
                 {"UNIT_GROUP_US", "discharge", "USgpm", 15850.32f},
                 {"UNIT_GROUP_HY", "discharge", "m3/h", 3600.0f},
                 {"UNIT_GROUP_USER", "discharge", "l/s", 1000.0f},
                 {"UNIT_GROUP_UK", "length", "ft", 3.28084f}};
    for (const auto& c : cases) {
        const std::string unit = d.get_unit_descriptions(c.group).at(c.dimension);
        EXPECT_EQ(unit, c.unit) << c.group;
        EXPECT_FLOAT_EQ(factors.at(c.dimension).at(unit), c.factor) << c.group;
    }
    EXPECT_THROW(d.get_unit_descriptions("UNIT_GROUP_XX"), vexis_exception);
}

// Unlike the predicates and get_spec_counts, these getters throw for a key they cannot serve. An
// empty mask thus means a known type without a mask, as for SENSOR, and never an unknown key.
TEST(SampleDatabase, KeysOfNoKindFailInTheFile) {
    flumo_definitions& d = sample_definitions();
    EXPECT_THROW(d.get_default_mask("NOPE"), vexis_exception);
    EXPECT_THROW(d.get_phys_type_name("SENSOR"), vexis_exception);
}

} // namespace
