// Switching a pipe's geometry input mode: the given columns are converted so
// that the profile survives, and the new mode's columns are derived at once.
#include <stdexcept>
#include <string>

#include "pipe_fixture.h"
#include "tests/support/thrown_text.h"

namespace {

// One switch from a mode with given columns to another mode. The mode afterwards is a separate
// field because some switches leave the old mode in place.
struct conversion_case {
    std::string name;
    std::string from;
    profile_columns given;
    std::string to;
    std::string mode_after;
    float length_after; // 0: "Length" still has no input
    profile_columns expected;
};

// The l-h profile X [0, 3, 3], H [0, 4, 10] in the columns of every mode.
const profile_columns lh_profile = {{"X-distance", {0, 3, 3}}, {"Height", {0, 4, 10}}};
// The distances become X, the heights become Z and Y is zero. S adds the slanted steps: the root
// of 3 * 3 + 4 * 4 is 5, then the vertical step of 6 makes 11. The first difference row repeats
// the first coordinates.
const profile_columns lh_as_xyz = {
    {"X-abs", {0, 3, 3}},  {"Y-abs", {0, 0, 0}},  {"Z-abs", {0, 4, 10}},     {"X-diff", {0, 3, 0}},
    {"Y-diff", {0, 0, 0}}, {"Z-diff", {0, 4, 6}}, {"S-distance", {0, 5, 11}}};
// Takes the columns by value, so the shared constant stays as it is for the other cases; a column
// present in both maps gets the new cells.
profile_columns with(profile_columns columns, const profile_columns& more) {
    for (const auto& [description, cells] : more) {
        columns[description] = cells;
    }
    return columns;
}

const profile_columns xyz_profile = {
    {"X-abs", {1, 4, 4}}, {"Y-abs", {2, 6, 6}}, {"Z-abs", {3, 3, 15}}};
// The first step moves 3 in X and 4 in Y, hence a distance of 5; the second is purely vertical, so
// X-distance stays at 5 while S grows by 12 to 17.
const profile_columns xyz_complete = {{"X-distance", {0, 5, 5}},  {"Height", {3, 3, 15}},
                                      {"S-distance", {0, 5, 17}}, {"X-diff", {1, 3, 0}},
                                      {"Y-diff", {2, 4, 0}},      {"Z-diff", {3, 0, 12}}};

// In the case with uneven columns the fourth distance, 9, has no height, so X-distance itself is
// rewritten with three rows. Without l-h rows, a switch to "xyz dif" is not carried out, whereas a
// switch to "xyz" is and leaves the coordinates alone. The switch from xyz to l-h still expects
// X-distance and Height, which can only come from the coordinates.
const conversion_case conversion_cases[] = {
    {"lh_to_xyz_keeps_the_distances", "l-h", lh_profile, "xyz", "xyz", 11.0f, lh_as_xyz},
    {"lh_to_xyz_dif_keeps_the_distances", "l-h", lh_profile, "xyz dif", "xyz dif", 11.0f,
     lh_as_xyz},
    {"lh_to_xyz_uses_the_rows_both_columns_have",
     "l-h",
     {{"X-distance", {0, 3, 3, 9}}, {"Height", {0, 4, 10}}},
     "xyz",
     "xyz",
     11.0f,
     with(lh_as_xyz, {{"X-distance", {0, 3, 3}}})},
    {"lh_without_rows_to_xyz_dif_stays_lh", "l-h", {{"X-abs", {5}}}, "xyz dif", "l-h", 0.0f, {}},
    {"lh_without_rows_to_xyz_keeps_the_coordinates",
     "l-h",
     {{"X-abs", {5}}, {"Y-abs", {6}}, {"Z-abs", {7}}},
     "xyz",
     "xyz",
     0.0f,
     {}},
    {"xyz_to_xyz_dif_keeps_the_coordinates", "xyz", xyz_profile, "xyz dif", "xyz dif", 17.0f,
     xyz_complete},
    {"xyz_without_rows_to_xyz_dif_stays_xyz", "xyz", {{"X-diff", {5}}}, "xyz dif", "xyz", 0.0f, {}},
    {"xyz_to_lh_converts_nothing_and_keeps_the_length", "xyz", xyz_profile, "l-h", "l-h", 17.0f,
     xyz_complete},
    {"switching_to_the_same_mode_recomputes_nothing", "l-h", lh_profile, "l-h", "l-h", 0.0f, {}},
};

class profile_conversion_test : public pipe_test,
                                public ::testing::WithParamInterface<conversion_case> {};

} // namespace

TEST_P(profile_conversion_test, converts_the_given_columns) {
    const conversion_case& c = GetParam();
    select_mode(c.from);
    set_columns(c.given);
    // The test does not call fill_profile_table, so the switch has to derive the new columns
    // itself.
    pipe.change_profile_tab(c.to);
    EXPECT_EQ(mode(), c.mode_after);
    expect_columns(c.given, c.expected);
    flumo_property& length = pipe.get_property("Length");
    // Asserted, so that a wrong input status ends the test before the length is read.
    ASSERT_EQ(length.get_spec_status(), c.length_after != 0.0f);
    if (c.length_after != 0.0f) {
        EXPECT_EQ(length.get_scalar_float(), c.length_after);
    }
}

INSTANTIATE_TEST_SUITE_P(modes, profile_conversion_test, ::testing::ValuesIn(conversion_cases),
                         [](const auto& info) { return info.param.name; });

// No mode is selected here, so the test relies on a new pipe being in length mode. A length of 100
// with a climb of 60 leaves a horizontal distance of 80.
TEST_F(pipe_test, from_length_mode_the_profile_of_the_end_nodes_becomes_coordinates) {
    set_elevations(0.0f, 60.0f);
    pipe.get_property("Length").set_scalar(100.0f);
    pipe.change_profile_tab("xyz");
    expect_columns({}, {{"X-distance", {0, 80}},
                        {"Height", {0, 60}},
                        {"S-distance", {0, 100}},
                        {"X-abs", {0, 80}},
                        {"Y-abs", {0, 0}},
                        {"Z-abs", {0, 60}},
                        {"X-diff", {0, 80}},
                        {"Y-diff", {0, 0}},
                        {"Z-diff", {0, 60}}});
    EXPECT_EQ(pipe.get_property("Length").get_scalar_float(), 100.0f);
    // The test writes no column itself, so the mark cannot come from set_columns.
    EXPECT_TRUE(profile().is_modified());
}

TEST_F(pipe_test, refused_switches_change_nothing) {
    flumo_component valve{3, "VALVE", "VLV1", "Valve", "V3", physical, "VALVE", "Control valve"};
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { valve.change_profile_tab("xyz"); }),
              "Valve V3 is not a pipe");

    select_mode("l-h");
    set_columns(lh_profile);
    // The texts must match exactly, including case and trailing blanks. Expecting only the given
    // columns afterwards shows that a refused switch does not derive S-distance either.
    for (const std::string unknown : {"XYZ", "", "xyz "}) {
        EXPECT_EQ(thrown_text<std::invalid_argument>([&] { pipe.change_profile_tab(unknown); }),
                  "Pipe P1 has no geometry input mode " + unknown);
        EXPECT_EQ(mode(), "l-h");
        expect_columns(lh_profile, {});
    }
}
