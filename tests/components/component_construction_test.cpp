/*
 * Checks what a component reports after being built, copied, moved and changed. A table pairs ways
 * of calling the two constructors with the values expected from the getters, and one parameterized
 * test runs each entry on the object itself and on a copy that was moved on. The tests after it
 * cover refused constructions, the independence of copies and the setters with limits of their
 * own. The components take their counts and properties from the sample definitions, so they have
 * to be built while a test runs.
 */
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components_fixture.h"
#include "items/flumo_component.h"

namespace {

// The component is built by a function instead of being stored, because the table is made when the
// tests are registered, before a fixture has been set up.
struct construction_case {
    std::string label;
    std::function<flumo_component()> build;
    expected_component expected;
};

flumo_property_map one_custom_property() {
    flumo_property_map properties;
    // The bare subscript is what adds the entry, with a default-built property under this name.
    properties["Custom"];
    return properties;
}

// Every string parameter of the prototype constructor gets a text of its own,
// so that two swapped parameters show.
flumo_component prototype_with_own_texts(const std::string& sort_key, flumo_type kind) {
    // The numbers 3, 4, 5, 6 and the flag true differ from what the database gives a pipe (18, 1,
    // 2, 2 and false), so the expected values show which source won. The controller keeps the
    // given ones, and the sensor keeps all but the last number, which becomes 1.
    return flumo_component(sort_key, "PrefixArg", kind, "PhysArg", 3, 4, 5, 6, true, {"CoreArg"},
                           one_custom_property(), "CtrlArg", "TypeNameArg", "MaskArg",
                           "ConvertArg");
}

// The key text expected for a key is a letter, H for physical and C for control items, and the key
// padded to seven digits: 7 gives "H0000007", 3 gives "C0000003". Prototypes have no key of their
// own and report -999 and "Unrefrnc".
const std::vector<construction_case>& construction_cases() {
    // clang-format off
    static const std::vector<construction_case> cases = {
        {"key constructor, pipe",
         [] { return flumo_component(7, "PIPE", "PIPE1", "Pipe", "P7", physical, "PIPE", "Pipe"); },
         {7, "H0000007", "P7", "PIPE", "PIPE1", "Pipe", physical, "PIPE", "Pipe", "", "",
          18, 1, 2, 2, false, "", 0, 0, {"HQ", "HQ", "", ""},
          {"Geometry input", "Profile", "Head 1", "Head", "Pipe element count", "Travel time"},
          {"Custom"}}},
        {"key constructor, controllable valve",
         [] { return flumo_component(12, "VALVE", "VLV1", "Valve", "V12", physical, "VALVE",
                                     "Control valve"); },
         {12, "H0000012", "V12", "VALVE", "VLV1", "Valve", physical, "VALVE", "Control valve",
          "", "", 2, 3, 0, 2, true, "signal", 0, 0, {"HQ", "HQ", "", ""},
          {"Action table", "Initial position", "Head 2"}, {"Head"}}},
        {"key constructor, controller",
         [] { return flumo_component(3, "CTRL", "PIDCTRL", "PID", "P3", control,
                                     "PID controller", "PID controller"); },
         {3, "C0000003", "P3", "CTRL", "PIDCTRL", "PID", control, "PID controller",
          "PID controller", "", "", 0, 0, 0, 1, false, "", 3, 1, {"", "", "", ""},
          {"Gain", "Setpoint table", "Output channel", "Final output"}, {"Custom"}}},
        {"key constructor, sensor",
         [] { return flumo_component(4, "SENSOR", "SENSOR", "Sensor", "S4", control, "Sensor",
                                     "Sensor"); },
         {4, "C0000004", "S4", "SENSOR", "SENSOR", "Sensor", control, "Sensor", "Sensor", "", "",
          0, 0, 0, 1, false, "", 1, 1, {"", "", "", ""}, {"Quantity", "Measured value"}, {}}},
        {"prototype constructor, pipe: the database replaces counts and flags",
         [] { return prototype_with_own_texts("PIPE1", physical); },
         {-999, "Unrefrnc", "", "", "PIPE1", "PrefixArg", physical, "PhysArg", "TypeNameArg",
          "MaskArg", "ConvertArg", 18, 1, 2, 2, false, "", 0, 0, {"HQ", "HQ", "", ""},
          {"Geometry input", "Head 1"}, {"Custom"}}},
        {"prototype constructor, controller: counts and flags stay as given",
         [] { return prototype_with_own_texts("PIDCTRL", control); },
         {-999, "Unrefrnc", "", "", "PIDCTRL", "PrefixArg", control, "PhysArg", "TypeNameArg",
          "MaskArg", "ConvertArg", 3, 4, 5, 6, true, "CtrlArg", 3, 1, {"CoreArg", "", "", ""},
          {"Custom", "Gain", "Output channel"}, {}}},
        {"prototype constructor, sensor: one connection point",
         [] { return prototype_with_own_texts("SENSOR", control); },
         {-999, "Unrefrnc", "", "", "SENSOR", "PrefixArg", control, "PhysArg", "TypeNameArg",
          "MaskArg", "ConvertArg", 3, 4, 5, 1, true, "CtrlArg", 1, 1, {"CoreArg", "", "", ""},
          {"Custom", "Quantity"}, {}}},
    };
    // clang-format on
    return cases;
}

// GoogleTest finds this function through the namespace of the type and uses it to print the
// parameter; without it a failure would show the raw bytes of the struct.
void PrintTo(const construction_case& c, std::ostream* out) {
    *out << c.label;
}

// The first base brings the set-up of the sample definitions, the second one GetParam.
class component_construction_test : public sample_definitions_test,
                                    public ::testing::WithParamInterface<construction_case> {};

} // namespace

TEST_P(component_construction_test, every_getter_reports_what_the_constructor_set) {
    const expected_component& want = GetParam().expected;
    flumo_component made = GetParam().build();
    // A copy and a move must report the same.
    flumo_component copied(made);
    // "copied" is not looked at again after this move; "moved" has gone through both operations,
    // so a value lost in either of them shows there.
    flumo_component moved(std::move(copied));
    // The source of the copy is checked as well, which would reveal a copy that changes it.
    for (flumo_component* component : {&made, &moved}) {
        SCOPED_TRACE(component == &made ? "as built" : "copied and moved");
        expect_component(*component, want);
    }
}

INSTANTIATE_TEST_SUITE_P(constructors, component_construction_test,
                         ::testing::ValuesIn(construction_cases()),
                         [](const ::testing::TestParamInfo<construction_case>& info) {
                             // Test names may hold just letters, digits and underscores, which the
                             // labels with their blanks and commas do not meet, so the index is
                             // used: "case_0" is the first entry.
                             return "case_" + std::to_string(info.index);
                         });

using component_test = sample_definitions_test;

TEST_F(component_test, default_constructor_and_unknown_sort_keys_are_refused) {
    // The default constructor can be called but throws at once, so a component without a type
    // cannot come into being that way.
    EXPECT_EQ(thrown_text<std::runtime_error>([] { flumo_component component; }),
              "Invalid call to default constructor of flumo_component");
    // A node type is neither a physical nor a control type.
    EXPECT_EQ(thrown_text<std::invalid_argument>(
                  [] { flumo_component(5, "NODE", "HNODE", "Node", "N5", physical, "", "Node"); }),
              "Unknow class sort key in case file. Class sort: HNODE key: 5");
}

TEST_F(component_test, move_leaves_the_source_without_its_containers) {
    flumo_component source(3, "CTRL", "PIDCTRL", "PID", "P3", control, "PID controller",
                           "PID controller");
    // One entry for each of the three input channels, so that channel 3 can be read from the
    // target.
    source.set_input_channel_type({"signal", "signal", "signal"});
    flumo_component target(std::move(source));
    EXPECT_EQ(target.get_input_channel_type(3), "signal");
    // Reading the moved-from source is intended: its list is gone, and the getter must refuse the
    // index instead of reaching into missing data.
    EXPECT_THROW(source.get_input_channel_type(1), std::invalid_argument);
    EXPECT_EQ(target.get_name(), "P3");
}

TEST_F(component_test, copies_keep_their_own_type_data) {
    flumo_component prototype(3, "CTRL", "PIDCTRL", "PID", "P3", control, "PID controller",
                              "PID controller");
    prototype.set_input_channel_type({"signal", "signal", "signal"});
    // The setters below are called on the copy, and both objects are read afterwards. Data shared
    // between them would show up as a changed prototype.
    flumo_component changed = prototype;
    changed.set_input_channel_type({"other", "signal", "signal"});
    changed.set_physcomp_type("VALVE");
    changed.set_ctrl_input_type("signal");
    EXPECT_EQ(changed.get_input_channel_type(1), "other");
    EXPECT_EQ(changed.get_physcomp_type(), "VALVE");
    EXPECT_EQ(changed.get_ctrl_input_type(), "signal");
    EXPECT_EQ(prototype.get_input_channel_type(1), "signal");
    EXPECT_EQ(prototype.get_physcomp_type(), "PID controller");
    EXPECT_EQ(prototype.get_ctrl_input_type(), "");
    // Setting the lists and type texts does not touch the channel counts, so they still agree.
    EXPECT_EQ(changed.get_num_input_channels(), prototype.get_num_input_channels());

    // The same check for a pipe, whose material name is data that other components do not have.
    flumo_component pipe(7, "PIPE", "PIPE1", "Pipe", "P7", physical, "PIPE", "Pipe");
    flumo_component other_pipe = pipe;
    other_pipe.set_material_name("steel");
    EXPECT_EQ(other_pipe.get_material_name(), "steel");
    EXPECT_EQ(pipe.get_material_name(), "");
    EXPECT_TRUE(other_pipe.is_pipe());
    EXPECT_EQ(other_pipe.get_core_quants(1), pipe.get_core_quants(1));
}

TEST_F(component_test, material_name_is_kept_only_by_pipes) {
    flumo_component pipe(7, "PIPE", "PIPE1", "Pipe", "P7", physical, "PIPE", "Pipe");
    // 24 characters are the longest name accepted. With 25 the setter throws a length_error, and
    // the old name must still be there afterwards.
    const std::string longest(24, 'm');
    pipe.set_material_name(longest);
    EXPECT_EQ(pipe.get_material_name(), longest);
    EXPECT_TRUE(pipe.is_modified());
    EXPECT_EQ(thrown_text<std::length_error>([&] { pipe.set_material_name(longest + "m"); }),
              "String is longer than 24 characters");
    EXPECT_EQ(pipe.get_material_name(), longest);

    flumo_component tee(8, "JUNCT", "TEE1", "Tee", "T8", physical, "JUNCT", "Tee piece");
    // The kind of component is what counts here: even an empty name is refused by a tee, and the
    // refusal leaves it unmodified.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { tee.set_material_name(""); }),
              "Tee T8 is not a pipe");
    EXPECT_FALSE(tee.is_modified());
}

TEST_F(component_test, angle_is_kept_in_radians_and_given_in_degrees) {
    flumo_component pipe(7, "PIPE", "PIPE1", "Pipe", "P7", physical, "PIPE", "Pipe");
    // Pi radians come back as 180 degrees. The degrees are computed and compared with a tolerance,
    // while the radians must be exactly the value that was set.
    pipe.set_angle(3.1415927f);
    EXPECT_FLOAT_EQ(pipe.get_angle(), 180.0f);
    EXPECT_EQ(pipe.get_angle_rad(), 3.1415927f);
    pipe.set_flipped(true);
    EXPECT_TRUE(pipe.get_is_flipped());
    // Neither turning nor flipping marks the pipe as modified.
    EXPECT_FALSE(pipe.is_modified());
}

TEST_F(component_test, element_count_resizes_only_the_quantities_of_the_whole_pipe) {
    flumo_component pipe(7, "PIPE", "PIPE1", "Pipe", "P7", physical, "PIPE", "Pipe");
    // Remembered before the change, so the test does not depend on the number the database gives.
    const int point_elements = pipe.get_property("Head 1").get_number_of_elements();
    pipe.set_num_elements(12);
    EXPECT_EQ(pipe.get_num_elements(), 12);
    EXPECT_EQ(pipe.get_property("Head").get_number_of_elements(), 12);
    EXPECT_EQ(pipe.get_property("Composition 3").get_number_of_elements(), 12);
    // "Head 1" keeps its size while "Head" grows to 12: the element count applies to the property
    // along the pipe and not to the numbered one.
    EXPECT_EQ(pipe.get_property("Head 1").get_number_of_elements(), point_elements);
    EXPECT_FALSE(pipe.is_modified());

    // A count read from a case file may be negative; it must not reach the
    // properties' element lists.
    EXPECT_EQ(thrown_text<std::invalid_argument>([&] { pipe.set_num_elements(-1); }),
              "Pipe P7 cannot have a negative number of elements: -1");
    // The refusal has to come before any change, so both the count and the property still have the
    // 12 from above.
    EXPECT_EQ(pipe.get_num_elements(), 12);
    EXPECT_EQ(pipe.get_property("Head").get_number_of_elements(), 12);
}
