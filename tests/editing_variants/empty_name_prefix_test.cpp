// Default names of types whose name prefix is empty: the key number alone.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "model/flumo_model.h"
#include "variant_database.h"

// Builds a database in which two name prefixes are empty, then adds components and nodes to a
// copied case and compares the specs they get. The model runs in a child process, which hands its
// findings back as one string.
TEST(empty_name_prefix_test, the_default_name_is_the_number_alone) {
    nlohmann::json text = sample_definitions_text();
    group_named(text, "TEE1_GEN")["data"]["Name_prefix"][0] = "";
    group_named(text, "HNODE_NOD")["data"]["Name_prefix"][0] = "";
    const std::string bin = build_bin_directory(text, "empty_name_prefix");
    const std::string case_path = bin + "case.hyi";
    std::filesystem::copy_file(std::string(FLUMO_SAMPLE_BIN) + "untitled.hyi", case_path,
                               std::filesystem::copy_options::overwrite_existing);
    const std::string names = run_in_child([&] {
        flumo_model model(case_path, bin);
        std::string text;
        auto note = [&text](const flumo_item& item) {
            text += std::to_string(item.get_key()) + ":'" + item.get_complete_name_spec() + "' ";
        };
        // Takes key 1 but the name 4. The spec is prefix, space and name, so an empty prefix
        // leaves the leading space in ' 4'.
        note(model.add_component("Tee piece", {0.0f, 0.0f}, "4"));
        note(model.add_node("Hydraulic node", {0.0f, 0.0f}));
        note(model.add_component("Tee piece", {0.0f, 0.0f}));
        // Key 4: the spec " 4" is the named tee's, so the name goes on to 5.
        note(model.add_component("Tee piece", {0.0f, 0.0f}));
        return text;
    });
    EXPECT_EQ(names, "1:' 4' 2:' 2' 3:' 3' 4:' 5' ");
}
