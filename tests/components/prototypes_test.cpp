/*
 * Checks the prototypes that the definitions hand out by key: what they contain, that repeated
 * requests give the same object, and that a failed request fails again. Two tables hold the
 * expected component and node prototypes; they serve to compare contents and also to request many
 * prototypes while a pointer to one is held. The tests work on the one database behind
 * get_definitions, so they must leave its prototypes unchanged, and the test that sets a key and a
 * name does so on a copy.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components_fixture.h"
#include "container/vexis_exception.h"
#include "definitions/flumo_definitions.h"
#include "items/flumo_component.h"
#include "items/flumo_node.h"

namespace {

// clang-format off
const std::vector<expected_component> component_prototype_cases = {
    {-999, "Unrefrnc", "", "", "PIPE1", "Pipe", physical, "PIPE", "Pipe", "", "",
     18, 1, 2, 2, false, "", 0, 0, {"HQ", "HQ", "", ""}, {"Profile", "Head"}, {}},
    {-999, "Unrefrnc", "", "", "PIPE0", "Pipe", physical, "PIPE", "Pipe (old input)", "X", "PIPE1",
     2, 0, 0, 2, false, "", 0, 0, {"HQ", "HQ", "", ""}, {"Inner diameter"}, {"Profile"}},
    {-999, "Unrefrnc", "", "", "VLV1", "Valve", physical, "VALVE", "Control valve", "", "",
     2, 3, 0, 2, true, "signal", 0, 0, {"HQ", "HQ", "", ""}, {"Action table"}, {"Head"}},
    {-999, "Unrefrnc", "", "", "LEAK1", "Leak", physical, "LEAK", "Leak", "P", "",
     1, 0, 0, 1, false, "", 0, 0, {"HQ", "", "", ""}, {"Leak area"}, {}},
    {-999, "Unrefrnc", "", "", "SENSOR", "Sensor", control, "", "Sensor", "", "",
     0, 0, 0, 1, false, "", 1, 1, {"", "", "", ""}, {"Quantity"}, {}},
    {-999, "Unrefrnc", "", "", "PIDCTRL", "PID", control, "", "PID controller", "", "",
     0, 0, 0, 0, false, "", 3, 1, {"", "", "", ""}, {"Setpoint table"}, {}},
    {-999, "Unrefrnc", "", "", "SIGSPLIT", "Split", control, "", "Signal splitter", "", "",
     0, 0, 0, 0, false, "", 1, 3, {"", "", "", ""}, {"Output channel 3"}, {"Output channel"}},
};
// clang-format on

struct node_prototype_case {
    // The class sort key by which the prototype is requested, not the numeric key of an item.
    std::string key;
    std::string name_prefix;
    std::string type_name;
    std::string core_quantity;
    // A single property stands for the whole list of the type.
    std::string some_property;
};

const std::vector<node_prototype_case> node_prototype_cases = {
    {"HNODE", "Node", "Hydraulic node", "HQ", "Elevation"},
    {"HEATNODE", "HNode", "Heat node", "T", "Initial temperature"},
    {"ZNODE", "ZNode", "Zoutlek node", "Z", "Salt load"},
};

using prototypes_test = sample_definitions_test;

} // namespace

TEST_F(prototypes_test, component_prototypes_carry_their_type_and_no_case_data) {
    for (const expected_component& want : component_prototype_cases) {
        SCOPED_TRACE(want.class_sort_key);
        // The sort key is both the request and an expected value, so a prototype of the wrong type
        // is noticed.
        expect_component(get_definitions()->get_component_prototype(want.class_sort_key), want);
    }
}

TEST_F(prototypes_test, node_prototypes_carry_their_type_and_no_case_data) {
    for (const node_prototype_case& c : node_prototype_cases) {
        SCOPED_TRACE(c.key);
        const flumo_node& p = get_definitions()->get_node_prototype(c.key);
        EXPECT_EQ(p.get_class_sort_key(), c.key);
        EXPECT_EQ(p.get_item_type(), node);
        EXPECT_EQ(p.get_name_prefix(), c.name_prefix);
        EXPECT_EQ(p.get_type_name(), c.type_name);
        EXPECT_EQ(p.get_core_quants(), c.core_quantity);
        EXPECT_EQ(p.get_default_mask(), "");
        EXPECT_EQ(p.get_convert2component(), "");
        EXPECT_TRUE(p.contains_property(c.some_property));
        // "Unrefrnc" is the key text of an item without a key of its own; the component rows pair
        // it with -999.
        EXPECT_EQ(p.get_key_as_string(), "Unrefrnc");
        EXPECT_EQ(p.get_name(), "");
    }
}

TEST_F(prototypes_test, a_prototype_stays_the_same_object_while_others_are_built) {
    flumo_definitions& definitions = *get_definitions();
    // Addresses are kept because the test is about identity: a caller may hold on to a prototype
    // while others are requested. The loops also ask for PIPE1 and HNODE again, as both stand in
    // the tables.
    flumo_component* const pipe = &definitions.get_component_prototype("PIPE1");
    flumo_node* const hub = &definitions.get_node_prototype("HNODE");
    for (const expected_component& c : component_prototype_cases) {
        definitions.get_component_prototype(c.class_sort_key);
    }
    for (const node_prototype_case& c : node_prototype_cases) {
        definitions.get_node_prototype(c.key);
    }
    EXPECT_EQ(&definitions.get_component_prototype("PIPE1"), pipe);
    EXPECT_EQ(&definitions.get_node_prototype("HNODE"), hub);
    // Reading through the pointers taken at the start shows that the objects there still have
    // their contents, not just their addresses.
    EXPECT_EQ(pipe->get_type_name(), "Pipe");
    EXPECT_EQ(hub->get_type_name(), "Hydraulic node");

    // A copy is a new item of the type; the prototype does not change with it.
    flumo_component copy = *pipe;
    copy.set_comp_key(7);
    copy.set_name("P7");
    EXPECT_EQ(pipe->get_key(), -999);
    EXPECT_EQ(pipe->get_name(), "");
    // The copy keeps the properties of its type under its new key and name.
    EXPECT_TRUE(copy.contains_property("Profile"));
}

TEST_F(prototypes_test, a_failed_build_stores_nothing_and_fails_again) {
    flumo_definitions& definitions = *get_definitions();
    // The second attempt is the real check. Had the first one left a half-built prototype under
    // the key, the second would find it and return it instead of throwing.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        EXPECT_EQ(thrown_text<std::invalid_argument>(
                      [&] { definitions.get_component_prototype("NOSUCH"); }),
                  "NOSUCH does not exist in Flumodef");
        // A node key passes the templates and then lacks the control group.
        EXPECT_THROW(definitions.get_component_prototype("HNODE"), vexis_exception);
        // A physical key has no node group.
        EXPECT_THROW(definitions.get_node_prototype("PIPE1"), vexis_exception);
    }
}
