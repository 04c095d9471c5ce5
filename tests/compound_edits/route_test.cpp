// Route tracing over small networks of keyword-tagged components: chains in
// either direction, rings, tees and crosses, suppliers at the ends, and the
// networks that do not form one route.
#include <map>
#include <string>
#include <vector>

#include "compound_fixture.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// One component of a network: its label, its type, the labels of the nodes
// at its points, and whether it carries the keyword.
struct piece {
    // The label is used in this test only, to find the component again; it is not given to the
    // model as a name.
    const char* label;
    const char* type = "Pipe";
    // Entry i is the node at point i + 1, and pieces that share a label are joined there. Points
    // beyond the end of the list stay free, as in "free_point".
    std::vector<std::string> nodes;
    bool tagged = true;
};

struct route_case {
    const char* name;
    std::vector<piece> pieces; // in the order they are added
    std::vector<std::string> route;
    // 1 means that the route runs from point 1 to point 2, -1 the reverse, and 0 stands for a tee
    // or cross. In "reversed_middle_pipe" the route enters B at n1, its point 2, which gives -1.
    std::vector<int> directions;
    std::string refusal; // empty: the route is found
};

// The last word is the keyword that build() adds, so the two must agree. The constant has to stay
// above route_cases, which copies it during initialization.
const std::string no_route = "runtime_error: No route possible with keyword route";

// The order of the pieces matters: the route starts at the end that was added first. "chain"
// therefore gives A, B, C, while the same pipes listed backwards give C, B, A with all directions
// -1. A ring has no end and starts at its first piece.
const route_case route_cases[] = {
    {"chain",
     {{"A", "Pipe", {"n0", "n1"}}, {"B", "Pipe", {"n1", "n2"}}, {"C", "Pipe", {"n2", "n3"}}},
     {"A", "B", "C"},
     {1, 1, 1},
     ""},
    {"reversed_middle_pipe",
     {{"A", "Pipe", {"n0", "n1"}}, {"B", "Pipe", {"n2", "n1"}}, {"C", "Pipe", {"n2", "n3"}}},
     {"A", "B", "C"},
     {1, -1, 1},
     ""},
    {"chain_listed_backwards",
     {{"C", "Pipe", {"n2", "n3"}}, {"B", "Pipe", {"n1", "n2"}}, {"A", "Pipe", {"n0", "n1"}}},
     {"C", "B", "A"},
     {-1, -1, -1},
     ""},
    {"ring",
     {{"A", "Pipe", {"n0", "n1"}}, {"B", "Pipe", {"n1", "n2"}}, {"C", "Pipe", {"n2", "n0"}}},
     {"A", "B", "C"},
     {1, 1, 1},
     ""},
    {"tee_on_the_route",
     {{"A", "Pipe", {"n0", "n1"}},
      {"T", "Tee piece", {"n1", "n2", "n3"}},
      {"B", "Pipe", {"n2", "n4"}},
      {"X", "Pipe", {"n3", "n5"}, false}},
     {"A", "T", "B"},
     {1, 0, 1},
     ""},
    {"cross_on_the_route",
     {{"A", "Pipe", {"n0", "n1"}},
      {"X", "Cross piece", {"n1", "n2", "n3", "n4"}},
      {"B", "Pipe", {"n5", "n2"}},
      {"Y", "Pipe", {"n3", "n6"}, false},
      {"Z", "Pipe", {"n4", "n7"}, false}},
     {"A", "X", "B"},
     {1, 0, -1},
     ""},
    {"suppliers_at_both_ends",
     {{"S", "Supplier", {"n0"}}, {"A", "Pipe", {"n0", "n1"}}, {"R", "Supplier", {"n1"}}},
     {"S", "A", "R"},
     {1, 1, 1},
     ""},
    {"two_chains", {{"A", "Pipe", {"n0", "n1"}}, {"B", "Pipe", {"n2", "n3"}}}, {}, {}, no_route},
    // The chain has two ends; the ring beside it must not be left out
    // silently.
    {"chain_and_a_separate_ring",
     {{"A", "Pipe", {"n0", "n1"}}, {"B", "Pipe", {"n2", "n3"}}, {"C", "Pipe", {"n3", "n2"}}},
     {},
     {},
     no_route},
    {"free_point",
     {{"A", "Pipe", {"n0", "n1"}}, {"B", "Pipe", {"n1"}}},
     {},
     {},
     "invalid_argument: No node connected to that connection point"},
};

} // namespace

class route_test : public compound_fixture, public ::testing::WithParamInterface<route_case> {
  protected:
    // Builds the network; components by label.
    std::map<std::string, flumo_component*> build(const std::vector<piece>& pieces) {
        std::map<std::string, flumo_component*> components;
        std::map<std::string, flumo_node*> nodes;
        for (const piece& p : pieces) {
            flumo_component& made = model->add_component(p.type, {0.0f, 0.0f});
            if (p.tagged) {
                made.add_keyword("route");
            }
            for (std::size_t i = 0; i < p.nodes.size(); ++i) {
                // The reference is to the map's own slot, which is null at the first use of a
                // label. Filling it through the reference lets the next piece with that label find
                // the same node.
                flumo_node*& node = nodes[p.nodes[i]];
                if (node == nullptr) {
                    node = &model->add_node("Hydraulic node", {0.0f, 0.0f});
                }
                model->connect(made, static_cast<int>(i) + 1, *node);
            }
            components[p.label] = &made;
        }
        return components;
    }
};

TEST_P(route_test, components_come_in_route_order_with_their_directions) {
    const route_case& c = GetParam();
    const std::map<std::string, flumo_component*> components = build(c.pieces);
    // The 7 is there before the call to show that get_route appends to the list and does not clear
    // it.
    std::vector<int> directions{7};
    std::vector<flumo_component*> route;
    const std::string refusal = refusal_of([&] { route = model->get_route("route", directions); });
    if (!c.refusal.empty()) {
        EXPECT_EQ(refusal, c.refusal);
        // A refused route must not leave directions of a partly traced network behind.
        EXPECT_THAT(directions, ElementsAre(7));
        return;
    }
    ASSERT_EQ(refusal, "none");
    std::vector<flumo_component*> expected;
    for (const std::string& label : c.route) {
        // The labels are turned into pointers, so the route is compared by identity with the
        // components that build() made.
        expected.push_back(components.at(label));
    }
    EXPECT_THAT(route, ElementsAreArray(expected));
    std::vector<int> expected_directions{7};
    expected_directions.insert(expected_directions.end(), c.directions.begin(), c.directions.end());
    EXPECT_THAT(directions, ElementsAreArray(expected_directions));
    expect_sound();
}

INSTANTIATE_TEST_SUITE_P(networks, route_test, ::testing::ValuesIn(route_cases),
                         [](const auto& info) { return std::string(info.param.name); });

using route_keyword_test = compound_fixture;

TEST_F(route_keyword_test, a_keyword_no_physical_component_carries_is_refused) {
    std::vector<int> directions;
    EXPECT_EQ(refusal_of([&] { model->get_route("route", directions); }),
              "invalid_argument: No components with keyword route");
    // A sensor is a control component, so the keyword on it does not count and the refusal stays
    // the same.
    sensor().add_keyword("route");
    EXPECT_EQ(refusal_of([&] { model->get_route("route", directions); }),
              "invalid_argument: No components with keyword route");
    EXPECT_TRUE(directions.empty());
}
