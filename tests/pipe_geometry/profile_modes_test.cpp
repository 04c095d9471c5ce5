// The derived profile columns and the pipe length in each geometry input
// mode, and the triggers that decide whether anything is derived.
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "pipe_fixture.h"
#include "tests/support/thrown_text.h"

namespace {

// One call of fill_profile_table. An expected length of 0 differs from nullopt: the first is a
// computed result, the second means that no length was written.
struct profile_case {
    std::string name;
    std::string mode;
    profile_columns given;
    std::optional<float> length_before; // "Length" input set before the call
    std::optional<float> length_after;  // nullopt: "Length" still has no input
    profile_columns expected;           // columns that differ from the given ones
};

// Surplus rows are ignored but not removed: the distance 500 has no height, so it adds nothing to
// the length and stays in its column. A single row is handled differently by the two coordinate
// modes: "xyz" computes nothing and keeps the length of 42, while "xyz dif" takes the row as the
// starting point and sets the length to 0. The cases without rows also check that old cells, such
// as the S-distance of 7, survive.
const profile_case profile_cases[] = {
    {"length_mode_from_length_and_elevations",
     "Length",
     {},
     100.0f,
     100.0f,
     {{"X-distance", {0, 80}}, {"Height", {0, 60}}, {"S-distance", {0, 100}}}},
    {"lh_mode",
     "l-h",
     {{"X-distance", {0, 3, 3}}, {"Height", {0, 4, 10}}},
     {},
     11.0f,
     {{"S-distance", {0, 5, 11}}}},
    {"lh_mode_reads_only_the_rows_both_columns_have",
     "l-h",
     {{"X-distance", {0, 3, 3, 500}}, {"Height", {0, 4, 10}}},
     {},
     11.0f,
     {{"S-distance", {0, 5, 11}}}},
    {"lh_mode_without_rows_changes_nothing",
     "l-h",
     {{"X-distance", {}}, {"S-distance", {7}}},
     {},
     std::nullopt,
     {}},
    {"xyz_mode",
     "xyz",
     {{"X-abs", {1, 4, 4}}, {"Y-abs", {2, 6, 6}}, {"Z-abs", {3, 3, 15}}},
     {},
     17.0f,
     {{"X-distance", {0, 5, 5}},
      {"Height", {3, 3, 15}},
      {"S-distance", {0, 5, 17}},
      {"X-diff", {1, 3, 0}},
      {"Y-diff", {2, 4, 0}},
      {"Z-diff", {3, 0, 12}}}},
    {"xyz_mode_reads_only_the_rows_all_coordinates_have",
     "xyz",
     {{"X-abs", {1, 4, 4}}, {"Y-abs", {2, 6}}, {"Z-abs", {3, 3, 15}}},
     {},
     5.0f,
     {{"X-distance", {0, 5}},
      {"Height", {3, 3}},
      {"S-distance", {0, 5}},
      {"X-diff", {1, 3}},
      {"Y-diff", {2, 4}},
      {"Z-diff", {3, 0}}}},
    {"xyz_mode_with_one_row_computes_nothing",
     "xyz",
     {{"X-abs", {1}}, {"Y-abs", {2}}, {"Z-abs", {3}}},
     42.0f,
     42.0f,
     {}},
    {"xyz_dif_mode",
     "xyz dif",
     {{"X-diff", {1, 3, 0}}, {"Y-diff", {2, 4, 0}}, {"Z-diff", {3, 0, 12}}},
     {},
     17.0f,
     {{"X-distance", {0, 5, 5}},
      {"Height", {3, 3, 15}},
      {"S-distance", {0, 5, 17}},
      {"X-abs", {1, 4, 4}},
      {"Y-abs", {2, 6, 6}},
      {"Z-abs", {3, 3, 15}}}},
    {"xyz_dif_mode_with_one_row",
     "xyz dif",
     {{"X-diff", {2}}, {"Y-diff", {3}}, {"Z-diff", {4}}},
     {},
     0.0f,
     {{"X-distance", {0}},
      {"Height", {4}},
      {"S-distance", {0}},
      {"X-abs", {2}},
      {"Y-abs", {3}},
      {"Z-abs", {4}}}},
    {"xyz_dif_mode_without_rows_changes_nothing",
     "xyz dif",
     {{"X-diff", {}}, {"Y-diff", {3}}, {"Z-diff", {4}}},
     42.0f,
     42.0f,
     {}},
};

class profile_mode_test : public pipe_test, public ::testing::WithParamInterface<profile_case> {};

} // namespace

TEST_P(profile_mode_test, derives_the_columns_of_the_mode) {
    const profile_case& c = GetParam();
    select_mode(c.mode);
    // The elevations are set for every mode, although only the length mode case expects results
    // from them. In the other cases a height taken from the nodes would show up as a wrong column.
    set_elevations(0.0f, 60.0f);
    set_columns(c.given);
    // Left alone when there is no value, so that the check below can tell whether the computation
    // itself gave the length its input status.
    if (c.length_before) {
        pipe.get_property("Length").set_scalar(*c.length_before);
    }
    pipe.fill_profile_table();
    expect_columns(c.given, c.expected);
    flumo_property& length = pipe.get_property("Length");
    ASSERT_EQ(length.get_spec_status(), c.length_after.has_value());
    if (c.length_after) {
        EXPECT_EQ(length.get_scalar_float(), *c.length_after);
    }
}

INSTANTIATE_TEST_SUITE_P(modes, profile_mode_test, ::testing::ValuesIn(profile_cases),
                         [](const auto& info) { return info.param.name; });

// Distances are stored in single precision and each row adds to the stored
// value, so a long profile of small steps accumulates like the package's.
TEST_F(pipe_test, each_distance_adds_to_the_stored_single_precision_value) {
    select_mode("l-h");
    // These steps are not exact in single precision: 0.3f - 0.2f is about 0.10000001, which is not
    // 0.1f. Summing in double throughout could therefore end in different last digits.
    const std::vector<float> x = {0.0f, 0.1f, 0.2f, 0.3f};
    set_columns({{"X-distance", x}, {"Height", {0, 0, 0, 0}}});
    pipe.fill_profile_table();
    float running = 0.0f;
    std::vector<float> expected = {0.0f};
    for (std::size_t i = 1; i < x.size(); ++i) {
        const float step = x[i] - x[i - 1];
        // Repeats the rounding row by row: the step is a float, the root and the sum are doubles,
        // and the sum is cut back to float before the next row uses it. The heights are all zero,
        // so only the X step is under the root.
        running = static_cast<float>(double(running) + std::sqrt(double(step) * double(step)));
        expected.push_back(running);
    }
    EXPECT_EQ(profile().get_float_column("S-distance"), expected);
}

TEST_F(pipe_test, only_changed_input_triggers_the_computation) {
    // Length mode: a changed elevation alone does not recompute.
    pipe.get_property("Length").set_scalar(100.0f);
    set_elevations(0.0f, 60.0f);
    pipe.fill_profile_table();
    // Clears the marks left by the first computation, so that the new elevation is the only change
    // before the next call.
    pipe.reset_modified();
    set_elevations(0.0f, 80.0f);
    pipe.fill_profile_table();
    // A recomputation with the climb of 80 would have given 60 here, since 100 * 100 - 80 * 80 is
    // 60 * 60.
    EXPECT_EQ(profile().get_float_column("X-distance"), (std::vector<float>{0, 80}));

    // The other modes wait for a change of the table.
    select_mode("l-h");
    set_columns({{"X-distance", {0, 3}}, {"Height", {0, 4}}});
    // Has to follow set_columns, which marks the table as modified; the length set next is then
    // the only change.
    pipe.reset_modified();
    pipe.get_property("Length").set_scalar(1.0f);
    pipe.fill_profile_table();
    // These are still the cells from the length mode part. Had the l-h columns been used,
    // S-distance would be 0 and 5 and the length of 1 would have been replaced by 5.
    EXPECT_EQ(profile().get_float_column("S-distance"), (std::vector<float>{0, 100}));
    EXPECT_EQ(pipe.get_property("Length").get_scalar_float(), 1.0f);
}

TEST_F(pipe_test, length_mode_needs_both_nodes_with_an_elevation) {
    flumo_node heat_node{22, "NODE", "HEATNODE", "HNode", "H22", "Heat node"};
    flumo_component loose{2, "PIPE", "PIPE1", "Pipe", "P2", physical, "PIPE", "Pipe"};
    // The first call runs with one end open, the second with a heat node at that end. The length
    // is set both times, so the missing input can only be on the node side.
    loose.connect(first_node, 1);
    loose.get_property("Length").set_scalar(100.0f);
    loose.fill_profile_table();
    loose.connect(heat_node, 2);
    loose.fill_profile_table();
    EXPECT_TRUE(loose.get_property("Profile").get_table().get_float_column("S-distance").empty());
}

TEST_F(pipe_test, a_pipe_shorter_than_its_climb_is_refused_before_any_column_changes) {
    // With a length of 100 and a climb of 120 the horizontal distance would be the root of 10000 -
    // 14400, which is negative. Both signs are tried because the size of the climb counts, not its
    // direction.
    for (float climb : {120.0f, -120.0f}) {
        set_elevations(0.0f, climb);
        pipe.get_property("Length").set_scalar(100.0f);
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { pipe.fill_profile_table(); }),
                  "Pipe P1 is shorter than the height difference of its nodes")
            << climb;
        // All nine columns must still be empty, so the check has to come before the first write.
        expect_columns({}, {});
    }
}

TEST_F(pipe_test, unknown_or_missing_mode_derives_nothing) {
    // Set as a number because select_mode takes a text, and this choice belongs to no mode. The
    // columns below would be complete input for l-h and are freshly modified, so the mode alone
    // prevents the computation.
    pipe.get_property("Geometry input").set_scalar(9.0f);
    set_columns({{"X-distance", {0, 3}}, {"Height", {0, 4}}});
    pipe.fill_profile_table();
    EXPECT_TRUE(profile().get_float_column("S-distance").empty());
}

TEST_F(pipe_test, a_component_without_a_profile_is_refused) {
    flumo_component valve{3, "VALVE", "VLV1", "Valve", "V3", physical, "VALVE", "Control valve"};
    // The refusal comes from the property lookup and is an invalid_argument, unlike the
    // runtime_error for a pipe that is too short.
    EXPECT_EQ(thrown_text<std::invalid_argument>([&] { valve.fill_profile_table(); }),
              "Property doesn't exist: Profile");
}
