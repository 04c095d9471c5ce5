/*
 * Builds the pipe that the geometry tests work on and compares its whole profile table after a
 * computation. The definitions are loaded once per test suite, before the first fixture object
 * exists, so they are there when the pipe and node members are constructed. The constructor then
 * joins the pipe to its two nodes. Tests write input through the setters, trigger the computation
 * themselves and pass the columns they wrote to the comparison along with the expected ones.
 */
#include "pipe_fixture.h"

#include "definitions/flumo_definitions.h"

const std::vector<std::string>& profile_column_names() {
    static const std::vector<std::string> names = {"X-distance", "Height", "S-distance",
                                                   "X-abs",      "Y-abs",  "Z-abs",
                                                   "X-diff",     "Y-diff", "Z-diff"};
    return names;
}

void pipe_test::SetUpTestSuite() {
    get_definitions()->load(FLUMO_SAMPLE_BIN);
}

pipe_test::pipe_test() {
    pipe.connect(first_node, 1);
    pipe.connect(second_node, 2);
}

void pipe_test::select_mode(const std::string& mode) {
    pipe.get_property("Geometry input").set_scalar(mode);
}

void pipe_test::set_columns(const profile_columns& columns) {
    for (const auto& [description, cells] : columns) {
        profile().set_float_column(description, cells);
    }
}

void pipe_test::set_elevations(float first, float second) {
    first_node.get_property("Elevation").set_scalar(first);
    second_node.get_property("Elevation").set_scalar(second);
}

flumo_table& pipe_test::profile() {
    return pipe.get_property("Profile").get_table();
}

std::string pipe_test::mode() {
    return pipe.get_property("Geometry input").get_scalar_str();
}

// Expected cells win over given ones, and a column found in neither map must be empty. Going
// through all nine names also catches a column that was written by mistake.
void pipe_test::expect_columns(const profile_columns& given, const profile_columns& expected) {
    for (const std::string& description : profile_column_names()) {
        std::vector<float> want;
        if (auto found = expected.find(description); found != expected.end()) {
            want = found->second;
        } else if (auto kept = given.find(description); kept != given.end()) {
            want = kept->second;
        }
        EXPECT_EQ(profile().get_float_column(description), want) << description;
    }
}
