// Merging nodes and pipes: the merged pipe's geometry, diameter and wave
// speed in each geometry mode, the sensors that follow it, and the refusals
// that leave the model as it was.
#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "compound_fixture.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::FloatNear;
using ::testing::Pointwise;

namespace {

// p1 of 100 m (area 0.2, wave speed 1000) ahead of p2 of 300 m (area 0.1,
// wave speed 500), in one geometry mode; the merged profile's given columns.
struct merge_case {
    // Selects the columns to check through given_profile_columns and also goes into the test's
    // name.
    const char* mode;
    pipe_geometry p1;
    pipe_geometry p2;
    // In the order of given_profile_columns, and empty for "Length". The point where the pipes
    // meet appears once: in "l-h" the 300 of p2 is added to the 60 where p1 ends, giving 360,
    // while "xyz" keeps absolute coordinates.
    std::vector<std::vector<float>> merged;
};

// Each entry describes the same two lengths, so one set of expected results serves the four modes.
// A rise of 80 over 60 gives sqrt(60² + 80²) = 100 for p1, and p2 runs level for 300. In "xyz dif"
// the first row of p2 is its starting point (60, 0, 80), which is dropped in the merge as p1
// already ends there.
const merge_case merge_cases[] = {
    {"Length", {"Length", 100.0f, {}}, {"Length", 300.0f, {}}, {}},
    {"l-h",
     {"l-h", 0.0f, {{0, 60}, {0, 80}}},
     {"l-h", 0.0f, {{0, 300}, {80, 80}}},
     {{0, 60, 360}, {0, 80, 80}}},
    {"xyz",
     {"xyz", 0.0f, {{0, 60}, {0, 0}, {0, 80}}},
     {"xyz", 0.0f, {{60, 60}, {0, 300}, {80, 80}}},
     {{0, 60, 60}, {0, 0, 300}, {0, 80, 80}}},
    {"xyz dif",
     {"xyz dif", 0.0f, {{0, 60}, {0, 0}, {0, 80}}},
     {"xyz dif", 0.0f, {{60, 0}, {0, 300}, {80, 0}}},
     {{0, 60, 0}, {0, 0, 300}, {0, 80, 0}}},
};

} // namespace

// Runs with each pair of geometry and merge option, 4 x 2 = 8 in all. The option picks the rule
// for the merged wave speed; the other expected results are the same for both.
class merge_pipes_test : public compound_fixture,
                         public ::testing::WithParamInterface<std::tuple<merge_case, int>> {
  protected:
    const merge_case& geometry() const { return std::get<0>(GetParam()); }
    int option() const { return std::get<1>(GetParam()); }

    // Far node, p1, shared node, p2, far node.
    void build(const merge_case& c) {
        // The two pipes differ in length, area and wave speed, so an average with the wrong
        // weights, or the value of one pipe taken over unchanged, gives a visibly different
        // result.
        p1 = &filled_pipe(c.p1, 0.2f, 1000.0f, 0.0f);
        p2 = &filled_pipe(c.p2, 0.1f, 500.0f, 10.0f);
        start = &model->add_node("Hydraulic node", {-5.0f, 0.0f});
        end = &model->add_node("Hydraulic node", {15.0f, 0.0f});
        model->connect(*p1, 1, *start);
        shared = &node_between(*p1, 2, *p2, 1);
        model->connect(*p2, 2, *end);
    }

    flumo_component* p1 = nullptr;
    flumo_component* p2 = nullptr;
    flumo_node* start = nullptr;
    flumo_node* shared = nullptr;
    flumo_node* end = nullptr;
};

TEST_P(merge_pipes_test, merged_pipe_takes_both_lengths_an_equivalent_area_and_wave_speed) {
    build(geometry());
    // Both specs are taken before the merge, which removes p2 and the shared node from the model.
    const std::string p2_spec = p2->get_complete_name_spec();
    const std::string shared_spec = shared->get_complete_name_spec();
    model->merge_pipes(*p1, *p2, option());

    EXPECT_FALSE(model->component_exists(p2_spec));
    EXPECT_FALSE(model->node_exists(shared_spec));
    // Point 1 of p1 keeps its node and point 2 takes over the far node of p2, so the merged pipe
    // spans the whole row.
    EXPECT_EQ(&p1->get_connected_node(1), start);
    EXPECT_EQ(&p1->get_connected_node(2), end);
    EXPECT_NEAR(scalar(*p1, "Length"), 400.0f, 1e-3);
    // The merged pipe keeps the volume: (100 x 0.2 + 300 x 0.1) / 400 = 0.125 for the area, and
    // sqrt(4 x 0.125 / pi) = 0.39894 for the diameter.
    EXPECT_NEAR(scalar(*p1, "Inner diameter"), 0.39894f, 1e-5);
    EXPECT_EQ(p1->get_property("Wave speed mode").get_scalar_str(), "Specified");
    // Option 1 keeps the travel time: 100 / 1000 + 300 / 500 = 0.7, and 400 / 0.7 = 571.43. Option
    // 0 weights 1 / speed² by volume: 20 / 1000² + 30 / 500² = 0.00014, and sqrt(50 / 0.00014) =
    // 597.61.
    EXPECT_NEAR(scalar(*p1, "Specified wave speed"), option() == 0 ? 597.61f : 571.43f, 0.01);
    const std::vector<std::string> given = given_profile_columns(geometry().mode);
    for (std::size_t i = 0; i < given.size(); ++i) {
        EXPECT_THAT(profile_column(*p1, given[i]),
                    Pointwise(FloatNear(1e-3f), geometry().merged[i]))
            << given[i];
    }
    // "Length" mode has no given columns, so the loop above checks nothing for it and there is no
    // running distance to look at here.
    if (!given.empty()) {
        EXPECT_NEAR(profile_column(*p1, "S-distance").back(), 400.0f, 1e-3);
    }
    expect_sound();
    expect_matches_reopened();
}

TEST_P(merge_pipes_test, sensors_at_every_point_follow_the_merged_pipe) {
    build(geometry());
    const std::string p1_spec = p1->get_complete_name_spec();
    struct placed {
        flumo_component* sensor;
        std::string measures;
        float location;
    };
    // Points 1 and 2 are the ends of a pipe, and point 3 is a place along it set by the location.
    // The end of p1 and the start of p2 now lie inside the merged pipe, so sensors there move to
    // point 3 at 100. A sensor at 50 along p2 moves to 100 + 50 = 150. Sensors at the outer ends
    // keep their location of 7.
    std::vector<placed> sensors = {
        {&sensor_on(*p1, 1, 7.0f), p1_spec + " 1", 7.0f},
        {&sensor_on(*p1, 2, 7.0f), p1_spec + " 3", 100.0f},
        {&sensor_on(*p1, 3, 20.0f), p1_spec + " 3", 20.0f},
        {&sensor_on(*p2, 1, 7.0f), p1_spec + " 3", 100.0f},
        {&sensor_on(*p2, 2, 7.0f), p1_spec + " 2", 7.0f},
        {&sensor_on(*p2, 3, 50.0f), p1_spec + " 3", 150.0f},
    };
    flumo_component& on_node = sensor();
    model->connect(on_node, 1, *shared);
    // The node itself disappears in the merge, so its sensor has to go onto the pipe at the place
    // where the node was.
    sensors.push_back({&on_node, p1_spec + " 3", 100.0f});

    model->merge_pipes(*p1, *p2, option());
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        SCOPED_TRACE("sensor " + std::to_string(i));
        EXPECT_EQ(measured_by(*sensors[i].sensor), sensors[i].measures);
        EXPECT_NEAR(scalar(*sensors[i].sensor, "Meas location"), sensors[i].location, 1e-4);
    }
    expect_sound();
    expect_matches_reopened();
}

INSTANTIATE_TEST_SUITE_P(each_geometry_mode_and_option, merge_pipes_test,
                         ::testing::Combine(::testing::ValuesIn(merge_cases),
                                            ::testing::Values(0, 1)),
                         [](const auto& info) {
                             std::string name = std::string(std::get<0>(info.param).mode) +
                                                "_option_" +
                                                std::to_string(std::get<1>(info.param));
                             // GoogleTest accepts letters, digits and underscores in these names,
                             // so "l-h" gives l_h_option_0 and "xyz dif" gives xyz_dif_option_0.
                             std::replace(name.begin(), name.end(), '-', '_');
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

class merge_refusal_test : public compound_fixture {
  protected:
    // Every item of the model with its joints and inputs, to show that a
    // refused merge changed nothing.
    std::string picture() {
        std::string text;
        for (flumo_component* component : model->get_all_components()) {
            text += component->get_complete_name_spec() + ":";
            for (int point = 1; point <= component->get_number_of_connnect_points(); ++point) {
                // Asked first, because a free point has no node whose name could be written down.
                text += component->is_node_connected(point)
                            ? component->get_connected_node(point).get_complete_name_spec()
                            : std::string("-");
                text += ",";
            }
            for (flumo_property* property : component->get_all_properties()) {
                text += property->get_spec_status()
                            ? std::to_string(property->get_scalar_float()) + ","
                            : std::string("-,");
            }
            text += "\n";
        }
        for (flumo_node* node : model->get_all_nodes()) {
            // For a node the number of components on it is enough here, since the lines above
            // already name the node at each point of each component.
            text += node->get_complete_name_spec() + ":" +
                    std::to_string(node->get_connected_components().size()) + "\n";
        }
        return text + std::to_string(access().signal_lines().size());
    }
};

TEST_F(merge_refusal_test, refused_merges_leave_the_model_as_it_was) {
    const pipe_geometry hundred{"Length", 100.0f, {}};
    flumo_component& p1 = filled_pipe(hundred, 0.2f, 1000.0f);
    flumo_component& p2 = filled_pipe(hundred, 0.1f, 500.0f);
    flumo_component& apart = filled_pipe(hundred, 0.1f, 500.0f);
    flumo_component& third = filled_pipe(hundred, 0.1f, 500.0f);
    flumo_component& unfilled = pipe();
    flumo_component& valve = model->add_component("Control valve", {0.0f, 0.0f});
    // Both inputs are filled in, so that the refusal for the valve is about its type and not about
    // missing inputs.
    valve.get_property("Inner diameter").set_scalar(0.3f);
    valve.get_property("Closing time").set_scalar(1.0f);
    flumo_node& shared = node_between(p1, 2, p2, 1);
    const std::string s1 = p1.get_complete_name_spec();
    const std::string s2 = p2.get_complete_name_spec();
    const std::string s3 = third.get_complete_name_spec();
    flumo_component& reversed = filled_pipe(hundred, 0.1f, 500.0f);
    // Point 1 meets point 1 here, the wrong way round for a merge. The unfilled pipe below is
    // joined to p1 in the same way.
    node_between(reversed, 1, p1, 1);
    flumo_component& looped = filled_pipe(hundred, 0.1f, 500.0f);
    // Together with the next line this closes a ring of two pipes, which share a node at both
    // ends.
    node_between(looped, 1, apart, 2);
    node_between(looped, 2, apart, 1);
    node_between(unfilled, 1, p1, 1);

    // Several calls break more than one rule, so the texts also fix the order of the checks. The
    // valve is not joined to p1 but is refused for its type; the unfilled pipe meets the wrong
    // point but is refused for its inputs; and the bad option is reported although p2 has no far
    // node yet.
    const std::vector<refused_call> refusals = {
        {"self", [&] { model->merge_pipes(p1, p1, 1); },
         "invalid_argument: " + s1 + " cannot be merged with itself"},
        {"not joined", [&] { model->merge_pipes(p1, apart, 1); },
         "invalid_argument: " + s1 + " and " + apart.get_complete_name_spec() +
             " are not directly connected"},
        {"joined at both ends", [&] { model->merge_pipes(looped, apart, 1); },
         "invalid_argument: " + looped.get_complete_name_spec() + " and " +
             apart.get_complete_name_spec() + " are joined at both ends"},
        {"point 1 to point 1", [&] { model->merge_pipes(p1, reversed, 1); },
         "invalid_argument: " + s1 + " and " + reversed.get_complete_name_spec() +
             " can only be merged where point 2 of " + s1 + " meets point 1 of " +
             reversed.get_complete_name_spec()},
        {"bad option", [&] { model->merge_pipes(p1, p2, 2); },
         "invalid_argument: 2 is not a valid option"},
        {"far node missing", [&] { model->merge_pipes(p1, p2, 1); },
         "invalid_argument: No node connected to that connection point"},
        {"inputs missing", [&] { model->merge_pipes(p1, unfilled, 1); },
         "runtime_error: " + unfilled.get_complete_name_spec() + " not all inputs are filled in"},
        {"not a pipe", [&] { model->merge_pipes(p1, valve, 1); },
         "invalid_argument: " + valve.get_complete_name_spec() + " is not a pipe"},
    };
    for (const refused_call& refused : refusals) {
        SCOPED_TRACE(refused.what);
        // Taken anew for each call, so that a change is reported under the call that caused it.
        const std::string before = picture();
        EXPECT_EQ(refusal_of(refused.call), refused.refusal);
        EXPECT_EQ(picture(), before);
        expect_sound();
        expect_matches_reopened();
    }

    // A far node and a third pipe on the shared node; a sensor there does
    // not block, a pipe does.
    flumo_node& far_node = model->add_node("Hydraulic node", {0.0f, 0.0f});
    // From here on p2 has a node at its far end, so the refusal for a missing one no longer hides
    // the later checks.
    model->connect(p2, 2, far_node);
    model->connect(third, 1, shared);
    std::string before = picture();
    EXPECT_EQ(refusal_of([&] { model->merge_pipes(p1, p2, 1); }),
              "invalid_argument: " + shared.get_complete_name_spec() +
                  " is also connect to other components then " + s1 + " and " + s2);
    EXPECT_EQ(picture(), before);
    // Takes the third pipe off the shared node again, so that the next refusal is caused by the
    // sensor alone.
    model->disconnect(third, 1);

    // A sensor on the shared node that also measures a third pipe cannot
    // be hung onto the merged pipe.
    flumo_component& measuring_two = sensor();
    model->connect(measuring_two, 1, shared);
    // One end of the sensor is now on the shared node and also on the third pipe. In the merge it
    // would have to measure p1 as well, which is refused.
    model->connect(third, 2, measuring_two, 1);
    before = picture();
    EXPECT_EQ(refusal_of([&] { model->merge_pipes(p1, p2, 1); }),
              "runtime_error: " + measuring_two.get_complete_name_spec() +
                  " is already connected to a component");
    EXPECT_EQ(picture(), before);
    model->delete_component(measuring_two);

    // Marks the input as not filled in without touching its value. That is why setting the status
    // back below is enough to restore it.
    p2.get_property("Inner diameter").set_spec_status(false);
    before = picture();
    EXPECT_EQ(refusal_of([&] { model->merge_pipes(p1, p2, 1); }),
              "runtime_error: " + s2 + " not all inputs are filled in");
    EXPECT_EQ(picture(), before);
    p2.get_property("Inner diameter").set_spec_status(true);

    model->delete_component(p2);
    EXPECT_EQ(refusal_of([&] { model->merge_pipes(p1, p2, 1); }),
              "string: " + s2 + " does not exist in Flumo model");
    expect_sound();
}

class merge_nodes_test : public compound_fixture {};

TEST_F(merge_nodes_test, every_component_and_sensor_moves_onto_the_kept_node) {
    flumo_component& a = pipe();
    flumo_component& b = pipe();
    flumo_component& c = pipe();
    flumo_component& d = pipe();
    flumo_node& kept = node_between(a, 2, b, 1);
    flumo_node& removed = node_between(c, 1, d, 2);
    flumo_component& on_node = sensor();
    model->connect(on_node, 1, removed);
    const std::string removed_spec = removed.get_complete_name_spec();

    model->merge_nodes(kept, removed);
    EXPECT_FALSE(model->node_exists(removed_spec));
    EXPECT_EQ(&c.get_connected_node(1), &kept);
    EXPECT_EQ(&d.get_connected_node(2), &kept);
    EXPECT_EQ(measured_by(on_node), kept.get_complete_name_spec());
    // Two pipes were there before, and two pipes and the sensor come over: the sensor counts as a
    // connected component as well.
    EXPECT_EQ(kept.get_connected_components().size(), 5u);
    expect_sound();
}

TEST_F(merge_nodes_test, refusals_come_before_any_component_moves) {
    flumo_component& a = pipe();
    flumo_component& b = pipe();
    flumo_component& c = pipe();
    flumo_node& kept = node_between(a, 2, b, 1);
    // c moves first and would be accepted; b already holds the kept node.
    flumo_node& removed = node_between(c, 1, b, 2);
    const std::string kept_spec = kept.get_complete_name_spec();
    EXPECT_EQ(refusal_of([&] { model->merge_nodes(kept, removed); }),
              "invalid_argument: Node " + kept_spec + " is already connected to component " +
                  b.get_complete_name_spec());
    // Pipe c could have been moved without trouble. Finding it still on its old node shows that
    // the components are checked before the first one moves.
    EXPECT_EQ(&c.get_connected_node(1), &removed);
    EXPECT_EQ(&b.get_connected_node(2), &removed);
    EXPECT_EQ(kept.get_connected_components().size(), 2u);
    EXPECT_EQ(refusal_of([&] { model->merge_nodes(kept, kept); }),
              "invalid_argument: " + kept_spec + " cannot be merged with itself");
    flumo_node& heat = model->add_node("Heat node", {0.0f, 0.0f});
    // The node to be kept is of another type than the points of c and b. The message names c, the
    // first of the components that would move.
    EXPECT_EQ(refusal_of([&] { model->merge_nodes(heat, removed); }),
              "invalid_argument: Connect points are not of the same type of " +
                  c.get_complete_name_spec() + " and " + heat.get_complete_name_spec());
    model->delete_node(heat);
    EXPECT_EQ(refusal_of([&] { model->merge_nodes(heat, removed); }),
              "string: " + heat.get_complete_name_spec() + " does not exist in Flumo model");
    expect_sound();
}
