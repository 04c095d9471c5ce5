// Opening a case builds its items: identity, cells, keywords, positions,
// name indexes, species counts and the two ends of each signal line.
#include "case_reader_fixture.h"
#include "definitions/flumo_definitions.h"
#include "tests/support/thrown_text.h"

namespace {

namespace layout = case_layout;
namespace elements = case_layout::elements;
namespace letter = case_layout::key_letter;

// One row drives both the building and the checking loop. The sort key also serves as the expected
// class name, so a row needs a class whose two names are the same.
struct physical_kind {
    const char* sort_key;
    const char* comp_type;
};
// The order of the rows fixes keys and cells: these nine get keys 1 to 9, and the free cell after
// each puts them in cells 1, 3, 5 up to 17.
const physical_kind physical_kinds[] = {
    {"PIPE1", "PIPE"},   {"PIPE0", "PIPE"},    {"RES1", "RESERV"},
    {"VLV1", "VALVE"},   {"TNK1_MS2", "TANK"}, {"TEE1", "JUNCT"},
    {"CROSS1", "JUNCT"}, {"LEAK1", "LEAK"},    {"SYS1", "BOUND"}};
// Keys run on from the physical components, so these get 10 to 12 and the control kinds 13 to 15.
// Cells start again at 1, since each group counts its own.
const char* const node_kinds[] = {"HNODE", "HEATNODE", "ZNODE"};
const char* const control_kinds[] = {"SENSOR", "PIDCTRL", "SIGSPLIT"};

} // namespace

// Every kind of item, each followed by a free cell, lands under its key with
// the cell it came from, its class, name, flags and position.
TEST_F(case_reader_test, EveryKindOfItemIsBuiltFromItsCellWithFreeCellsBetween) {
    // The count runs through all three building loops and is set back to 1 before the checks. The
    // checking loops must take the tables in the same order, or the keys no longer match.
    int number = 1;
    for (const physical_kind& kind : physical_kinds) {
        auto cells = build.add_physical_component(number, kind.sort_key, kind.comp_type,
                                                  std::string("c") + kind.sort_key);
        // Odd numbers are disused and even ones are not, and the position is scaled by the number.
        // Values taken from a neighbouring cell therefore fail: number 3 is disused at (4.5, -6),
        // number 4 in use at (6, -8).
        cells.component.set(elements::is_disused, number % 2)
            .set(elements::comp_centre_pos, std::vector<float>{1.5f * number, -2.0f * number});
        // The gap makes cell number and item count differ, so a reader that counted items in place
        // of cells would fail from the second kind on.
        build.add_free_cell(layout::groups::h_components);
        ++number;
    }
    for (const char* kind : node_kinds) {
        build.add_node(number, kind, std::string("n") + kind)
            .set(elements::is_disused, number % 2)
            .set(elements::abs_position, std::vector<float>{0.25f * number, 7.0f});
        build.add_free_cell(layout::groups::h_nodes);
        ++number;
    }
    for (const char* kind : control_kinds) {
        build.add_control_component(number, kind, std::string("s") + kind)
            .set(elements::is_disused, number % 2)
            .set(elements::comp_touch_pos, std::vector<float>{-1.0f, 0.5f * number});
        build.add_free_cell(layout::groups::c_components);
        ++number;
    }
    // The case is built from the cells added so far, so this comes after the last of them and
    // before the access to the model's state.
    open_case();
    auto state = access();

    number = 1;
    // Cell numbers are counted from 1 and go up by 2 to step over the free cells. The third kind
    // has key 3 and cell 5, hence group index 4 and component number 5.
    int cell = 1;
    for (const physical_kind& kind : physical_kinds) {
        SCOPED_TRACE(kind.sort_key);
        flumo_component& c =
            state.physical_components().at(key(letter::physical_component, number));
        EXPECT_EQ(c.get_key(), number);
        EXPECT_EQ(c.get_class_sort_key(), kind.sort_key);
        // For these components the class name is the sort key itself. Control components take
        // theirs from the definitions, as their loop checks.
        EXPECT_EQ(c.get_class_name(), kind.sort_key);
        EXPECT_EQ(c.get_physcomp_type(), kind.comp_type);
        EXPECT_EQ(c.get_name(), std::string("c") + kind.sort_key);
        EXPECT_EQ(c.get_group_index(), cell - 1);
        EXPECT_EQ(c.get_comp_num(), cell);
        EXPECT_EQ(c.is_disused(), number % 2 == 1);
        EXPECT_EQ(c.get_position(), (std::vector<float>{1.5f * number, -2.0f * number}));
        // An item read from a case must not look like one added by editing.
        EXPECT_FALSE(c.is_new());
        ++number;
        cell += 2;
    }
    // Nodes have a cell group of their own, so the cell starts again while the number goes on at
    // 10.
    cell = 1;
    for (const char* kind : node_kinds) {
        SCOPED_TRACE(kind);
        flumo_node& n = state.nodes().at(key(letter::node, number));
        EXPECT_EQ(n.get_key(), number);
        EXPECT_EQ(n.get_class_sort_key(), kind);
        EXPECT_EQ(n.get_name(), std::string("n") + kind);
        EXPECT_EQ(n.get_group_index(), cell - 1);
        EXPECT_EQ(n.is_disused(), number % 2 == 1);
        EXPECT_EQ(n.get_position(), (std::vector<float>{0.25f * number, 7.0f}));
        EXPECT_FALSE(n.is_new());
        ++number;
        cell += 2;
    }
    cell = 1;
    for (const char* kind : control_kinds) {
        SCOPED_TRACE(kind);
        flumo_component& c = state.control_components().at(key(letter::control_component, number));
        EXPECT_EQ(c.get_key(), number);
        EXPECT_EQ(c.get_class_sort_key(), kind);
        // The type's class name, as a component added by editing gets it.
        EXPECT_EQ(c.get_class_name(), get_definitions()->get_ctrl_class_name(kind));
        EXPECT_FALSE(c.get_class_name().empty());
        EXPECT_EQ(c.get_name(), std::string("s") + kind);
        EXPECT_EQ(c.get_group_index(), cell - 1);
        // For a control component this number is the cell less one, the same as the group index;
        // for a physical component it is the cell itself. Code that turns it back into a cell has
        // to know which of the two it holds.
        EXPECT_EQ(c.get_comp_num(), cell - 1);
        EXPECT_EQ(c.is_disused(), number % 2 == 1);
        EXPECT_EQ(c.get_position(), (std::vector<float>{-1.0f, 0.5f * number}));
        EXPECT_FALSE(c.is_new());
        ++number;
        cell += 2;
    }
    // The counts must leave out the free cells: 9, 3 and 3 here, although as many free cells lie
    // between the items.
    EXPECT_EQ(state.num_phys_comps(), static_cast<int>(std::size(physical_kinds)));
    EXPECT_EQ(state.num_nodes(), static_cast<int>(std::size(node_kinds)));
    EXPECT_EQ(state.num_ctrl_comps(), static_cast<int>(std::size(control_kinds)));
    EXPECT_EQ(state.control_components().size(), std::size(control_kinds));
    // Control components are not found by name.
    EXPECT_EQ(state.phys_comp_index().size(), std::size(physical_kinds));
}

// Two items with one complete name spec both exist; the index keeps the one
// of the lower cell.
TEST_F(case_reader_test, TheLowerCellKeepsANameSpecThatTwoItemsShare) {
    // Keys fall while cells rise: key 9 is in cell 1 and key 2 in cell 3. An index that kept the
    // lowest key, or the item read last, would give 2 and not 9.
    build.add_physical_component(9, "PIPE1", "PIPE", "twin");
    build.add_physical_component(4, "RES1", "RESERV", "other");
    build.add_physical_component(2, "PIPE1", "PIPE", "twin");
    // The same for nodes: key 8 lies in the lower cell, so it is the one the index must keep over
    // key 3.
    build.add_node(8, "HNODE", "twin");
    build.add_node(3, "HNODE", "twin");
    flumo_model& loaded = open_case();
    auto state = access();

    // The component that loses its place in the index still exists and can be reached by its key.
    EXPECT_EQ(state.physical_components().size(), 3u);
    // The lookup text is a class word and the name, so "Pipe twin" cannot meet "Node twin"
    // although the names are equal.
    EXPECT_EQ(loaded.get_component("Pipe twin").get_key(), 9);
    EXPECT_EQ(state.phys_comp_index().at("Pipe twin")->get_group_index(), 0);
    EXPECT_EQ(state.nodes().size(), 2u);
    EXPECT_EQ(state.node_index().at("Node twin")->get_key(), 8);
}

// Keyword texts as the file holds them, quoted and unquoted.
TEST_F(case_reader_test, KeywordTextsAreSplitIntoKeywords) {
    struct keyword_case {
        const char* text;
        std::vector<std::string> keywords;
    };
    // A run of blanks separates once, so "a b  c" gives three keywords and no empty one. Inside
    // quotes blanks belong to the keyword and are kept as they are, both of them in "with  two".
    const keyword_case cases[] = {
        {"", {}},
        {"alpha", {"alpha"}},
        {"a b  c", {"a", "b", "c"}},
        {"\"x\" \"y\"", {"x", "y"}},
        {"\"a\" \"b c\"", {"a", "b c"}},
        {"\"with  two\" \"one\"", {"with  two", "one"}},
    };
    // Nodes and control components add 100 and 200 to the number, so the six cases use keys 1 to
    // 6, 101 to 106 and 201 to 206.
    int number = 1;
    for (const keyword_case& c : cases) {
        // The same text goes into all three kinds of item, since each kind is read from its own
        // group of cells.
        build.add_physical_component(number, "PIPE1", "PIPE", "p" + std::to_string(number))
            .component.set(elements::keywords, c.text);
        build.add_node(100 + number, "HNODE", "n" + std::to_string(number))
            .set(elements::keywords, c.text);
        build.add_control_component(200 + number, "PIDCTRL", "c" + std::to_string(number))
            .set(elements::keywords, c.text);
        ++number;
    }
    open_case();
    auto state = access();
    number = 1;
    for (const keyword_case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(
            state.physical_components().at(key(letter::physical_component, number)).get_keywords(),
            c.keywords);
        EXPECT_EQ(state.nodes().at(key(letter::node, 100 + number)).get_keywords(), c.keywords);
        EXPECT_EQ(state.control_components()
                      .at(key(letter::control_component, 200 + number))
                      .get_keywords(),
                  c.keywords);
        ++number;
    }
}

// The text a save stores for a keyword list reads back as the same list, up
// to the most keywords an item accepts.
TEST_F(case_reader_test, KeywordsRoundTripThroughTheirStoredText) {
    struct round_trip {
        std::vector<std::string> keywords;
        const char* text;
    };
    // One keyword with a blank puts quotes round the whole list: "a" is quoted beside "b c" but
    // "x" and "y" are not. The six keywords of five characters count 6 * (5 + 2 + 1) = 48, and a
    // seventh would make 56. The single long one counts 49 + 1 = 50, exactly the limit.
    const round_trip cases[] = {
        {{}, ""},
        {{"x", "y"}, "x y"},
        {{"a", "b c"}, "\"a\" \"b c\""},
        {{" lead", "trail ", "in  side"}, "\" lead\" \"trail \" \"in  side\""},
        // At the limit of 50 characters counted with one separator a keyword
        // and the two quotes each takes.
        {{"a b c", "d e f", "g h i", "j k l", "m n o", "p q r"},
         "\"a b c\" \"d e f\" \"g h i\" \"j k l\" \"m n o\" \"p q r\""},
        {{std::string(49, 'k')}, "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"},
    };
    open_case(); // a model to give the texts
    int number = 1;
    for (const round_trip& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = model->keywords2_list(c.keywords);
        EXPECT_EQ(text, c.text);
        // The item accepts the list, and the text fits its element.
        flumo_node item;
        for (const std::string& keyword : c.keywords) {
            item.add_keyword(keyword);
        }
        // What an item accepts must also fit the cell. The stored text has no separator after the
        // last keyword, so the six quoted ones take 47 characters where the limit counts 48.
        EXPECT_LE(text.size(), static_cast<std::size_t>(elements::keywords.width));
        build.add_node(100 + number, "HNODE", "n" + std::to_string(number))
            .set(elements::keywords, text);
        ++number;
    }
    // Opened again, since the nodes with the texts were added after the first opening.
    open_case();
    auto state = access();
    number = 1;
    for (const round_trip& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(state.nodes().at(key(letter::node, 100 + number)).get_keywords(), c.keywords);
        ++number;
    }
}

// Cell numbers of a component two cells past a free one.
TEST_F(case_reader_test, ItemsKeepTheCellTheyCameFrom) {
    // Four free cells lead both groups, so the one component of each lands in cell 5.
    for (int cell = 1; cell <= 4; ++cell) {
        build.add_free_cell(layout::groups::h_components);
        build.add_free_cell(layout::groups::c_components);
    }
    build.add_physical_component(5, "VLV1", "VALVE", "v");
    build.add_control_component(6, "SIGSPLIT", "s");
    open_case();
    auto state = access();
    const flumo_component& physical =
        state.physical_components().at(key(letter::physical_component, 5));
    // Cell 5 gives group index 4 for both kinds, but component number 5 here and 4 for the control
    // component below.
    EXPECT_EQ(physical.get_group_index(), 4);
    EXPECT_EQ(physical.get_comp_num(), 5);
    const flumo_component& control =
        state.control_components().at(key(letter::control_component, 6));
    EXPECT_EQ(control.get_group_index(), 4);
    EXPECT_EQ(control.get_comp_num(), 4);
}

// Multi-species tanks count species up to the maximum of the definitions.
TEST_F(case_reader_test, MultiSpeciesTanksAreCountedUpToTheMaximum) {
    // The limit is taken from the definitions, so the test still fills the case exactly to it if
    // the definitions change.
    const int maximum = get_definitions()->max_species;
    for (int tank = 1; tank <= maximum; ++tank) {
        build.add_physical_component(tank, "TNK1_MS2", "TANK", "t" + std::to_string(tank));
    }
    build.add_physical_component(maximum + 1, "PIPE1", "PIPE", "p")
        .component.set(elements::n_elements, 6);
    open_case();
    auto state = access();
    EXPECT_EQ(model->get_number_of_species(), maximum);
    // The expected size is worked out anew from the loaded components: connection points plus
    // elements less one, for those that have a first composition property. Two points and six
    // elements would add 7.
    int block = 0;
    for (auto& [key_text, component] : state.physical_components()) {
        if (component.contains_property("Composition 1 1")) {
            block += component.get_number_of_connnect_points() + component.get_num_elements() - 1;
        }
    }
    // Without this, a property name that matched nothing would leave 0 to be compared, and the
    // test could pass without having counted a tank.
    EXPECT_GT(block, 0);
    EXPECT_EQ(state.species_block_size(), block);

    // The builder still holds the earlier cells, so the next opening sees one tank more than the
    // maximum.
    build.add_physical_component(maximum + 2, "TNK1_MS2", "TANK", "one too many");
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { open_case(); }),
              "Number of different species is greater than the maximum which is " +
                  std::to_string(maximum));
}

// Two cells of one group with one key: the load stops and names the key.
TEST_F(case_reader_test, TwoCellsWithOneKeyAreRefused) {
    struct duplicate_case {
        const char* group;
        // A plain function pointer takes only lambdas without captures, which is why the builder
        // is handed in as an argument.
        void (*add)(case_fixture::case_builder&, int);
        char key_letter;
    };
    const duplicate_case cases[] = {
        {"H_COMPONENTS",
         [](case_fixture::case_builder& b, int n) {
             b.add_physical_component(n, "TEE1", "JUNCT", "t");
         },
         letter::physical_component},
        {"H_NODES", [](case_fixture::case_builder& b, int n) { b.add_node(n, "HNODE", "n"); },
         letter::node},
        {"C_COMPONENTS",
         [](case_fixture::case_builder& b, int n) { b.add_control_component(n, "PIDCTRL", "c"); },
         letter::control_component},
        {"SIGNAL_LINES",
         [](case_fixture::case_builder& b, int n) {
             b.add_signal_line(n, "l", "signal", "", 1, "", 1);
         },
         letter::signal_line},
    };
    for (const duplicate_case& c : cases) {
        SCOPED_TRACE(c.group);
        // A fresh builder drops the pair of the case before. Otherwise that pair would still be in
        // the file and could stop the load first, under another key.
        build = case_fixture::case_builder();
        c.add(build, 7);
        c.add(build, 7);
        const std::string text = thrown_text<std::runtime_error>([&] { open_case(); });
        // The key and the group name must be in the message; the rest of its wording is left open.
        EXPECT_NE(text.find(key(c.key_letter, 7)), std::string::npos) << text;
        EXPECT_NE(text.find(c.group), std::string::npos) << text;
    }
}
