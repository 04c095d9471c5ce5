// The cache of unit factors that a walk over many items sets: each factor it
// sets is the one the unit tables give for the property's dimension text,
// whatever the cache met before at the same position or the same address.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "items/flumo_property.h"
#include "model/unit_factor_cache.h"

namespace {

const flumo_unit_tables tables = {
    {"Length", {{"m", 1.0f}, {"ft", 0.3048f}}},
    {"Pressure", {{"Pa", 1.0f}, {"bar", 100000.0f}}},
    {"Volume", {{"m3", 1.0f}, {"l", 0.001f}}},
};
const flumo_units_in_use units = {{"Length", "ft"}, {"Pressure", "bar"}, {"Volume", "l"}};

// A property with type data of its own, of the dimension.
flumo_property property_of(const std::string& dimension) {
    flumo_property property;
    property.set_unit_dim(dimension);
    return property;
}

TEST(unit_factor_cache, each_factor_is_the_one_of_the_dimension_text) {
    struct step {
        const char* label;
        const char* dimension;
        std::size_t position;
        float factor;
    };
    // One walk over the properties of several items.
    const std::vector<step> steps = {
        {"first of its dimension", "Length", 0, 0.3048f},
        {"another dimension at the next position", "Pressure", 1, 100000.0f},
        {"the dimension of position 0 again, in other type data", "Length", 0, 0.3048f},
        {"another dimension at a position that held one", "Volume", 0, 0.001f},
        {"a known dimension at a new position", "Pressure", 5, 100000.0f},
        {"a dimension without a unit in use", "Mass", 1, 1.0f},
        {"a dimension the tables do not know", "", 2, 1.0f},
    };
    unit_factor_cache factors(tables, units);
    for (const step& s : steps) {
        SCOPED_TRACE(s.label);
        flumo_property property = property_of(s.dimension);
        factors.apply(property, s.position);
        EXPECT_EQ(property.get_unit_factor(), s.factor);
        EXPECT_EQ(property.get_unit_factor(), property.unit_factor_in(tables, units));
    }
}

// The dimension text of a property whose type data are its own changes in
// place: the cache goes by the text, not by where it sits.
TEST(unit_factor_cache, a_dimension_changed_in_place_takes_its_own_factor) {
    unit_factor_cache factors(tables, units);
    flumo_property property = property_of("Length");
    const std::string* before = &property.unit_dim_in_type_data();
    factors.apply(property, 0);
    ASSERT_EQ(property.get_unit_factor(), 0.3048f);

    property.set_unit_dim("Pressure");
    ASSERT_EQ(&property.unit_dim_in_type_data(), before) << "the fixture needs a change in place";
    factors.apply(property, 0);
    EXPECT_EQ(property.get_unit_factor(), 100000.0f);
}

} // namespace
