// Cross-section areas of rectangular and circular sections, and the
// refusals when a dimension has no input or the component has no section.
#include <optional>
#include <stdexcept>
#include <string>

#include "pipe_fixture.h"
#include "tests/support/thrown_text.h"

namespace {

// One row of the area test. An empty refusal means the area is compared; otherwise the message is
// compared and the area is ignored.
struct area_case {
    std::string name;
    std::string section;
    std::optional<float> width, height, fillet, diameter; // nullopt: no input
    float area;                                           // when no refusal
    std::string refusal;
};

const area_case area_cases[] = {
    {"rectangle_with_fillet", "Rectangle", 2.0f, 3.0f, 0.5f, std::nullopt, 5.5f, ""},
    {"circle", "Circle", std::nullopt, std::nullopt, std::nullopt, 2.0f, 3.1415927f, ""},
    {"rectangle_needs_the_width_first", "Rectangle", std::nullopt, std::nullopt, 0.5f, 2.0f, 0,
     "Inner width of component Pipe P1 not filled in yet"},
    {"rectangle_needs_the_height", "Rectangle", 2.0f, std::nullopt, 0.5f, 2.0f, 0,
     "Inner height of component Pipe P1 not filled in yet"},
    {"rectangle_needs_the_fillet", "Rectangle", 2.0f, 3.0f, std::nullopt, 2.0f, 0,
     "Fillet size of component Pipe P1 not filled in yet"},
    {"circle_needs_the_diameter", "Circle", 2.0f, 3.0f, 0.5f, std::nullopt, 0,
     "Inner diameter of component Pipe P1 not filled in yet"},
};

class cross_section_area_test : public pipe_test, public ::testing::WithParamInterface<area_case> {
  protected:
    // Clears the input status for nullopt instead of skipping the property, so a default cannot
    // pass as input.
    void set_dimension(const std::string& description, std::optional<float> value) {
        flumo_property& property = pipe.get_property(description);
        if (value) {
            property.set_scalar(*value);
        } else {
            property.set_spec_status(false);
        }
    }
};

} // namespace

TEST_P(cross_section_area_test, computes_or_refuses_the_area) {
    const area_case& c = GetParam();
    pipe.get_property("Cross section").set_scalar(c.section);
    set_dimension("Inner width", c.width);
    set_dimension("Inner height", c.height);
    set_dimension("Fillet size", c.fillet);
    set_dimension("Inner diameter", c.diameter);
    if (c.refusal.empty()) {
        EXPECT_EQ(pipe.get_area(), c.area);
    } else {
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { pipe.get_area(); }), c.refusal);
    }
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(sections, cross_section_area_test, ::testing::ValuesIn(area_cases),
                         [](const auto& info) { return info.param.name; });

TEST_F(pipe_test, components_without_a_section_have_no_area) {
    flumo_component reservoir{4, "RESERV", "RES1", "Res", "R4", physical, "RESERV", "Reservoir"};
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { reservoir.get_area(); }), "Res R4 has no area");
    flumo_component tee{5, "JUNCT", "TEE1", "Tee", "T5", physical, "JUNCT", "Tee piece"};
    tee.get_property("Inner diameter").set_scalar(4.0f);
    // The comparison is exact, so the expected value is computed in double from the
    // single-precision pi and rounded to float once, at the end.
    EXPECT_EQ(tee.get_area(), static_cast<float>(double(3.1415927f) * 16.0 * 0.25));
}
