// Databases that differ from the sample, each loaded in a child process of
// its own: the database is process-wide and keeps its first successful load.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "variant_database.h"

namespace {

using edit = std::function<void(nlohmann::json&)>;
using query = std::function<std::string(flumo_definitions&)>;

// The comma depends on the text gathered so far, not on the position, so an empty list gives an
// empty text and empty parts at the front leave no comma.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : ",") + part;
    }
    return text;
}

// Counts the entries of /proc/self/fd. The directory iterator holds a descriptor of its own while
// it counts, so the number is useful only for comparing two calls.
std::string open_descriptor_count() {
    return std::to_string(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                        std::filesystem::directory_iterator()));
}

// The fixture text is parsed anew on each call, so the edits of one variant cannot leak into the
// next.
std::string variant_bin_dir(const edit& change) {
    nlohmann::json text = sample_definition_text();
    change(text);
    return build_bin_dir(text);
}

// Loads the directory in a child and answers the query there.
std::string ask_in_child(const std::string& bin_dir, const query& ask) {
    // Only the child calls load, so the parent's database stays unloaded for the next case. An
    // exception from load or from the query is not caught here; run_in_child turns it into a text
    // starting with "exception: ", which the callers can compare.
    return run_in_child([&] {
        flumo_definitions* definitions = get_definitions();
        definitions->load(bin_dir);
        return ask(*definitions);
    });
}

// A definition whose template or template set is asked for.
std::string template_of(flumo_definitions& d, const std::string& key,
                        const std::string& description) {
    // A type that cannot be built makes this call throw, while a description that is merely absent
    // gives "none". The two outcomes therefore stay distinguishable in the expected texts.
    const flumo_property_map templates = d.get_property_templates(key);
    const auto found = templates.find(description);
    if (found == templates.end()) {
        return "none";
    }
    const flumo_property& t = found->second;
    // The field letter is wrapped in a string of length one, because adding a char to a string
    // literal would be pointer arithmetic.
    return std::string(1, t.get_property_spec_inp_fld()) + " index " +
           std::to_string(t.get_index()) + " hos " + std::to_string(t.get_hos_index()) + " type '" +
           t.get_input_type_code() + "' list " + joined(t.get_list());
}

TEST(VariantDatabase, BeforeALoadNothingIsKnown) {
    // No load takes place in this child. The four leading digits are the loaded, physical, control
    // and node answers, and the closing 1 says that get_default_mask threw, without fixing the
    // wording of its message.
    const std::string result = run_in_child([] {
        flumo_definitions* d = get_definitions();
        return std::to_string(d->is_loaded()) + std::to_string(d->is_physical_sort("PIPE1")) +
               std::to_string(d->is_control_class("SENSOR")) +
               std::to_string(d->is_node_class("HNODE")) + " " + d->get_bin_directory() + " [" +
               d->type_name_to_key("Pipe") + "] " +
               outcome_of([&] { d->get_property_templates("PIPE1"); }) + " / " +
               std::to_string(outcome_of([&] { d->get_default_mask("PIPE1"); }) != "no exception");
    });
    EXPECT_EQ(result, "0000 ./flumodef.dat [] exception: PIPE1 does not exist in Flumodef / 1");
}

TEST(VariantDatabase, FailedLoadLeavesNoListsAndNoOpenFile) {
    // Without the TABLE_TYPES group the fixture tool still builds a file, but loading it fails.
    const std::string bad =
        variant_bin_dir([](nlohmann::json& t) { remove_group(t, "TABLE_TYPES"); });
    const std::string result = run_in_child([&] {
        flumo_definitions* d = get_definitions();
        // Both counts are taken in the same child around the failing load, so a file that load
        // left open would show up as a difference.
        const std::string before = open_descriptor_count();
        const std::string failure = outcome_of([&] { d->load(bad); });
        const std::string after = open_descriptor_count();
        // Expected is "1 000 [] no handle left": the load threw, then the loaded, physical and
        // control answers are all 0 and the type name has no key. PIPE1 and SENSOR would answer 1
        // if lists from the failed load had survived.
        std::string text =
            std::to_string(failure != "no exception") + " " + std::to_string(d->is_loaded()) +
            std::to_string(d->is_physical_sort("PIPE1")) +
            std::to_string(d->is_control_class("SENSOR")) + " [" + d->type_name_to_key("Pipe") +
            "] " + (before == after ? "no handle left" : before + " -> " + after);
        // The next load starts afresh and may succeed.
        d->load(sample_bin_dir());
        // After the second load the expected "11 1" means loaded, PIPE1 known again, and the
        // directory now that of the sample, not of the failed attempt.
        return text + " / " + std::to_string(d->is_loaded()) +
               std::to_string(d->is_physical_sort("PIPE1")) + " " +
               std::to_string(d->get_bin_directory() == sample_bin_dir());
    });
    EXPECT_EQ(result, "1 000 [] no handle left / 11 1");
}

TEST(VariantDatabase, DatabaseIsFoundInAnyLetterCaseAndDirectoryGetsItsSeparator) {
    const std::string bin_dir = variant_bin_dir([](nlohmann::json&) {});
    // The lower case name is gone after the rename, so the load can succeed only by matching the
    // upper case one.
    std::filesystem::rename(bin_dir + "flumodef.dat", bin_dir + "FLUMODEF.DAT");
    // The directory from build_bin_dir ends in a slash. It is cut off here, and the query compares
    // the stored directory with the uncut one to see that load put it back.
    const std::string without_separator = bin_dir.substr(0, bin_dir.size() - 1);
    const std::string result = ask_in_child(without_separator, [&](flumo_definitions& d) {
        return std::to_string(d.is_loaded()) + " " +
               std::to_string(d.get_bin_directory() == bin_dir) + " " +
               d.type_name_to_key("Tee piece");
    });
    EXPECT_EQ(result, "1 1 TEE1");
}

TEST(VariantDatabase, LookupsChooseTheKindInTheirOwnOrder) {
    // HNODE is made a node, a control and a physical type at once.
    const std::string bin_dir = variant_bin_dir([](nlohmann::json& t) {
        // HNODE keeps its own node group and gains the control groups of SENSOR and the physical
        // groups of TEE1 under its prefix.
        copy_groups(t, "SENSOR", "HNODE");
        copy_groups(t, "TEE1", "HNODE");
        // Each kind gets a mask of its own, and node and control also differ in their conversion
        // key, so the answer itself tells which kind was consulted: "node" can only come from
        // HNODE_NOD.
        set_value(t, "HNODE_NOD", "Default_mask", 1, "node");
        set_value(t, "HNODE_NOD", "Convert2key", 1, "NODEKEY");
        set_value(t, "HNODE_CTR", "Default_mask", 1, "ctrl");
        set_value(t, "HNODE_CTR", "Convert2key", 1, "CTRLKEY");
        // The control copy gets a name of its own, so that "Sensor" cannot lead to HNODE through
        // the control groups.
        set_value(t, "HNODE_CTR", "Type_name", 1, "Control twin");
        set_value(t, "HNODE_GEN", "Default_mask", 1, "phys");
        // "Sensor" now belongs to the physical HNODE as well as to the control class SENSOR. The
        // expected key HNODE shows that physical types are searched before control ones.
        set_value(t, "HNODE_GEN", "Type_name", 1, "Sensor");
        nlohmann::json& controls = group_of(t, "C_COMP_AVAILABLE");
        // Copied groups alone do not list HNODE as a control class; its name must also stand in
        // the class list, and the count is taken from the list after the append so that the two
        // agree.
        controls["data"]["Class_name"].push_back("HNODE");
        controls["attributes"]["N_avail_C_class"] = controls["data"]["Class_name"].size();
        nlohmann::json& junctions = group_of(t, "H_COMP_AVAILABLE")["data"];
        // These indexes count from 0, unlike the cells of set_value: the fifth class gets three
        // sorts, and HNODE takes the third place.
        junctions["N_sorts"][4] = 3;
        junctions["Class_sorts"][4][2] = "HNODE";
        // A node type and a control type of one name; two physical types of one name.
        set_value(t, "HEATNODE_NOD", "Type_name", 1, "Signal splitter");
        // CROSS1 now shares its name with TEE1, and the expected CROSS1 shows that the later of
        // two physical types is returned.
        set_value(t, "CROSS1_GEN", "Type_name", 1, "Tee piece");
    });
    const struct {
        const char* what;
        query ask;
        std::string expected;
    } cases[] = {
        {"mask: node first", [](auto& d) { return d.get_default_mask("HNODE"); }, "node"},
        {"convert key: node first", [](auto& d) { return d.get_convert2key("HNODE"); }, "NODEKEY"},
        {"type name: physical before control", [](auto& d) { return d.type_name_to_key("Sensor"); },
         "HNODE"},
        {"type name: node before control",
         [](auto& d) { return d.type_name_to_key("Signal splitter"); }, "HEATNODE"},
        {"type name: later physical type", [](auto& d) { return d.type_name_to_key("Tee piece"); },
         "CROSS1"},
        {"spec counts: physical first",
         [](auto& d) {
             // The counts are turned into text because a child can hand back only a string;
             // "2,0,0" stands for three numbers.
             std::vector<std::string> counts;
             for (int count : d.get_spec_counts("HNODE")) {
                 counts.push_back(std::to_string(count));
             }
             return joined(counts);
         },
         "2,0,0"},
        {"field letters: control first",
         [](auto& d) {
             // The first two letters are joined without a separator, so "CR" means C followed by
             // R.
             const auto letters = d.get_input_field_letters("HNODE");
             return letters[0] + letters[1];
         },
         "CR"},
        {"sensor quantities: physical first",
         [](auto& d) { return joined(d.get_sensor_quantities("HNODE")); }, "Head,Discharge,Time"},
        {"templates: physical first", [](auto& d) { return template_of(d, "HNODE", "Head 3"); },
         "G index 4 hos 0 type ' ' list "},
        {"every kind",
         [](auto& d) {
             return std::to_string(d.is_physical_sort("HNODE")) +
                    std::to_string(d.is_control_class("HNODE")) +
                    std::to_string(d.is_node_class("HNODE"));
         },
         "111"},
    };
    // Every case forks its own child and loads the same directory again, so no answer can depend
    // on what an earlier case made the database build.
    for (const auto& c : cases) {
        EXPECT_EQ(ask_in_child(bin_dir, c.ask), c.expected) << c.what;
    }
}

TEST(VariantDatabase, RepeatedDescriptionsAndBlankFields) {
    const std::string bin_dir = variant_bin_dir([](nlohmann::json& t) {
        // A second "Length" now stands in cell 3, which is index 2. The expected index 1 is that
        // of cell 2, so for physical types the record met first is kept.
        set_value(t, "PIPE1_HIS", "Spec_descr", 3, "Length");    // was "Cross section"
        // Here the repeated description is put in cell 2, and the expected index 1 is that very
        // cell: for controls, as for nodes in the next edit, the later record replaces the earlier
        // one.
        set_value(t, "SENSOR_CTR", "Spec_descr", 2, "Quantity"); // was "Meas location"
        set_value(t, "HNODE_NOD", "Spec_descr", 2, "Elevation"); // was "Demand"
        set_value(t, "PIPE1_HIS", "Input_type_code", 1, "");
        set_value(t, "ZNODE_NOD", "Comp_sp_inp_fld", 1, "");
        // With no control inputs the expected text is "R none": one letter is still reported, but
        // the template "Factor 1" is gone.
        set_attribute(t, "SIGSPLIT_CTR", "N_ctr_specs", 0);
        // Both input counts of VLV1 are set to 0 for the last case, which expects no action table
        // at all.
        set_attribute(t, "VLV1_HIS", "N_his_com", 0);
        set_attribute(t, "VLV1_HIS", "N_his_ope", 0);
    });
    const struct {
        const char* what;
        query ask;
        std::string expected;
    } cases[] = {
        {"physical: the first record wins",
         [](auto& d) { return template_of(d, "PIPE1", "Length"); },
         "R index 1 hos 0 type 'M' list "},
        {"control: the later record wins",
         [](auto& d) { return template_of(d, "SENSOR", "Quantity"); },
         "R index 1 hos 1 type 'M' list "},
        {"node: the later record wins",
         [](auto& d) { return template_of(d, "HNODE", "Elevation"); },
         "R index 1 hos 0 type 'J' list "},
        {"blank input type code", [](auto& d) { return template_of(d, "PIPE1", "Geometry input"); },
         "C index 0 hos 0 type ' ' list Length,l-h,xyz,xyz dif"},
        {"blank field letter",
         [](auto& d) { return "[" + d.get_input_field_letters("ZNODE")[0] + "]"; }, "[ ]"},
        {"blank field letter makes no table",
         [](auto& d) { return outcome_of([&] { d.get_property_templates("ZNODE"); }); },
         "exception: Salt load is not a table"},
        {"no control inputs: one letter",
         [](auto& d) {
             // The letters come back through the reference parameter, so the vector must exist
             // before the call; joining them would show a second letter after a comma.
             std::vector<std::string> letters;
             d.get_ctrl_input_field_letters("SIGSPLIT", letters);
             return joined(letters) + " " + template_of(d, "SIGSPLIT", "Factor 1");
         },
         "R none"},
        {"no inputs: no action table",
         [](auto& d) { return template_of(d, "VLV1", "Action table"); }, "none"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ask_in_child(bin_dir, c.ask), c.expected) << c.what;
    }
}

TEST(VariantDatabase, BadCountsAndKeysAreRefusedWithTheirType) {
    // Each row has its own edit and so its own database. The count limits are tested one above the
    // highest accepted value, for example 251 against 250 or 17 against 16. Only the first row
    // fails in load itself, so its query returns "loaded" to make a missing refusal visible; in
    // the other rows the load succeeds and the request for the type is refused. Indexes in the
    // messages count from 0, so index 1 is already beyond a list of one entry.
    const struct {
        const char* what;
        edit change;
        query ask;
        std::string expected; // part of the outcome
    } cases[] = {
        {"too many sorts", [](auto& t) { set_value(t, "H_COMP_AVAILABLE", "N_sorts", 1, 251); },
         [](auto&) { return std::string("loaded"); },
         "physical class PIPE has N_sorts 251, outside 0 to 250"},
        {"too many points", [](auto& t) { set_value(t, "TEE1_GEN", "H_node_count", 1, 5); },
         [](auto& d) { return outcome_of([&] { d.get_property_templates("TEE1"); }); },
         "type TEE1 has H_node_count 5, outside 0 to 4"},
        {"too many choices", [](auto& t) { set_value(t, "PIPE1_HIS", "N_toggle_fields", 1, 11); },
         [](auto& d) { return outcome_of([&] { d.get_property_templates("PIPE1"); }); },
         "type PIPE1 has N_toggle_fields in \"Geometry input\" 11, outside 0 to 10"},
        {"too many output channels",
         [](auto& t) { set_value(t, "SIGSPLIT_CTR", "N_output_chanl", 1, 17); },
         [](auto& d) { return outcome_of([&] { d.get_property_templates("SIGSPLIT"); }); },
         "type SIGSPLIT has N_output_chanl 17, outside 0 to 16"},
        {"too many input channels",
         [](auto& t) { set_value(t, "PIDCTRL_CTR", "N_input_chanl", 1, 17); },
         [](auto& d) { return outcome_of([&] { d.get_num_input_channels("PIDCTRL"); }); },
         "type PIDCTRL has N_input_chanl 17, outside 0 to 16"},
        {"too many common inputs", [](auto& t) { set_attribute(t, "PIPE1_HIS", "N_his_com", 37); },
         [](auto& d) {
             // Two different requests run in the same child, because the template build and the
             // specification counts must both refuse the count of 37. The expected text ends
             // inside the second message, which the substring search allows.
             return outcome_of([&] { d.get_property_templates("PIPE1"); }) + " / " +
                    outcome_of([&] { d.get_spec_counts("PIPE1"); });
         },
         "type PIPE1 has N_his_com 37, outside 0 to 36 / exception: Definition database: type "
         "PIPE1 has N_his_com 37"},
        {"too many control inputs",
         [](auto& t) { set_attribute(t, "PIDCTRL_CTR", "N_ctr_specs", 37); },
         [](auto& d) { return outcome_of([&] { d.build_ctrl_input_templates("PIDCTRL"); }); },
         "type PIDCTRL has N_ctr_specs 37, more than 36"},
        {"count beyond the cells",
         [](auto& t) { set_attribute(t, "PIPE1_HOS", "N_hydr_out_specs", 5); },
         [](auto& d) { return outcome_of([&] { d.get_property_templates("PIPE1"); }); },
         "type PIPE1 counts 5 records in PIPE1_HOS, which holds 2 cells"},
        {"calculated specification index",
         [](auto& t) { set_value(t, "PIPE1_HCS", "Spec_descr", 2, "Pipe element count"); },
         [](auto& d) { return outcome_of([&] { d.get_property_templates("PIPE1"); }); },
         "type PIPE1 has the calculated specification \"Pipe element count\" at index 1, beyond "
         "its 1 calculated specifications"},
        {"output index", [](auto& t) { set_value(t, "PIPE1_HOS", "Spec_descr", 1, "Length"); },
         [](auto& d) { return outcome_of([&] { d.get_property_templates("PIPE1"); }); },
         "type PIPE1 has the output \"Friction loss\" at output index 1, beyond its 1 outputs"},
        {"unknown column type",
         [](auto& t) { set_value(t, "PIPE1_HIS", "Table_type_key", 12, "NOPE"); },
         [](auto& d) { return outcome_of([&] { d.get_property_templates("PIPE1"); }); },
         "type PIPE1 gives \"Profile\" the unknown table type key \"NOPE\""},
        {"column record without columns",
         [](auto& t) { set_value(t, "PIPE1_HIS", "Comp_sp_inp_fld", 13, "R"); },
         [](auto& d) { return outcome_of([&] { d.get_property_templates("PIPE1"); }); },
         "type PIPE1 gives the table \"Profile\" a record with the input field letter 'R'"},
        {"unknown action table type",
         [](auto& t) { set_value(t, "VLV1_GEN", "Table_type_key", 1, "NOPE"); },
         [](auto& d) { return outcome_of([&] { d.get_property_templates("VLV1"); }); },
         "type VLV1 gives its action table the unknown table type key \"NOPE\""},
        {"letter of no kind", [](auto& t) { set_value(t, "PIPE1_HIS", "Comp_sp_inp_fld", 2, "X"); },
         [](auto& d) { return outcome_of([&] { d.get_property_templates("PIPE1"); }); },
         "exception: Length is not a table"},
        {"unknown point quantity",
         [](auto& t) {
             // This element holds several values per cell, so the whole cell is replaced by a flat
             // array of four. The message names X for the given "PX": the first character is not
             // part of the name looked up. The node case with "HX" reads the same way.
             set_value(t, "PIPE1_GEN", "Glob_rest_quant", 1, {"PX", "PC", "", ""});
         },
         [](auto& d) {
             // A failed build keeps nothing, so every request fails alike.
             return outcome_of([&] { d.get_property_templates("PIPE1"); }) + " / " +
                    outcome_of([&] { d.get_property_templates("PIPE1"); });
         },
         "exception: Cannot find X in global quantity list / exception: Cannot find X in global "
         "quantity list"},
        {"unknown node quantity",
         [](auto& t) { set_value(t, "HNODE_NOD", "Node_outp_quant", 1, "HX"); },
         [](auto& d) { return outcome_of([&] { d.get_property_templates("HNODE"); }); },
         "exception: Cannot find X in node output quantity list"},
        {"unknown unit key", [](auto& t) { set_value(t, "UNIT_GROUP_UK", "Unit_key", 1, "NOPE"); },
         [](auto& d) { return outcome_of([&] { d.get_unit_descriptions("UNIT_GROUP_UK"); }); },
         "unit system UNIT_GROUP_UK names the unknown unit key NOPE for acceleration"},
    };
    for (const auto& c : cases) {
        // The database is built in the parent, where a failing fixture tool would throw and stop
        // the test; only loading and asking happen in the child.
        const std::string result = ask_in_child(variant_bin_dir(c.change), c.ask);
        // Searching for a part leaves the rest of the message free to change, such as the
        // "exception: " prefix. The full result is printed on failure, since the expected part
        // alone would not show what came back.
        EXPECT_NE(result.find(c.expected), std::string::npos) << c.what << ": " << result;
    }
}

} // namespace
