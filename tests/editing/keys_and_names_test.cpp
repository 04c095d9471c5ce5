// Key drawing, key texts, default names, table-chain keys and keyword texts.
#include <string>
#include <vector>

#include "editing/item_key_text.h"
#include "editing_fixture.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

struct padded_case {
    int value;
    int width;
    const char* text;
};

} // namespace

TEST(padded_decimal_test, fills_cuts_and_signs) {
    // The width counts the sign: -5 in 7 becomes a minus and six digits. A text that is too long
    // keeps its last characters, so 123456789 loses "12", and -1234567, eight characters long,
    // loses its minus. Width 0 leaves nothing. The smallest int is written as a difference because
    // 2147483648 does not fit an int before the minus is applied.
    const padded_case cases[] = {{42, 7, "0000042"},
                                 {-5, 7, "-000005"},
                                 {123456789, 7, "3456789"},
                                 {0, 7, "0000000"},
                                 {-1234567, 7, "1234567"},
                                 {-123456, 7, "-123456"},
                                 {7, 1, "7"},
                                 {5, 0, ""},
                                 {-2147483647 - 1, 7, "7483648"},
                                 {9'999'999, 7, "9999999"}};
    for (const padded_case& c : cases) {
        EXPECT_EQ(to_padded_decimal(c.value, c.width), c.text) << c.value << " in " << c.width;
    }
}

class keys_and_names_test : public editing_fixture {};

TEST_F(keys_and_names_test, every_kind_draws_on_one_counter) {
    // seq_counter gives access to the counter itself and holds the last number used, so 6 makes 7
    // the next one. The pipe takes 7 for its key and default name, and the node goes on with 8
    // although no node has been made before.
    access().seq_counter() = 6;
    flumo_component& first = pipe();
    flumo_node& node = model->add_node("Hydraulic node", {1.0f, 2.0f});
    EXPECT_EQ(first.get_key_as_string(), "H0000007");
    EXPECT_EQ(first.get_name(), "P7");
    EXPECT_EQ(node.get_key_as_string(), "N0000008");
    EXPECT_EQ(node.get_name(), "N8");
    EXPECT_EQ(node.get_complete_name_spec(), "Node N8");
    EXPECT_EQ(access().seq_counter(), 8);
    expect_sound();
}

TEST_F(keys_and_names_test, a_taken_key_is_skipped_and_its_number_used_up) {
    access().seq_counter() = 6;
    pipe();
    // Setting the counter back makes the second pipe draw 7 again. H0000007 is taken, so it goes
    // on to 8, and the counter stays at 8 rather than counting the pipes.
    access().seq_counter() = 6;
    flumo_component& second = pipe();
    EXPECT_EQ(second.get_key_as_string(), "H0000008");
    EXPECT_EQ(access().seq_counter(), 8);
    expect_sound();
}

TEST_F(keys_and_names_test, a_taken_default_name_takes_the_next_free_number_not_the_key) {
    access().seq_counter() = 6;
    // This pipe has the key H0000007 but the name P8. The next one draws key 8, finds P8 taken and
    // becomes P9. The search for a name does not move the counter, which therefore still stands at
    // 8.
    model->add_component("Pipe", {0.0f, 0.0f}, "P8");
    flumo_component& next = pipe();
    EXPECT_EQ(next.get_key_as_string(), "H0000008");
    EXPECT_EQ(next.get_name(), "P9");
    EXPECT_EQ(access().seq_counter(), 8);
    // Another kind's prefix makes another spec: "Node N9" is free.
    flumo_node& node = model->add_node("Hydraulic node", {0.0f, 0.0f});
    // The node draws 9 and may be called N9 although the pipe before it is already P9.
    EXPECT_EQ(node.get_name(), "N9");
    expect_sound();
}

TEST_F(keys_and_names_test, the_counter_is_refused_before_it_passes_the_last_key_number) {
    // Leaves exactly one number, 9999999, the largest that fits the seven digits of a key. One
    // more would need an eighth digit.
    access().seq_counter() = 9'999'998;
    flumo_component& last = pipe();
    EXPECT_EQ(last.get_key_as_string(), "H9999999");
    // The text is kept to compare it with the node's refusal: both kinds draw on the same counter,
    // so both must be refused alike.
    const std::string refusal = refusal_of([&] { pipe(); });
    EXPECT_EQ(refusal, "runtime_error: No key number is left in this case: the key counter has "
                       "reached 9999999");
    EXPECT_EQ(refusal_of([&] { model->add_node("Hydraulic node", {0.0f, 0.0f}); }), refusal);
    // The two refused draws leave the counter at its last number and add no item.
    EXPECT_EQ(access().seq_counter(), 9'999'999);
    EXPECT_EQ(access().physical_components().size(), 1u);
    EXPECT_TRUE(access().nodes().empty());
    expect_sound();
}

TEST_F(keys_and_names_test, the_list_overload_searches_only_the_list) {
    access().seq_counter() = 2;
    // From 2 the draw tries 3 and 4, finds both in the list and returns 5. The counter is left at
    // 5, so the numbers passed over are used up here as well.
    EXPECT_EQ(access().get_unique_key({"S0000003", "S0000004"}, 'S'), "S0000005");
    EXPECT_EQ(access().seq_counter(), 5);
    // The map overload of one kind does not see the keys of another.
    model->add_node("Hydraulic node", {0.0f, 0.0f});
    // The node above drew 6 and is N0000006. With the counter back at 5, the draw for 'H' reaches
    // 6 again and may keep it, because the map it searches holds no physical component.
    access().seq_counter() = 5;
    EXPECT_EQ(access().get_unique_key(&access().physical_components(), 'H'), "H0000006");
}

TEST_F(keys_and_names_test, table_chain_keys_take_the_cell_of_their_group) {
    flumo_table table;
    // The letter in the fourth argument is the one that starts the keys of that column's chains,
    // as the expected keys below show.
    table.add_column("Time", "time", "", 'T', 0, 1, "", 'R');
    table.add_column("Supply fraction", "dimless", "", 'N', 0, 2, "", 'R');
    table.add_column("Species name", "", "", 'S', 0, 3, "", 'R');
    table.add_column("Odd", "", "", 'X', 0, 4, "", 'R');
    access().seq_counter() = 20;
    struct chain_case {
        const char* description;
        const char* key;
        int cell_index;
    };
    // The order of the rows matters, since they share the table and the counter. The numbers run
    // on from 21 to 26 across the columns, while the cell index counts by column: the second
    // "Species name" gets cell 1 although "Odd" came in between.
    const chain_case cases[] = {{"Time", "T0000021", 0},
                                {"Time", "T0000022", 1},
                                {"Supply fraction", "N0000023", 0},
                                {"Species name", "S0000024", 0},
                                {"Odd", "X0000025", 0},
                                {"Species name", "S0000026", 1}};
    for (const chain_case& c : cases) {
        const std::string key = access().get_new_table_key(c.description, table);
        EXPECT_EQ(key, c.key) << c.description;
        // at throws for a key that is not in the table index, so a key handed out without its
        // record fails the test here.
        const tabcol_meta_record& record = access().table_index().at(key);
        EXPECT_EQ(record.index, c.cell_index) << c.description;
        EXPECT_EQ(record.next_key, "Unrefrnc");
        EXPECT_EQ(record.size, 0);
    }
    // Six chains were started, but the highest cell index is 1, and the count of 2 matches cells 0
    // and 1.
    EXPECT_EQ(access().num_tables(), 2);
}

TEST_F(keys_and_names_test, check_name_counts_every_kind_and_excludes_only_the_named_item) {
    flumo_component& first = pipe();
    flumo_node& node = model->add_node("Hydraulic node", {0.0f, 0.0f});
    const std::string own_key = first.get_key_as_string();
    // In these calls true goes with a spec that some item holds, be it a pipe or a node, and false
    // with one that none holds. Passing the pipe's own key does not turn the answer for its own
    // spec into false.
    EXPECT_TRUE(access().check_name(first.get_complete_name_spec(), own_key));
    EXPECT_TRUE(access().check_name(node.get_complete_name_spec(), "H0000000"));
    EXPECT_FALSE(access().check_name("Pipe unknown", own_key));
    const std::string old_spec = first.get_complete_name_spec();
    // The answer has to follow the rename at once: the new spec is found and the old one is not.
    model->change_component_name(first, "renamed");
    EXPECT_TRUE(access().check_name("Pipe renamed", own_key));
    EXPECT_FALSE(access().check_name(old_spec, own_key));
}

TEST_F(keys_and_names_test, keyword_texts_split_at_quotes_or_blanks) {
    struct split_case {
        const char* text;
        std::vector<std::string> keywords;
    };
    // Without quotes the text is split at blanks, and a double blank gives no empty keyword. With
    // quotes the parts between them are taken whole, so "two words" stays together, and a quoted
    // part made of a blank alone is dropped. Texts without content give an empty list.
    const split_case cases[] = {
        {"a b  c", {"a", "b", "c"}},
        {"\"x\" \"y\"", {"x", "y"}},
        {"\"two words\" \"one\"", {"two words", "one"}},
        {"", {}},
        {"   ", {}},
        {"\" \"\"z\"", {"z"}},
    };
    for (const split_case& c : cases) {
        EXPECT_THAT(model->split_keyword_list(c.text), ElementsAreArray(c.keywords)) << c.text;
    }
    EXPECT_EQ(access().to_lower("MiXeD 12"), "mixed 12");
}
