// The model's queries over a small network placed straight into its maps.
#include <cstdint>
#include <functional>
#include <stdexcept>

#include "model/flumo_model.h"
#include "model_fixture.h"
#include "model_test_access.h"

namespace {

// Puts a known network into an otherwise empty case: three physical components, one control
// component, two nodes and one signal line, with key numbers 1 to 7. Some of them are left out of
// the name indexes, so the tests can tell an answer from an index from one found by a scan.
class queries : public model_fixture {
  protected:
    void SetUp() override {
        // The base class has to run first, because it creates the directory that copy_of_template
        // writes into.
        model_fixture::SetUp();
        model = std::make_unique<flumo_model>(copy_of_template("case.hyi"), sample_bin());
        flumo_model_test_access access(*model);

        // PIPE P2 and HNODE N2 are left out of the name indexes on purpose.
        add_physical(access, 1, "PIPE1", "PIPE", "P1", "PIPE", true);
        add_physical(access, 2, "VLV1", "VALVE", "V1", "VALVE", true);
        add_physical(access, 3, "PIPE1", "PIPE", "P2", "PIPE", false);
        // emplace returns an iterator to the stored item, so the reference is to the model's own
        // sensor and the keyword added below lands there, not on a copy. The sensor is not entered
        // in a name index either.
        auto& sensor = access.control_components()
                           .emplace("C0000004", flumo_component(4, "Sensor", "SENSOR", "SENSOR",
                                                                "S1", control, "", "Sensor"))
                           .first->second;
        add_node(access, 5, "N1", true);
        add_node(access, 6, "N2", false);
        auto& line =
            access.signal_lines().emplace("S0000007", flumo_sig_line(7, "L1")).first->second;

        // One item of each kind gets the same keyword, the sensor included, so a query that mixes
        // up the kinds returns too much.
        access.physical_components().at("H0000001").add_keyword("route");
        sensor.add_keyword("route");
        access.nodes().at("N0000005").add_keyword("route");
        line.add_keyword("route");
    }

    static void add_physical(flumo_model_test_access& access, int key, const char* sort_key,
                             const char* prefix, const char* name, const char* physcomp_type,
                             bool indexed) {
        // The fixed zeros leave room for one digit: key 1 gives "H0000001", with eight characters.
        // A key of 10 or more would come out too long and sort in the wrong place.
        const std::string key_text = "H000000" + std::to_string(key);
        auto& component =
            access.physical_components()
                .emplace(key_text, flumo_component(key, prefix, sort_key, prefix, name, physical,
                                                   physcomp_type, prefix))
                .first->second;
        if (indexed) {
            // The index is given the component stored in the map, not the temporary it was built
            // from.
            access.phys_comp_index().enter(component);
        }
    }

    static void add_node(flumo_model_test_access& access, int key, const char* name, bool indexed) {
        const std::string key_text = "N000000" + std::to_string(key);
        auto& node = access.nodes()
                         .emplace(key_text, flumo_node(key, "Hydraulic node", "HNODE", "HNODE",
                                                       name, "Hydraulic node"))
                         .first->second;
        // A node that is not entered still appears in lists and existence tests, but get_node does
        // not find it.
        if (indexed) {
            access.node_index().enter(node);
        }
    }

    // Turns a list of item pointers into their full names, so that the pointer queries can be
    // compared with the name queries.
    template <typename Item>
    static std::vector<std::string> specs(const std::vector<Item*>& items) {
        std::vector<std::string> result;
        for (Item* item : items) {
            result.push_back(item->get_complete_name_spec());
        }
        return result;
    }

    // Built in SetUp and not as a plain member, because the directory and the case file do not
    // exist when the fixture is constructed. It is destroyed after TearDown, so the case file is
    // removed while the model still has it open, which POSIX systems allow.
    std::unique_ptr<flumo_model> model;
};

using names = std::vector<std::string>;

TEST_F(queries, ListsRunPhysicalThenControlInKeyOrder) {
    // The order is that of the key texts, not of the names: P2 has key 3 and so comes after V1
    // with key 2. The sensor follows because control components are appended after the physical
    // ones.
    EXPECT_EQ(model->get_all_components_str(),
              (names{"PIPE P1", "VALVE V1", "PIPE P2", "SENSOR S1"}));
    EXPECT_EQ(specs(model->get_all_components()), model->get_all_components_str());
    EXPECT_EQ(specs(model->get_all_pipes()), (names{"PIPE P1", "PIPE P2"}));
    EXPECT_EQ(model->get_all_nodes_str(), (names{"HNODE N1", "HNODE N2"}));
    EXPECT_EQ(specs(model->get_all_nodes()), model->get_all_nodes_str());
    EXPECT_EQ(model->get_all_signal_lines_str(), (names{"Signal L1"}));
    EXPECT_EQ(specs(model->get_all_signal_lines()), model->get_all_signal_lines_str());

    // The lists point at the model's own items.
    EXPECT_EQ(model->get_all_components()[0], &model->get_component("PIPE P1"));
    EXPECT_EQ(model->get_all_nodes()[0], &model->get_node("HNODE N1"));
}

TEST_F(queries, KeywordQueriesCoverPhysicalComponentsNodesAndLines) {
    struct keyword_case {
        const char* keyword;
        names components;
        names nodes;
        names lines;
    };
    // A keyword must match in full and in case: neither "Route" nor the shorter "rout" finds the
    // items marked "route". Queries without a match give empty lists and do not throw.
    const keyword_case cases[] = {
        // The sensor has the keyword too, but control components are never returned.
        {"route", {"PIPE P1"}, {"HNODE N1"}, {"Signal L1"}},
        {"Route", {}, {}, {}},
        {"rout", {}, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(model->get_components_name_with_keyword(c.keyword), c.components) << c.keyword;
        EXPECT_EQ(specs(model->get_components_with_keyword(c.keyword)), c.components);
        EXPECT_EQ(model->get_node_names_with_keyword(c.keyword), c.nodes) << c.keyword;
        EXPECT_EQ(specs(model->get_nodes_with_keyword(c.keyword)), c.nodes);
        EXPECT_EQ(model->get_signal_line_names_with_keyword(c.keyword), c.lines) << c.keyword;
        EXPECT_EQ(specs(model->get_signal_lines_with_keyword(c.keyword)), c.lines);
    }
}

TEST_F(queries, LookUpsBySpecFindOrRefuseWithExactTexts) {
    struct lookup_case {
        const char* what;
        std::string spec;
        std::string refusal; // empty: found
    };
    // An empty refusal marks a spec that must be found. P2 and N2 are both left out of their
    // index, yet only P2 is found, because components have a scan to fall back on and nodes do
    // not. The spec is put in front of the refusal text, so the empty spec gives the text alone.
    const lookup_case cases[] = {
        {"component", "PIPE P1", ""},
        {"component", "PIPE P2", ""},   // not indexed: found by the scan
        {"component", "SENSOR S1", ""}, // control components are found by the scan
        {"component", "PIPE P9", "PIPE P9does not exist in FlumoModel object"},
        {"component", "pipe P1", "pipe P1does not exist in FlumoModel object"},
        {"component", "", "does not exist in FlumoModel object"},
        {"node", "HNODE N1", ""},
        {"node", "HNODE N2", "HNODE N2does not exist in FlumoModel object"}, // only the index
        {"signal line", "Signal L1", ""},
        {"signal line", "Signal L9", "Signal L9 not found"},
    };
    for (const auto& c : cases) {
        const std::string what = c.what;
        // Components, nodes and signal lines share the base flumo_item, so one reference type
        // serves all three look-ups and the checks below are written once.
        auto look_up = [&]() -> flumo_item& {
            if (what == "component") {
                return model->get_component(c.spec);
            }
            if (what == "node") {
                return model->get_node(c.spec);
            }
            return model->get_signal_line(c.spec);
        };
        try {
            flumo_item& found = look_up();
            // Reached only when nothing was thrown, so this fails for a spec that should have been
            // refused. The name check then makes sure that the right item came back.
            EXPECT_TRUE(c.refusal.empty()) << c.spec;
            EXPECT_EQ(found.get_complete_name_spec(), c.spec);
        } catch (const std::invalid_argument& refusal) {
            EXPECT_EQ(refusal.what(), c.refusal) << c.spec;
        }
    }
}

// The count a caller may remember look-ups by: each change that may give a
// spec another component, or none, makes it grow; a look-up does not.
TEST_F(queries, ComponentLookUpChangesGrowWithEveryChangeThatMayChangeAnAnswer) {
    flumo_model_test_access access(*model);
    // Looks the component up by key on each call. The key stays the same when the first case
    // changes the name.
    auto pipe = [&]() -> flumo_component& { return access.physical_components().at("H0000001"); };
    struct change_case {
        const char* what;
        std::function<void()> change;
    };
    // The cases run in this order on one model, and each builds on the ones before: the name entry
    // is given up before it is taken again, and the control components are cleared last. None may
    // remove V1, which each round looks up by name and which would throw if it were gone.
    const change_case cases[] = {
        {"rename", [&] { pipe().set_name("P7"); }},
        {"rename a control component",
         [&] { access.control_components().at("C0000004").set_name("S7"); }},
        {"new physical component",
         [&] { add_physical(access, 8, "PIPE1", "PIPE", "P8", "PIPE", false); }},
        {"new control component",
         [&] {
             access.control_components().emplace(
                 "C0000009",
                 flumo_component(9, "Sensor", "SENSOR", "SENSOR", "S9", control, "", "Sensor"));
         }},
        {"name entry given up", [&] { access.physical_components().drop_name_entry(pipe()); }},
        {"name entry taken", [&] { access.phys_comp_index().enter(pipe()); }},
        {"keyword", [&] { pipe().add_keyword("more"); }},
        {"taken out", [&] { access.physical_components().erase("H0000003"); }},
        {"all taken out", [&] { access.control_components().clear(); }},
    };
    for (const auto& c : cases) {
        // These look-ups come before the count is read, so anything they might do to it is not
        // mistaken for an effect of the change.
        model->component_exists(std::string("PIPE P1"));
        model->get_component("VALVE V1");
        model->get_all_components();
        const std::uint64_t before = model->component_lookup_changes();
        // Asks for a name that none of the cases ever creates, so a failed look-up is also shown
        // to leave the count alone.
        model->component_exists(std::string("PIPE P9"));
        EXPECT_EQ(model->component_lookup_changes(), before) << "a look-up, before " << c.what;
        c.change();
        // Only growth is required. One change may raise the count by more than one, so callers
        // should compare for equality with a remembered count and not expect a fixed step.
        EXPECT_GT(model->component_lookup_changes(), before) << c.what;
    }
}

TEST_F(queries, ExistenceTestsBySpecScanAndByObjectCompareKeys) {
    struct exists_case {
        const char* spec;
        bool component;
        bool node;
    };
    const exists_case cases[] = {
        {"PIPE P1", true, false},  {"PIPE P2", true, false},  {"SENSOR S1", true, false},
        {"HNODE N2", false, true}, {"PIPE P9", false, false}, {"Signal L1", false, false},
    };
    for (const auto& c : cases) {
        // The explicit std::string picks the overload that takes a spec, as opposed to the one
        // that takes an object.
        EXPECT_EQ(model->component_exists(std::string(c.spec)), c.component) << c.spec;
        EXPECT_EQ(model->node_exists(std::string(c.spec)), c.node) << c.spec;
    }

    // An object of another model counts when this model holds its key text.
    flumo_component same_key(2, "PIPE", "PIPE1", "PIPE", "other", physical, "PIPE", "PIPE");
    flumo_component other_key(9, "PIPE", "PIPE1", "PIPE", "P1", physical, "PIPE", "PIPE");
    flumo_component control_key(4, "Sensor", "SENSOR", "SENSOR", "x", control, "", "Sensor");
    EXPECT_TRUE(model->component_exists(same_key));
    EXPECT_FALSE(model->component_exists(other_key));
    EXPECT_TRUE(model->component_exists(control_key));
    flumo_node node_same_key(6, "Hydraulic node", "HNODE", "HNODE", "x", "Hydraulic node");
    EXPECT_TRUE(model->node_exists(node_same_key));
    // A default-constructed node stands for no item, and its key matches neither of the two nodes.
    flumo_node default_node;
    EXPECT_FALSE(model->node_exists(default_node));
}

TEST_F(queries, KeyAccessToPhysicalComponents) {
    EXPECT_EQ(&(*model)["H0000002"], &model->get_component("VALVE V1"));
    // The operator covers physical components only, so the key of the sensor is refused just like
    // an unknown or an empty key.
    for (const char* key : {"H0000009", "C0000004", ""}) {
        try {
            (*model)[key];
            FAIL() << key;
        } catch (const std::runtime_error& refusal) {
            EXPECT_STREQ(refusal.what(), "Invalid call to default constructor of flumo_component");
        }
    }
    // Still three physical components and the sensor: a refused key leaves nothing behind, unlike
    // operator[] of a std::map, which inserts a default entry.
    EXPECT_EQ(model->get_all_components().size(), 4u);

    names keys;
    // Iterating over the model visits the same physical components that operator[] and find()
    // reach, in key order. The sensor is missing for that reason, and find() gives end() for its
    // key.
    for (auto& [key, component] : *model) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (names{"H0000001", "H0000002", "H0000003"}));
    EXPECT_EQ(model->find("H0000003")->second.get_complete_name_spec(), "PIPE P2");
    EXPECT_EQ(model->find("C0000004"), model->end());
}

TEST_F(queries, KeyPositionsInAListOfKeys) {
    // "Free" is there twice, so the first position, 1, can be told from the full list, 1 and 3.
    // Positions count from 0, and a key that is absent gives -1 or an empty list. The comparison
    // is exact, so "Free " with a space and "free" are both absent.
    const names keys{"H0000001", "Free", "H0000003", "Free"};
    struct position_case {
        const char* key;
        int first;
        std::vector<int> all;
    };
    const position_case cases[] = {
        {"Free", 1, {1, 3}}, {"H0000003", 2, {2}}, {"H0000002", -1, {}},
        {"Free ", -1, {}},   {"free", -1, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(flumo_model_test_access::get_key_index_array(keys, c.key), c.first) << c.key;
        EXPECT_EQ(flumo_model_test_access::get_key_indices_array(keys, c.key), c.all) << c.key;
    }
    EXPECT_EQ(flumo_model_test_access::get_key_index_array({}, "Free"), -1);
}

TEST_F(queries, ReloadLetsGoOfItemsWithoutDestroyingThem) {
    flumo_component& pipe = model->get_component("PIPE P1");
    flumo_node& node = model->get_node("HNODE N1");
    // The items were placed in memory only, so loading the same file again brings back an empty
    // case.
    model->initialize(model->get_case_path());

    EXPECT_TRUE(model->get_all_components().empty());
    EXPECT_TRUE(model->get_all_nodes().empty());
    EXPECT_TRUE(model->get_all_signal_lines().empty());
    EXPECT_FALSE(model->component_exists(std::string("PIPE P1")));
    EXPECT_THROW(model->get_component("PIPE P1"), std::invalid_argument);
    EXPECT_THROW(model->get_node("HNODE N1"), std::invalid_argument);
    // What a caller still holds stays readable.
    EXPECT_EQ(pipe.get_complete_name_spec(), "PIPE P1");
    EXPECT_EQ(node.get_complete_name_spec(), "HNODE N1");
}

} // namespace
