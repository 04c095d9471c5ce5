// The look-ups by complete name spec and by keyword, and the lists of all
// items, after each edit of a table, on a network built in memory and on the
// same network saved and opened again: each answer must be the one a walk
// over the items in key order gives, and the reopened case must answer as
// the model in memory.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "compound_fixture.h"
#include "items/stored_name_form.h"

namespace {

// The keywords that answers_of asks about. A new edit that tags an item with another keyword needs
// it added here, or its effect on the keyword look-ups goes unchecked.
const std::vector<std::string> keywords = {"route", "spare", "sensor"};

// For the tables of the model, whose entries are pairs of key and item; the specs come out in key
// order. The overload below takes the pointer lists that the model's own look-ups return, so both
// sides can be compared as plain lists of strings.
template <typename Map> std::vector<std::string> specs_of(const Map& items) {
    std::vector<std::string> specs;
    for (const auto& [key, item] : items) {
        specs.push_back(item.get_complete_name_spec());
    }
    return specs;
}

template <typename Item> std::vector<std::string> specs_of(const std::vector<Item*>& items) {
    std::vector<std::string> specs;
    for (const Item* item : items) {
        specs.push_back(item->get_complete_name_spec());
    }
    return specs;
}

// The items of the map that have the keyword, by a walk in key order.
template <typename Map>
std::vector<std::string> walked_with_keyword(const Map& items, const std::string& keyword) {
    std::vector<std::string> specs;
    for (const auto& [key, item] : items) {
        if (item.has_keyword(keyword)) {
            specs.push_back(item.get_complete_name_spec());
        }
    }
    return specs;
}

// The items of the maps, or those of them for which `chosen` holds, by a
// walk of each map in key order.
template <typename Item, typename... Maps>
std::vector<std::string> walked_items(std::function<bool(const Item&)> chosen,
                                      const Maps&... maps) {
    std::vector<std::string> specs;
    // The fold below runs this once per map in the order of the arguments, so physical components
    // come ahead of control components when the maps are passed that way. An empty chosen, passed
    // as {}, lets each item through; the test for it must come first, because calling an empty
    // std::function throws.
    auto walk = [&](const auto& items) {
        for (const auto& [key, item] : items) {
            if (!chosen || chosen(item)) {
                specs.push_back(item.get_complete_name_spec());
            }
        }
    };
    (walk(maps), ...);
    return specs;
}

// The key of the first item of the map with the spec, by a walk.
template <typename Map> std::string walked_first_key(const Map& items, const std::string& spec) {
    for (const auto& [key, item] : items) {
        // Both sides are brought to their stored form, so a spec also matches when the two differ
        // just in what that form removes. When several items share a spec, the lowest key wins; an
        // empty result means that no item has it.
        if (stored_name_form(item.get_complete_name_spec()) == stored_name_form(spec)) {
            return key;
        }
    }
    return "";
}

// What the model answers to the look-ups by spec and by keyword, with every
// disagreement from a walk over its items.
struct look_up_answers {
    // The maps here and below are keyed by the stored form of a spec, so that the answers of the
    // model in memory and of the reopened case can be compared directly. The disagreements are
    // kept apart from them, as each model is also held against its own tables.
    std::map<std::string, std::string> component_keys;
    std::map<std::string, bool> components_exist;
    std::map<std::string, bool> nodes_exist;
    std::map<std::string, std::string> line_keys;
    std::map<std::string, std::vector<std::string>> with_keyword;
    std::vector<std::string> disagreements;
};

// Collects the specs of the items in the four tables, adds some meant to match nothing, and puts
// each to the look-ups of the model. What comes back is compared with a plain walk over the same
// tables, so the walk serves as the reference and no expected names are written down. A mismatch
// is recorded as text rather than failing at once, which lets one run report them together.
look_up_answers answers_of(flumo_model& model) {
    flumo_model_test_access access(model);
    look_up_answers answers;
    auto disagree = [&](const std::string& what) { answers.disagreements.push_back(what); };

    // A set, because many items may share one spec and it needs asking just once. The specs given
    // here at the start exercise the refusals as well as the answers.
    std::set<std::string> specs = {"PIPE no such pipe", "Hydraulic no such node", ""};
    for (const auto& spec : specs_of(access.physical_components())) {
        specs.insert(spec);
    }
    for (const auto& spec : specs_of(access.control_components())) {
        specs.insert(spec);
    }
    for (const auto& spec : specs_of(access.nodes())) {
        specs.insert(spec);
    }
    for (const auto& spec : specs_of(access.signal_lines())) {
        specs.insert(spec);
    }
    for (const std::string& spec : specs) {
        const std::string physical = walked_first_key(access.physical_components(), spec);
        const std::string control = walked_first_key(access.control_components(), spec);
        const bool exists = !physical.empty() || !control.empty();
        // Keyed as the case file gives a spec back.
        const std::string stored = stored_name_form(spec);
        answers.components_exist[stored] = model.component_exists(spec);
        // Checked right after it is stored: two specs with the same stored form share this entry,
        // and the later one overwrites it.
        if (answers.components_exist[stored] != exists) {
            disagree("component_exists " + spec);
        }
        const bool node = !walked_first_key(access.nodes(), spec).empty();
        answers.nodes_exist[stored] = model.node_exists(spec);
        if (answers.nodes_exist[stored] != node) {
            disagree("node_exists " + spec);
        }
        if (exists) {
            // Called just when the walk found a component, because for an unknown spec
            // get_component throws, which would end the test instead of recording a disagreement.
            // The other branch expects that throw and compares its text.
            const std::string key = model.get_component(spec).get_key_as_string();
            answers.component_keys[stored] = key;
            // The name index may answer for a physical component; otherwise
            // the first of the spec in key order, physical ones first.
            const bool indexed = access.phys_comp_index().contains(stored_name_form(spec));
            if (!indexed && key != (physical.empty() ? control : physical)) {
                disagree("get_component " + spec + " gave " + key);
            }
        } else if (refusal_of([&] { model.get_component(spec); }) !=
                   "invalid_argument: " + spec + "does not exist in FlumoModel object") {
            disagree("get_component " + spec + " was not refused");
        }
        const std::string line = walked_first_key(access.signal_lines(), spec);
        if (!line.empty()) {
            // As with components, the walk decides whether an answer or a refusal is expected.
            // Among lines of one spec the first in key order is the right answer.
            answers.line_keys[stored] = model.get_signal_line(spec).get_key_as_string();
            if (answers.line_keys[stored] != line) {
                disagree("get_signal_line " + spec);
            }
        } else if (refusal_of([&] { model.get_signal_line(spec); }) !=
                   "invalid_argument: " + spec + " not found") {
            disagree("get_signal_line " + spec + " was not refused");
        }
    }
    // One question to the model: the name is for the message, answer is what the model gave and
    // walked is what the tables hold. The lists are compared as they stand, so a wrong order or a
    // repeated item counts as a disagreement too.
    struct query {
        std::string name;
        std::vector<std::string> answer;
        std::vector<std::string> walked;
    };
    // The list of components is expected to hold the physical ones first and then the control
    // ones, each group in key order.
    const query lists[] = {
        {"pipes", specs_of(model.get_all_pipes()),
         walked_items<flumo_component>([](const flumo_component& item) { return item.is_pipe(); },
                                       access.physical_components())},
        {"components", model.get_all_components_str(),
         walked_items<flumo_component>({}, access.physical_components(),
                                       access.control_components())},
        {"nodes", model.get_all_nodes_str(), walked_items<flumo_node>({}, access.nodes())},
        {"lines", model.get_all_signal_lines_str(),
         walked_items<flumo_sig_line>({}, access.signal_lines())},
    };
    for (const query& asked : lists) {
        if (asked.answer != asked.walked) {
            disagree("list of all " + asked.name);
        }
    }
    for (const std::string& keyword : keywords) {
        // Each kind of item is asked for twice, as items and as names, and both must match the
        // same walk. For components the walk covers the physical table alone, so the controller,
        // which SetUp also tags with "route", must not turn up in the answer.
        const query queries[] = {
            {"components", specs_of(model.get_components_with_keyword(keyword)),
             walked_with_keyword(access.physical_components(), keyword)},
            {"component names", model.get_components_name_with_keyword(keyword),
             walked_with_keyword(access.physical_components(), keyword)},
            {"nodes", specs_of(model.get_nodes_with_keyword(keyword)),
             walked_with_keyword(access.nodes(), keyword)},
            {"node names", model.get_node_names_with_keyword(keyword),
             walked_with_keyword(access.nodes(), keyword)},
            {"lines", specs_of(model.get_signal_lines_with_keyword(keyword)),
             walked_with_keyword(access.signal_lines(), keyword)},
            {"line names", model.get_signal_line_names_with_keyword(keyword),
             walked_with_keyword(access.signal_lines(), keyword)},
        };
        for (const query& asked : queries) {
            // Taking the reference creates the entry even when the answer is empty, so a keyword
            // that finds nothing is still compared between the two models.
            std::vector<std::string>& stored = answers.with_keyword[asked.name + " " + keyword];
            for (const std::string& spec : asked.answer) {
                stored.push_back(stored_name_form(spec));
            }
            if (asked.answer != asked.walked) {
                disagree(asked.name + " with keyword " + keyword);
            }
        }
    }
    return answers;
}

// One entry of the table of edits. The edit receives the fixture itself, which is why the fixture
// class is named here ahead of its definition.
struct index_edit {
    // Becomes part of the test's name, so it must be unique in the table and consist of letters,
    // digits and underscores.
    const char* name;
    // Edits the network of the fixture (its pipes a, b, c, d in a row with
    // nodes between them, a sensor on b and a PID controller fed by it).
    std::function<void(class item_index_test&)> edit;
};

// Runs one edit per test on the same small network. The items and the helpers that the edits use
// are public, because the edits are lambdas outside the class and could not reach protected
// members.
class item_index_test : public compound_fixture, public ::testing::WithParamInterface<index_edit> {
  protected:
    void SetUp() override {
        compound_fixture::SetUp();
        a = &filled_pipe({"Length", 100.0f, {}}, 0.05f, 1000.0f, 0.0f);
        b = &filled_pipe({"Length", 50.0f, {}}, 0.05f, 1000.0f, 10.0f);
        c = &filled_pipe({"Length", 70.0f, {}}, 0.05f, 1000.0f, 20.0f);
        d = &filled_pipe({"Length", 30.0f, {}}, 0.05f, 1000.0f, 30.0f);
        // The row is a 2 to b 1, b 2 to c 1 and c 2 to d 1. Point 1 of a and point 2 of d stay
        // free; the split edit hangs its pipe on the latter.
        ab = &node_between(*a, 2, *b, 1);
        bc = &node_between(*b, 2, *c, 1);
        cd = &node_between(*c, 2, *d, 1);
        probe = &sensor_on(*b, 1);
        controller = &control("PID controller");
        model->connect(*probe, 1, *controller, 2);
        // The keywords are spread so that "route" is found on pipes, a node and a controller at
        // once, "spare" on a single pipe, and "sensor" on the probe and the signal lines. An edit
        // of one item then has neighbours with the same keyword that must stay in the answers.
        for (flumo_component* tagged : {a, b, c}) {
            tagged->add_keyword("route");
        }
        d->add_keyword("spare");
        bc->add_keyword("route");
        probe->add_keyword("sensor");
        controller->add_keyword("route");
        for (auto& [key, line] : access().signal_lines()) {
            line.add_keyword("sensor");
        }
    }

    // Holds the model in memory against its tables, then does the same with a second model read
    // from the case path, and last compares the two sets of answers. Both steps are needed: a
    // model can agree with its own tables and still have lost something on the way through the
    // file.
    void expect_look_ups_agree() {
        expect_sound();
        const look_up_answers in_memory = answers_of(*model);
        EXPECT_THAT(in_memory.disagreements, ::testing::IsEmpty());
        expect_matches_reopened();
        std::unique_ptr<flumo_model> reopened =
            std::make_unique<flumo_model>(model->get_case_path(), FLUMO_SAMPLE_BIN);
        const look_up_answers again = answers_of(*reopened);
        EXPECT_THAT(again.disagreements, ::testing::IsEmpty());
        EXPECT_EQ(again.component_keys, in_memory.component_keys);
        EXPECT_EQ(again.components_exist, in_memory.components_exist);
        EXPECT_EQ(again.nodes_exist, in_memory.nodes_exist);
        EXPECT_EQ(again.line_keys, in_memory.line_keys);
        EXPECT_EQ(again.with_keyword, in_memory.with_keyword);
    }

  public:
    // Set once in SetUp and not updated by an edit. The checks after the edit go through the model
    // and not through these pointers, so an edit may delete or replace the items.
    flumo_component* a = nullptr;
    flumo_component* b = nullptr;
    flumo_component* c = nullptr;
    flumo_component* d = nullptr;
    flumo_node* ab = nullptr;
    flumo_node* bc = nullptr;
    flumo_node* cd = nullptr;
    flumo_component* probe = nullptr;
    flumo_component* controller = nullptr;
    flumo_model& network() { return *model; }
    std::unique_ptr<flumo_model> other_case(const std::string& name) { return open_case(name); }
    using compound_fixture::filled_pipe;
};

const index_edit index_edits[] = {
    {"nothing", [](item_index_test&) {}},
    {"delete_tagged_pipe", [](item_index_test& t) { t.network().delete_component(*t.c); }},
    {"delete_node", [](item_index_test& t) { t.network().delete_node(*t.bc); }},
    {"delete_and_rename_among_many_pipes",
     [](item_index_test& t) {
         // Enough items that the index grows and its slots collide: a removal
         // must leave every other item where a look-up finds it.
         std::vector<flumo_component*> added;
         for (int i = 0; i < 150; ++i) {
             added.push_back(&t.network().add_component("Pipe", {0.0f, 0.0f}));
         }
         for (std::size_t i = 0; i < added.size(); ++i) {
             // Of the 150 pipes, the 50 with i divisible by 3 are deleted. Of the 30 divisible by
             // 5, the 10 also divisible by 3 are already gone, so 20 are renamed and 80 keep their
             // names.
             if (i % 3 == 0) {
                 t.network().delete_component(*added[i]);
             } else if (i % 5 == 0) {
                 t.network().change_component_name(*added[i], "renamed " + std::to_string(i));
             }
         }
     }},
    {"delete_among_many_controllers_of_one_name",
     [](item_index_test& t) {
         // Items of one spec share their home slot and lie in a row behind
         // it, most of them far past it.
         std::vector<flumo_component*> twins;
         for (int i = 0; i < 300; ++i) {
             twins.push_back(&t.network().add_component("PID controller", {0.0f, 0.0f}));
             // After this the 300 controllers answer to one spec, and a look-up has to give the
             // first of them in key order.
             twins.back()->set_name("twin");
         }
         // Removes every second one starting with the first, 150 in all, so the controller that
         // answered for the name goes as well and the next one left has to take its place.
         for (std::size_t i = 0; i < twins.size(); i += 2) {
             t.network().delete_component(*twins[i]);
         }
     }},
    {"delete_controller", [](item_index_test& t) { t.network().delete_component(*t.controller); }},
    {"rename_pipe_and_controller",
     [](item_index_test& t) {
         // One rename in the table of physical components and one in that of control components,
         // as a look-up by spec has to cover both.
         t.network().change_component_name(*t.a, "renamed");
         t.network().change_component_name(*t.controller, "loop");
     }},
    // The pipe's own setter, not the model's: the name index follows too.
    {"rename_pipe_by_its_own_setter", [](item_index_test& t) { t.a->set_name("direct"); }},
    {"rename_pipe_to_a_blank_padded_name",
     [](item_index_test& t) { t.network().change_component_name(*t.c, "tail  "); }},
    {"keywords_changed_on_the_items",
     [](item_index_test& t) {
         t.a->remove_keyword("route");
         // Added twice on purpose: the walk lists the pipe once, so the look-up by keyword must
         // not give it twice. Together these changes move "route" from pipes a, b, c to b, c, d
         // and from node bc to ab.
         t.d->add_keyword("route");
         t.d->add_keyword("route");
         t.bc->clear_keywords();
         t.ab->add_keyword("route");
         t.controller->clear_keywords();
     }},
    {"controller_given_another_controllers_values",
     [](item_index_test& t) {
         // A plain assignment of an item the model holds: it takes the name
         // and keywords of a copy.
         flumo_component& loose = t.network().add_component("PID controller", {0.0f, 0.0f});
         loose.add_keyword("spare");
         // The setters below act on a copy outside the model. The item in the model changes on the
         // assignment alone, without a call to the model that could bring its look-ups up to date.
         flumo_component values = loose;
         values.set_name("assigned");
         values.clear_keywords();
         values.add_keyword("route");
         loose = values;
     }},
    {"retype_tagged_pipe",
     [](item_index_test& t) {
         // The pipe has a keyword, two nodes and a sensor when its type changes. The walk picks
         // pipes by is_pipe(), so the list of all pipes is checked against the new type as well.
         t.network().change_comp_type(t.b->get_complete_name_spec(), "Tee piece");
     }},
    {"retype_node",
     [](item_index_test& t) {
         t.network().change_node_type(t.ab->get_complete_name_spec(), "Hydraulic node");
     }},
    {"merge_pipes", [](item_index_test& t) { t.network().merge_pipes(*t.b, *t.c, 0); }},
    {"merge_nodes",
     [](item_index_test& t) {
         flumo_node& loose = t.network().add_node("Hydraulic node", {0.0f, 0.0f});
         loose.add_keyword("route");
         // The second node is the one that goes, and it carries "route" while the kept one does
         // not. The look-up must no longer give the removed node.
         t.network().merge_nodes(*t.cd, loose);
     }},
    {"split_tagged_pipe",
     [](item_index_test& t) {
         // A sloping pipe with one segment, from (0, 0) to (100, 10), so about 100.5 long. The
         // split at 40 falls inside the segment, and both ends are joined to nodes beforehand.
         flumo_component& profiled =
             t.filled_pipe({"l-h", 0.0f, {{0.0f, 100.0f}, {0.0f, 10.0f}}}, 0.05f, 1000.0f);
         profiled.add_keyword("route");
         t.network().connect(*t.d, 2, profiled, 1);
         t.network().connect(profiled, 2, t.network().add_node("Hydraulic node", {0.0f, 0.0f}));
         t.network().split_pipe(profiled, 40.0f);
     }},
    {"copy_another_model_in",
     [](item_index_test& t) {
         // The other model is destroyed when this edit returns, while the look-ups are asked
         // afterwards. An answer that still led into the other model would therefore refer to
         // items that are gone.
         std::unique_ptr<flumo_model> other = t.other_case("other.hyi");
         flumo_component& copied = other->add_component("Pipe", {0.0f, 0.0f});
         copied.add_keyword("route");
         flumo_component& loop = other->add_component("PID controller", {0.0f, 0.0f});
         loop.add_keyword("spare");
         t.network().copy_all_from_model(*other, 5.0f, 5.0f);
     }},
    {"refused_name_of_a_new_component",
     [](item_index_test& t) {
         const std::string taken = t.a->get_name();
         // Just the fact of a refusal is tested here, for a physical and a control component. The
         // look-ups that follow show whether the refused component left an entry behind.
         EXPECT_NE(refusal_of([&] { t.network().add_component("Pipe", {0.0f, 0.0f}, taken); }), "");
         EXPECT_NE(refusal_of([&] {
                       t.network().add_component("PID controller", {0.0f, 0.0f},
                                                 t.controller->get_name());
                   }),
                   "");
     }},
    {"refused_keyword",
     [](item_index_test& t) {
         // Pipe b already carries "route", and the later checks show that the refusal leaves it
         // findable by that keyword.
         EXPECT_NE(refusal_of([&] { t.b->add_keyword(std::string(60, 'k')); }), "");
     }},
    {"initialize_again",
     [](item_index_test& t) {
         // Saved first, so that the case read back into the same model object is the network built
         // in SetUp.
         t.network().save_model_input();
         t.network().initialize(t.network().get_case_path());
     }},
};

TEST_P(item_index_test, look_ups_by_spec_and_keyword_answer_as_a_walk_does) {
    // Asked before the edit too, so that what the maps keep for the answers
    // must follow the edit.
    EXPECT_THAT(answers_of(*model).disagreements, ::testing::IsEmpty());
    // The edit works on the network that SetUp has just built for this test, so the edits do not
    // see each other's changes and their order in the table does not matter.
    GetParam().edit(*this);
    expect_look_ups_agree();
}

INSTANTIATE_TEST_SUITE_P(edits, item_index_test, ::testing::ValuesIn(index_edits),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
