// Splitting a pipe: both parts' lengths and profiles in each geometry mode,
// at a row and between rows, the new node between them, and the locations
// and data that are refused before anything changes.
#include <string>
#include <vector>

#include "compound_fixture.h"

using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::Pointwise;

namespace {

struct split_case {
    const char* name;
    // Mode, length and given columns. The modes with rows pass a length of 0, since their length
    // follows from the rows: (0, 0), (30, 40), (60, 40) gives 50 + 30 = 80.
    pipe_geometry geometry;
    std::vector<float> heights; // "Length" mode: the "Height" column
    float x;
    // One list for each given column, in the order of given_profile_columns. "Length" mode has
    // none, so its cases are checked by lengths and elevation.
    std::vector<std::vector<float>> pipe_rows; // given columns of the pipe
    std::vector<std::vector<float>> copy_rows; // given columns of the copy
    float pipe_length;
    float copy_length;
    float elevation;
};

// In "l-h" a cut at 25 is halfway along the first 50, at (15, 20), and leaves 80 - 25 = 55 for the
// copy. In "xyz dif" the first row is a position and the others are steps: from (5, 7, 2), half
// the step (30, 0, 40) leads to (20, 7, 22), and the copy goes on with the other half. In "Length"
// mode the height is 10 + 20 * 25 / 100 = 15.
const split_case split_cases[] = {
    {"length_mode", {"Length", 100.0f, {}}, {10, 30}, 25.0f, {}, {}, 25.0f, 75.0f, 15.0f},
    {"l_h_between_rows",
     {"l-h", 0.0f, {{0, 30, 60}, {0, 40, 40}}},
     {},
     25.0f,
     {{0, 15}, {0, 20}},
     {{15, 30, 60}, {20, 40, 40}},
     25.0f,
     55.0f,
     20.0f},
    // A cut on a row takes that row once.
    {"l_h_on_a_row",
     {"l-h", 0.0f, {{0, 30, 60}, {0, 40, 40}}},
     {},
     50.0f,
     {{0, 30}, {0, 40}},
     {{30, 60}, {40, 40}},
     50.0f,
     30.0f,
     40.0f},
    {"xyz_between_rows",
     {"xyz", 0.0f, {{0, 30, 60}, {0, 0, 0}, {0, 40, 40}}},
     {},
     25.0f,
     {{0, 15}, {0, 0}, {0, 20}},
     {{15, 30, 60}, {0, 0, 0}, {20, 40, 40}},
     25.0f,
     55.0f,
     20.0f},
    // The copy starts at the cut's absolute position, not at (0, 0, height).
    {"xyz_dif_between_rows",
     {"xyz dif", 0.0f, {{5, 30, 30}, {7, 0, 0}, {2, 40, 0}}},
     {},
     25.0f,
     {{5, 15}, {7, 0}, {2, 20}},
     {{20, 15, 30}, {7, 0, 0}, {22, 20, 0}},
     25.0f,
     55.0f,
     22.0f},
    {"xyz_dif_on_a_row",
     {"xyz dif", 0.0f, {{5, 30, 30}, {7, 0, 0}, {2, 40, 0}}},
     {},
     50.0f,
     {{5, 30}, {7, 0}, {2, 40}},
     {{35, 30}, {7, 0}, {42, 0}},
     50.0f,
     30.0f,
     42.0f},
};

} // namespace

class split_pipe_test : public compound_fixture {
  protected:
    // A start node, the pipe, an end node.
    flumo_component& laid_pipe(const pipe_geometry& geometry) {
        // Each call adds a pipe with two nodes of its own and overwrites `start` and `end`, so
        // after several calls these point to the nodes of the last pipe.
        flumo_component& made = filled_pipe(geometry, 0.1f, 1000.0f, 10.0f);
        start = &model->add_node("Hydraulic node", {0.0f, 0.0f});
        end = &model->add_node("Hydraulic node", {20.0f, 0.0f});
        model->connect(made, 1, *start);
        model->connect(made, 2, *end);
        return made;
    }
    void expect_rows(flumo_component& part, const std::string& mode,
                     const std::vector<std::vector<float>>& rows) {
        const std::vector<std::string> columns = given_profile_columns(mode);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            // `rows` needs an entry for each given column of the mode, as the index is not
            // checked. Pointwise also fails when the number of values differs.
            EXPECT_THAT(profile_column(part, columns[i]), Pointwise(FloatNear(1e-4f), rows[i]))
                << columns[i];
        }
    }

    flumo_node* start = nullptr;
    flumo_node* end = nullptr;
};

// The parameters are kept in a class of their own, so that the plain TEST_F below can use the same
// helpers without them.
class split_pipe_cases : public split_pipe_test,
                         public ::testing::WithParamInterface<split_case> {};

TEST_P(split_pipe_cases, parts_share_the_profile_and_a_new_node_at_the_cut) {
    const split_case& c = GetParam();
    flumo_component& cut = laid_pipe(c.geometry);
    if (!c.heights.empty()) {
        cut.get_property("Profile").get_table().set_float_column("Height", c.heights);
    }
    flumo_node& joint = model->split_pipe(cut, c.x);

    ASSERT_TRUE(joint.is_new());
    // Addresses are compared, so the node returned has to be the very one that the model finds by
    // name, not an equal copy.
    EXPECT_EQ(&model->get_node(joint.get_complete_name_spec()), &joint);
    EXPECT_EQ(&cut.get_connected_node(1), start);
    EXPECT_EQ(&cut.get_connected_node(2), &joint);
    flumo_component& copy = model->get_component("Pipe " + cut.get_name() + "_0");
    EXPECT_EQ(&copy.get_connected_node(1), &joint);
    EXPECT_EQ(&copy.get_connected_node(2), end);
    // The positions are midpoints: the copy lies between the pipe's 10 and the end node's 20, at
    // 15, and the new node between 10 and 15, at 12.5.
    EXPECT_THAT(copy.get_position(), ElementsAre(15.0f, 0.0f));
    EXPECT_THAT(joint.get_position(), ElementsAre(12.5f, 0.0f));
    EXPECT_NEAR(scalar(joint, "Elevation"), c.elevation, 1e-4);
    EXPECT_NEAR(scalar(cut, "Length"), c.pipe_length, 1e-4);
    EXPECT_NEAR(scalar(copy, "Length"), c.copy_length, 1e-4);
    expect_rows(cut, c.geometry.mode, c.pipe_rows);
    expect_rows(copy, c.geometry.mode, c.copy_rows);
    expect_sound();
    expect_matches_reopened();
}

INSTANTIATE_TEST_SUITE_P(each_geometry_mode, split_pipe_cases, ::testing::ValuesIn(split_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(split_pipe_test, refused_locations_and_profiles_change_nothing) {
    const pipe_geometry profile{"l-h", 0.0f, {{0, 30, 60}, {0, 40, 40}}};
    flumo_component& lh = laid_pipe(profile);
    flumo_component& by_length = laid_pipe({"Length", 100.0f, {}});
    by_length.get_property("Profile").get_table().set_float_column("Height", {10});
    flumo_component& open_end = filled_pipe({"Length", 100.0f, {}}, 0.1f, 1000.0f);
    flumo_component& short_column = laid_pipe(profile);
    // Two heights stand against three distances here, so the last distance has no height.
    short_column.get_property("Profile").get_table().set_float_column("Height", {0, 40});
    flumo_component& beyond_profile = laid_pipe(profile);
    // The length now says 100 while the rows still end at 80. A cut at 90 thus passes the check
    // against the length and is refused only by the profile.
    beyond_profile.get_property("Length").set_scalar(100.0f);
    flumo_component& gone = laid_pipe(profile);
    const std::string gone_spec = gone.get_complete_name_spec();
    model->delete_component(gone);

    const std::string too_long =
        "invalid_argument: Pipe length smaller than given location cannot split pipes";
    const std::string not_positive =
        "invalid_argument: Location must be greater than 0 to split pipe";
    // The calls are only stored here and run in the loop below. The cut at 80 shows that the
    // location must be smaller than the length, not equal to it.
    const std::vector<refused_call> refusals = {
        {"at the length", [&] { model->split_pipe(lh, 80.0f); }, too_long},
        {"beyond the length", [&] { model->split_pipe(lh, 81.0f); }, too_long},
        {"at 0", [&] { model->split_pipe(lh, 0.0f); }, not_positive},
        {"below 0", [&] { model->split_pipe(by_length, -5.0f); }, not_positive},
        {"one height in Length mode", [&] { model->split_pipe(by_length, 50.0f); },
         "runtime_error: " + by_length.get_complete_name_spec() +
             " has no heights of its ends, cannot split pipe"},
        {"no node at point 2", [&] { model->split_pipe(open_end, 50.0f); },
         "invalid_argument: No node connected to that connection point"},
        {"column shorter than the distances", [&] { model->split_pipe(short_column, 25.0f); },
         "runtime_error: " + short_column.get_complete_name_spec() +
             ": the Height column is shorter than the S-distance column, cannot split pipe"},
        {"beyond the last row", [&] { model->split_pipe(beyond_profile, 90.0f); },
         "invalid_argument: Location 90 does not lie within the profile of " +
             beyond_profile.get_complete_name_spec() + ", cannot split pipe"},
        {"not in the model", [&] { model->split_pipe(gone, 10.0f); },
         "string: " + gone_spec + " does not exist in Flumo model"},
    };
    for (const refused_call& refused : refusals) {
        SCOPED_TRACE(refused.what);
        // The key counter is compared as well as the sizes, because an item that was added and
        // removed again would leave the sizes unchanged but use up a key.
        const int counter = access().seq_counter();
        const std::size_t components = access().physical_components().size();
        const std::size_t nodes = access().nodes().size();
        EXPECT_EQ(refusal_of(refused.call), refused.refusal);
        EXPECT_EQ(access().seq_counter(), counter);
        EXPECT_EQ(access().physical_components().size(), components);
        EXPECT_EQ(access().nodes().size(), nodes);
    }
    // The sizes do not show a pipe that was shortened before the refusal, so the length is checked
    // too.
    EXPECT_NEAR(scalar(lh, "Length"), 80.0f, 1e-4);
    expect_sound();
}
