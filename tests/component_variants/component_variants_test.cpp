/*
 * Checks how the definitions and the components built from them react to unusual databases. Each
 * test edits the JSON text of the sample database, builds it into a bin directory of its own and
 * loads that in a child process. The child packs its findings into one string, which the parent
 * compares, so the altered definitions do not stay loaded for other tests.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "definitions/flumo_definitions.h"
#include "items/flumo_component.h"
#include "variant_database.h"

namespace {

// Ends each name with ";" instead of separating them, so an empty name would still show in the
// result and an empty list gives an empty text.
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += name + ";";
    }
    return text;
}

// Replaces the first mask of the group; group_named returns a reference, so the change lands in
// the caller's text.
void set_default_mask(nlohmann::json& text, const std::string& group, const std::string& mask) {
    group_named(text, group)["data"]["Default_mask"][0] = mask;
}

} // namespace

TEST(component_variants_test, offered_lists_leave_out_every_masked_type_of_each_kind) {
    nlohmann::json text = sample_definitions_text();
    set_default_mask(text, "RES1_GEN", "S");
    set_default_mask(text, "CROSS1_GEN", "XP");
    set_default_mask(text, "SIGSPLIT_CTR", "S");
    set_default_mask(text, "SENSOR_CTR", "X");
    set_default_mask(text, "ZNODE_NOD", "P");
    // The mask "AB" does not hide its type: "Heat node" is still in the expected list.
    set_default_mask(text, "HEATNODE_NOD", "AB");
    const std::string bin = build_bin_directory(text, "masks");
    const std::string lists = run_in_child([&] {
        flumo_definitions& definitions = *get_definitions();
        definitions.load(bin);
        return joined(definitions.get_possible_phys_comp_type()) + "|" +
               joined(definitions.get_possible_ctrl_comp_type()) + "|" +
               joined(definitions.get_possible_node_type());
    });
    EXPECT_EQ(lists, "Pipe;Control valve;Multi species supplier tank;Tee piece;Supplier;|"
                     "PID controller;|Hydraulic node;Heat node;");
}

// A quantity without a name gives a pipe-wide property with an empty
// description; building the pipe must not look at its last character.
TEST(component_variants_test, a_pipe_with_a_nameless_quantity_is_built) {
    nlohmann::json text = sample_definitions_text();
    nlohmann::json& quantities = group_named(text, "GLOBAL_QUANTITIE");
    // The count goes up by one to match the one entry appended to each of the four lists below.
    quantities["attributes"]["N_avail_quants"] =
        quantities["attributes"]["N_avail_quants"].get<int>() + 1;
    quantities["data"]["Quantity_symbol"].push_back("E");
    quantities["data"]["Quantity_name"].push_back("");
    quantities["data"]["HYO_postfix"].push_back("NONAME");
    quantities["data"]["Unit_dimension"].push_back("dimless");
    group_named(text, "PIPE1_GEN")["data"]["Glob_rest_quant"][0][0] = "PCE";
    const std::string bin = build_bin_directory(text, "nameless_quantity");
    const std::string outcome = run_in_child([&] {
        get_definitions()->load(bin);
        flumo_component pipe(7, "PIPE", "PIPE1", "Pipe", "P7", physical, "PIPE", "Pipe");
        return std::to_string(pipe.contains_property("")) + " " +
               std::to_string(pipe.get_property("").get_number_of_elements());
    });
    // "1" says that the property with the empty name exists, "0" that it has no elements.
    EXPECT_EQ(outcome, "1 0");
}
