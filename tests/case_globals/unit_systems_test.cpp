// Unit systems: read from the case file, switched between the fixed systems
// and the user's own, single units set, and the factors of the unit in use
// pushed into the properties of every component and node.
#include <string>
#include <vector>

#include "case_fixture.h"
#include "definitions/flumo_definitions.h"
#include "tests/support/thrown_text.h"

namespace {

using nlohmann::json;

const char* const info = "CASE_INFORMATION";

// Lists of user units as the file stores them: 100 entries each.
json user_lists(std::vector<std::string> entries) {
    // Fills the list up with empty texts. A longer list would be cut to 100 without notice.
    entries.resize(100);
    return entries;
}

// Entry i of units belongs to entry i of dimensions. With both lists left out, the case holds 100
// empty pairs, which counts as having no user units.
json case_with_units(const std::string& unit_group, const std::vector<std::string>& units = {},
                     const std::vector<std::string>& dimensions = {}) {
    json text = case_text::template_case();
    case_text::set_cell_1(text, info, "Unit_group", unit_group);
    case_text::set_cell_1(text, info, "User_unit_descr", user_lists(units));
    case_text::set_cell_1(text, info, "User_unit_dims", user_lists(dimensions));
    return text;
}

// Opens cases with chosen unit data and checks the factors held by the items. Items are added
// after opening, so a test must switch or set a unit before it calls expect_item_factors.
class unit_systems : public case_fixture {
  protected:
    // A physical component, a control component and a node, as the database
    // makes them, placed into the model.
    static void add_items(flumo_model& model) {
        flumo_definitions& definitions = *get_definitions();
        flumo_model_test_access access(model);
        access.physical_components().emplace("H0000001",
                                             definitions.get_component_prototype("PIPE1"));
        access.physical_components().emplace("H0000002",
                                             definitions.get_component_prototype("VLV1"));
        access.control_components().emplace("C0000003",
                                            definitions.get_component_prototype("PIDCTRL"));
        access.nodes().emplace("N0000004", definitions.get_node_prototype("HNODE"));
    }

    // Every item property has the factor of the unit in use for its
    // dimension, or 1 when no unit is in use for it; never 0.
    static void expect_item_factors(flumo_model& model) {
        flumo_model_test_access access(model);
        int with_unit = 0;
        // A generic lambda, because the maps of components and nodes hold different item types.
        auto check = [&](auto& items) {
            for (auto& [key, item] : items) {
                for (flumo_property* property : item.get_all_properties()) {
                    const std::string dimension = property->get_unit_dim();
                    auto unit = access.current_units().find(dimension);
                    // Looks the dimension up with find, since operator[] would insert an empty
                    // unit and change the very map under test.
                    if (unit == access.current_units().end()) {
                        EXPECT_EQ(property->get_unit_factor(), 1.0f) << dimension;
                        continue;
                    }
                    // Counts the properties that have a unit. With none, the checks above would
                    // pass without having compared a single table factor.
                    ++with_unit;
                    EXPECT_EQ(property->get_unit_factor(),
                              access.unit_factors().at(dimension).at(unit->second))
                        << key << " " << property->get_description() << " " << dimension;
                }
            }
        };
        check(access.physical_components());
        check(access.control_components());
        check(access.nodes());
        EXPECT_GT(with_unit, 0) << "no item property has a unit in use";
    }
};

TEST_F(unit_systems, each_system_takes_its_units_and_factors) {
    struct system_case {
        const char* label;
        void (*apply)(flumo_model&);
        const char* system;
    };
    const system_case cases[] = {
        {"SI", [](flumo_model& m) { m.switch_to_unit_SI(); }, "UNIT_GROUP_SI"},
        {"UK", [](flumo_model& m) { m.switch_to_unit_UK(); }, "UNIT_GROUP_UK"},
        {"US", [](flumo_model& m) { m.switch_to_unit_US(); }, "UNIT_GROUP_US"},
        {"Flumo", [](flumo_model& m) { m.switch_to_unit_Flumo(); }, "UNIT_GROUP_HY"},
        // The case's user lists are empty: the database's user system is taken.
        {"user", [](flumo_model& m) { m.switch_to_unit_user(); }, "UNIT_GROUP_USER"},
    };
    for (const system_case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case is opened with UK units, so for the other systems the expected units can only
        // come from the switch.
        auto model = open_case(case_with_units("UNIT_GROUP_UK"));
        add_items(*model);
        c.apply(*model);
        flumo_model_test_access access(*model);
        EXPECT_EQ(access.unit_group(), c.system);
        EXPECT_EQ(access.current_units(), get_definitions()->get_unit_descriptions(c.system));
        expect_item_factors(*model);
    }
}

TEST_F(unit_systems, the_stored_system_sets_the_units_and_the_global_factors) {
    auto model = open_case(case_with_units("UNIT_GROUP_US"));
    flumo_model_test_access access(*model);
    EXPECT_EQ(access.unit_group(), "UNIT_GROUP_US");
    EXPECT_EQ(access.current_units(), get_definitions()->get_unit_descriptions("UNIT_GROUP_US"));
    // These are psi per pascal and feet per metre: 101325 times 0.0001450377 is about 14.7.
    EXPECT_FLOAT_EQ(model->get_property("Atmospheric pressure").get_unit_factor(), 0.0001450377f);
    EXPECT_FLOAT_EQ(model->get_property("Accuracy H abs").get_unit_factor(), 3.28084f);

    // A later switch reaches the items, not the global variables.
    add_items(*model);
    model->switch_to_unit_SI();
    expect_item_factors(*model);
    // Still the US factor, although the model now uses SI units. Code that shows global variables
    // cannot assume that their factors follow a switch.
    EXPECT_FLOAT_EQ(model->get_property("Atmospheric pressure").get_unit_factor(), 0.0001450377f);
}

TEST_F(unit_systems, user_units_of_the_case_over_the_units_in_use) {
    struct user_case {
        const char* label;
        std::vector<std::string> units;
        std::vector<std::string> dimensions;
        flumo_units_in_use changed; // over the SI units
        bool database_user_system;
    };
    // In the first row three of the seven pairs survive. The empty unit, the unknown furlong, km
    // without a dimension and psi with an unknown dimension are each skipped, and the pairs after
    // them still count. In the second row the empty first entry decides: the whole list is
    // ignored, ft for height included.
    const user_case cases[] = {
        {"pairs, a gap, an unknown unit and a unit without dimension",
         {"bar abs", "", "ft", "furlong", "km", "cSt", "psi"},
         {"pressure_abs", "time", "height", "length", "", "viscosity", "nodimension"},
         {{"pressure_abs", "bar abs"}, {"height", "ft"}, {"viscosity", "cSt"}},
         false},
        {"an empty first entry", {"", "ft"}, {"height", "height"}, {}, true},
    };
    for (const user_case& c : cases) {
        SCOPED_TRACE(c.label);
        // Read as SI, then switched to the case's user units.
        auto model = open_case(case_with_units("UNIT_GROUP_SI", c.units, c.dimensions));
        add_items(*model);
        model->switch_to_unit_user();
        flumo_model_test_access access(*model);
        EXPECT_EQ(access.unit_group(), "UNIT_GROUP_USER");
        // The user's pairs are laid over a full system: the SI units in use before the switch or,
        // without a user list, the database's user system.
        flumo_units_in_use expected = get_definitions()->get_unit_descriptions(
            c.database_user_system ? "UNIT_GROUP_USER" : "UNIT_GROUP_SI");
        for (const auto& [dimension, unit] : c.changed) {
            expected[dimension] = unit;
        }
        EXPECT_EQ(access.current_units(), expected);
        expect_item_factors(*model);
    }
}

TEST_F(unit_systems, a_stored_user_system_names_only_its_own_dimensions) {
    auto model =
        open_case(case_with_units("UNIT_GROUP_USER", {"ft", "furlong"}, {"length", "length"}));
    flumo_model_test_access access(*model);
    // A case stored with user units has no earlier system to build on, so length is the one
    // dimension with a unit. The unknown furlong for the same dimension does not displace ft.
    EXPECT_EQ(access.current_units(), (flumo_units_in_use{{"length", "ft"}}));
    // The dimension of this property has no unit in use, so its factor is 1. With US units the
    // same property has 3.28084.
    EXPECT_FLOAT_EQ(model->get_property("Accuracy H abs").get_unit_factor(), 1.0f);
    add_items(*model);
    model->switch_to_unit_user();
    // Most dimensions have no unit here, so this mainly checks that such item properties get a
    // factor of 1 and not 0.
    expect_item_factors(*model);
}

TEST_F(unit_systems, set_unit_chooses_one_unit_and_makes_the_system_the_users) {
    auto model = open_case(case_with_units("UNIT_GROUP_SI"));
    add_items(*model);
    flumo_model_test_access access(*model);
    model->set_unit("length", "m");
    // Setting a single unit is enough to leave the SI system, and the other units in use stay as
    // the base.
    EXPECT_EQ(access.unit_group(), "UNIT_GROUP_USER");
    model->set_unit("length", "km");
    EXPECT_EQ(model->get_current_dim("length"), "km");
    expect_item_factors(*model);

    EXPECT_EQ(thrown_text<std::invalid_argument>([&] { model->set_unit("colour", "red"); }),
              "colour does not exist");
    EXPECT_EQ(thrown_text<std::invalid_argument>([&] { model->set_unit("length", "furlong"); }),
              "furlong does not exist for length");
    // Both refused calls must leave the chosen unit as it was, so the arguments have to be checked
    // before anything is changed.
    EXPECT_EQ(model->get_current_dim("length"), "km");
}

TEST_F(unit_systems, unit_queries_insert_nothing) {
    auto model = open_case(case_with_units("UNIT_GROUP_SI"));
    flumo_model_test_access access(*model);
    // Makes a dimension that the factor tables know but that has no unit in use. The size is taken
    // after this, as the count that the queries must not change.
    access.current_units().erase("volume");
    const std::size_t in_use = access.current_units().size();

    EXPECT_EQ(model->get_current_dim("pressure_abs"), "Pa");
    // A known dimension without a unit in use has none, and stays without.
    EXPECT_EQ(model->get_current_dim("volume"), "");
    EXPECT_EQ(access.current_units().size(), in_use);
    EXPECT_EQ(model->get_case_units().size(), in_use);
    // Each entry is a pair of dimension and unit, in that order.
    for (const auto& pair : model->get_case_units()) {
        ASSERT_EQ(pair.size(), 2u);
        EXPECT_EQ(access.current_units().at(pair[0]), pair[1]);
    }

    EXPECT_EQ(model->get_possible_dimensions("pressure_abs"),
              (std::vector<std::string>{"Pa", "bar abs", "psia"}));
    // The empty name is refused like any unknown one, and its message then starts with the blank.
    for (const char* unknown : {"colour", ""}) {
        const std::string expected = std::string(unknown) + " does not exist";
        EXPECT_EQ(thrown_text<std::invalid_argument>([&] { model->get_current_dim(unknown); }),
                  expected);
        EXPECT_EQ(
            thrown_text<std::invalid_argument>([&] { model->get_possible_dimensions(unknown); }),
            expected);
    }
    // A lookup with operator[] would have left an empty entry behind for the unknown name, in this
    // table or in the units in use.
    EXPECT_EQ(access.unit_factors().count("colour"), 0u);
    EXPECT_EQ(access.current_units().size(), in_use);
}

} // namespace
