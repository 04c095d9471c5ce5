/*
 * Checks flumo_item from outside: its identity, length limits, keywords, modified flag, property
 * look-up, messages, copies and input validation. Most tests take a fresh item from pipe(), add
 * properties through the index operator and run a table of cases whose lambdas call one setter or
 * getter each. Where the modified flag matters, it is cleared after the set-up, so that only the
 * call under test can set it. Refusals are compared by exception class and exact text, and many
 * are followed by a check that the item kept its old state.
 */
#include "items/flumo_item.h"
#include "items/flumo_refusal.h"
#include "thrown_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Gives a new, unmodified item without properties on each call, so no case sees what an earlier
// one changed. The type "Pipe" and name "P1" reappear in refusal texts such as "Pipe P1 has no
// keyword x".
flumo_item pipe() {
    return flumo_item(12, "PIPE_CL", "PIPE", "Pipe", "P1", physical, "Pipe");
}

// The default of -999 leaves the input without a value, so validate_input can list it. A test that
// needs a value from the start passes another default, such as 0.5. With code 'N' the callers go
// on to add a column to the property's table.
flumo_property input(const std::string& description, flumo_property_types kind = HIS,
                     char code = 'I', float default_value = -999.0f) {
    return flumo_property(0, description, 'C', code, "HIS", "-", kind, "s", default_value, 0.0f,
                          0.0f, "NoDependency", 0, 'I', 1);
}

flumo_property action_table() {
    flumo_property p(-999, "Action table", 'N', 'T', "HIS", "time", HIS, "AT", 0.0f, 0.0f, 0.0f, "",
                     0, ' ', 0);
    p.get_table().add_column("Time", "s", "Unrefrnc", 'T', -999, 0, "Setting", 'C');
    p.get_table().add_column("Setting", "-", "Unrefrnc", 'T', -999, 1, "Time", 'C');
    // Clears the flag that filling in the columns may have set, so the caller starts from an
    // unmodified property.
    p.set_modified(false);
    return p;
}

TEST(Item, ConstructorsFillIdentity) {
    const flumo_item keyed(5, "CL", "VALVE", "Valve", "V5", physical, "Valve");
    EXPECT_EQ(keyed.get_key(), 5);
    EXPECT_EQ(keyed.get_class_name(), "CL");
    EXPECT_EQ(keyed.get_class_sort_key(), "VALVE");
    EXPECT_EQ(keyed.get_complete_name_spec(), "Valve V5");
    EXPECT_EQ(keyed.get_type_name(), "Valve");
    EXPECT_EQ(keyed.get_position(), (std::vector<float>{0, 0}));
    EXPECT_EQ(keyed.get_default_mask(), "");
    EXPECT_FALSE(keyed.is_modified());
    EXPECT_FALSE(keyed.is_new());

    // This constructor takes neither key nor name. The key therefore reads -999, and the complete
    // name is the type followed by a blank and an empty name: "Node ".
    const flumo_item prototype("NODE", "Node", node, "mask", "NEWNODE", "Junction");
    EXPECT_EQ(prototype.get_key(), -999);
    EXPECT_EQ(prototype.get_name(), "");
    EXPECT_EQ(prototype.get_class_name(), "");
    EXPECT_EQ(prototype.get_item_type(), node);
    EXPECT_EQ(prototype.get_default_mask(), "mask");
    EXPECT_EQ(prototype.get_convert2component(), "NEWNODE");
    EXPECT_EQ(prototype.get_complete_name_spec(), "Node ");
}

TEST(Item, LengthLimitsOfDescriptiveTexts) {
    // One row for each text setter. The loop sets a text exactly as long as the limit, which must
    // be taken, and then one that is a character longer, which must be refused without touching
    // the stored text.
    struct limit_case {
        const char* what;
        std::size_t limit;
        std::function<void(flumo_item&, const std::string&)> set;
        std::function<std::string(const flumo_item&)> get;
        std::string prefix; // the refusal's text before the value
        // True when the refusal repeats the refused value: a name of 129 letters gives the prefix,
        // a colon, a blank and all 129 letters. When false, the refusal is the prefix alone.
        bool value_in_text;
    };
    const limit_case cases[] = {
        {"name", 128, [](flumo_item& i, const std::string& v) { i.set_name(v); },
         [](const flumo_item& i) { return i.get_name(); }, "String is longer than 128 characters",
         true},
        {"comment", 50, [](flumo_item& i, const std::string& v) { i.set_comment(v); },
         [](const flumo_item& i) { return i.get_comment(); },
         "Comment is longer than 50 characters", true},
        {"user name", 24, [](flumo_item& i, const std::string& v) { i.set_user_name(v); },
         [](const flumo_item& i) { return i.get_user_name(); },
         "String is longer than 24 characters", true},
        {"date", 17, [](flumo_item& i, const std::string& v) { i.set_date_mod(v); },
         [](const flumo_item& i) { return i.get_date_mod(); },
         "String is longer than 17 characters", false},
        {"model name", 24, [](flumo_item& i, const std::string& v) { i.set_model_name(v); },
         [](const flumo_item& i) { return i.get_model_name(); },
         "String is longer than 24 characters", false},
        {"reference id", 120, [](flumo_item& i, const std::string& v) { i.set_ref_id(v); },
         [](const flumo_item& i) { return i.get_ref_id(); }, "String is longer than 120 characters",
         false},
    };
    for (const limit_case& c : cases) {
        flumo_item item = pipe();
        const std::string longest(c.limit, 'a');
        c.set(item, longest);
        EXPECT_EQ(c.get(item), longest) << c.what;
        EXPECT_TRUE(item.is_modified()) << c.what;

        // The accepted text has set the flag. It is cleared here so that the last check of the
        // loop shows whether the refused call sets it again.
        item.set_modified(false);
        const std::string too_long(c.limit + 1, 'b');
        const std::string expected = c.value_in_text ? c.prefix + ": " + too_long : c.prefix;
        EXPECT_EQ(thrown_text<std::length_error>([&] { c.set(item, too_long); }), expected)
            << c.what;
        EXPECT_EQ(c.get(item), longest) << c.what << ": a refusal keeps the old value";
        EXPECT_FALSE(item.is_modified()) << c.what;
    }
}

TEST(Item, RefusalsWithTheirTextsAndClasses) {
    enum exception_class { length, runtime, invalid };
    flumo_item item = pipe();
    flumo_item junction(3, "N", "NODE", "Node", "N3", node, "Junction");
    // The item is given the address of this count, not its value, so the variable is declared
    // before the item and outlives it.
    int species = 1;
    flumo_item in_model = pipe();
    // The index operator creates the property. Its species number 2 is above the count of 1, and
    // that is what makes get_property refuse it further down.
    in_model["Composition 2 1"].set_species_number(2);
    in_model.set_number_of_species(&species);
    const std::string long_name(129, 'n');
    // Each one-letter keyword counts as 2 characters in the stored list, so 25 of them make
    // exactly 50 and a further one would make 52.
    for (int i = 0; i < 25; ++i) {
        item.add_keyword("k"); // the keyword limit is reached
    }
    item.set_modified(false);
    struct refusal {
        std::function<void()> call;
        exception_class kind;
        std::string text;
    };
    // Since the keyword list is already full, the case with a quotation mark also fixes the order
    // of the checks: it is refused as invalid_argument for its content, before the size limit is
    // looked at.
    const refusal cases[] = {
        {[&] { item.set_name(long_name); }, length,
         "String is longer than 128 characters: " + long_name},
        {[&] { item.set_comment(std::string(51, 'c')); }, length,
         "Comment is longer than 50 characters: " + std::string(51, 'c')},
        {[&] { item.set_user_name(std::string(25, 'u')); }, length,
         "String is longer than 24 characters: " + std::string(25, 'u')},
        {[&] { item.set_date_mod(std::string(18, 'd')); }, length,
         "String is longer than 17 characters"},
        {[&] { item.set_model_name(std::string(25, 'm')); }, length,
         "String is longer than 24 characters"},
        {[&] { item.set_ref_id(std::string(121, 'r')); }, length,
         "String is longer than 120 characters"},
        {[&] { junction.set_model_name(""); }, runtime,
         "Only physical components have a model name field"},
        {[&] { item.set_material_name("steel"); }, runtime, "Pipe P1 is not a pipe"},
        {[&] { item.set_use_action_table(true); }, runtime, "Component has no action table"},
        {[&] { item.is_action_table_used(); }, runtime, "Component has no action table"},
        {[&] { item.add_keyword("k"); }, runtime,
         "size of keywords exceeds limit of 50 characters"},
        {[&] { item.add_keyword("a\"b"); }, invalid, "A keyword cannot contain '\"': a\"b"},
        {[&] { item.remove_keyword("x"); }, invalid, "Pipe P1 has no keyword x"},
        {[&] { item.get_property("Missing"); }, invalid, "Property doesn't exist: Missing"},
        {[&] { in_model.get_property("Composition 2 1"); }, invalid,
         "Flumo case only has 1 Composition 2 1 is not existing in this case"},
        {[&] { item.set_position({1.0f}); }, invalid, "A position needs two values, not 1"},
    };
    // The exception class is a template argument of thrown_text and so has to be known at compile
    // time. The enum value in the row therefore picks one of three calls.
    for (const refusal& c : cases) {
        const std::string text = c.kind == length    ? thrown_text<std::length_error>(c.call)
                                 : c.kind == runtime ? thrown_text<std::runtime_error>(c.call)
                                                     : thrown_text<std::invalid_argument>(c.call);
        EXPECT_EQ(text, c.text);
    }
    // The same item went through nearly all the cases, so a single refusal that changed something
    // would show here.
    EXPECT_FALSE(item.is_modified()) << "refusals change nothing";
    EXPECT_FALSE(junction.is_modified());
    EXPECT_EQ(item.get_name(), "P1");
    EXPECT_EQ(item.get_keywords().size(), 25u);
}

// A refusal that quotes a text the caller gave holds all of it, a NUL and
// what follows it included, though what() ends at the NUL.
TEST(Item, RefusalsQuoteAGivenTextWhole) {
    using namespace std::string_literals;
    flumo_item item = pipe();
    // The s suffix keeps the NUL, which a plain literal turned into a string would lose together
    // with what follows it. The result has 2 + 127 = 129 characters, one more than a name may
    // have.
    const std::string long_name = "a\0"s + std::string(127, 'b');
    struct refusal {
        std::function<void()> call;
        std::string text;
    };
    const refusal cases[] = {
        {[&] { item.set_name(long_name); }, "String is longer than 128 characters: " + long_name},
        {[&] { item.add_keyword("a\0\""s); }, "A keyword cannot contain '\"': a\0\""s},
        {[&] { item.remove_keyword("a\0b"s); }, "Pipe P1 has no keyword a\0b"s},
        {[&] { item.get_property("a\0b"s); }, "Property doesn't exist: a\0b"s},
    };
    for (const refusal& c : cases) {
        // std::logic_error is the common base of length_error and invalid_argument, so one handler
        // serves all the cases.
        try {
            c.call();
            ADD_FAILURE() << "no refusal of " << c.text;
        } catch (const std::logic_error& failure) {
            // failure_text must give the full text with the NUL in it. EXPECT_STREQ compares C
            // strings and stops at the NUL on both sides, so it checks only the part that what()
            // can show.
            EXPECT_EQ(failure_text(failure), c.text);
            EXPECT_STREQ(failure.what(), c.text.c_str());
        }
    }
    // An exception of the standard library, which carries no separate text, gives its what() text.
    EXPECT_EQ(failure_text(std::runtime_error("plain")), "plain");
}

TEST(Item, PositionTakesExactlyTwoValues) {
    flumo_item item = pipe();
    // Too few and too many values are both refused, the empty vector included, and the position
    // stays at its initial 0, 0.
    for (const std::vector<float>& wrong : {std::vector<float>{}, {1.0f}, {1.0f, 2.0f, 3.0f}}) {
        EXPECT_THROW(item.set_position(wrong), std::invalid_argument) << wrong.size();
    }
    EXPECT_EQ(item.get_position(), (std::vector<float>{0, 0}));
    EXPECT_FALSE(item.is_modified());
    item.set_position({4.0f, 5.0f});
    EXPECT_EQ(item.get_position(), (std::vector<float>{4, 5}));
    EXPECT_TRUE(item.is_modified());
}

TEST(Item, KeywordLimitCountsTheStoredForm) {
    struct keyword_case {
        const char* what;
        std::vector<std::string> accepted;
        // Empty when the row has no refusal to check; the loop then goes on to the next row after
        // comparing the accepted list.
        std::string refused;
    };
    // A keyword counts its length plus one: 25 times 2 is 50, and 49 + 1 is 50, while 50 + 1 is 51
    // and refused. A blank in one keyword puts quotes around all of them, so the last row comes to
    // 43 + 4 characters plus 4 quotes, 51 in all, and adding "b c" fails because of the quotes.
    const keyword_case cases[] = {
        {"25 one-letter keywords fill the limit", std::vector<std::string>(25, "k"), "k"},
        {"one keyword of 49 characters", {std::string(49, 'a')}, ""},
        {"one keyword of 50 characters", {}, std::string(50, 'a')},
        // 41 + 4 characters, and two quotes around each of the two keywords
        {"a blank quotes every keyword", {std::string(40, 'a'), "b c"}, ""},
        {"quotes push the list over the limit", {std::string(42, 'a')}, "b c"},
    };
    for (const keyword_case& c : cases) {
        flumo_item item = pipe();
        for (const std::string& keyword : c.accepted) {
            item.add_keyword(keyword);
        }
        EXPECT_EQ(item.get_keywords(), c.accepted) << c.what;
        if (c.refused.empty()) {
            continue;
        }
        item.set_modified(false);
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { item.add_keyword(c.refused); }),
                  "size of keywords exceeds limit of 50 characters")
            << c.what;
        EXPECT_EQ(item.get_keywords(), c.accepted) << c.what;
        EXPECT_FALSE(item.is_modified()) << c.what;
    }
    flumo_item item = pipe();
    // The quotation mark is what gets this keyword refused, as the list is empty and far from its
    // limit.
    EXPECT_THROW(item.add_keyword("say \"x\""), std::invalid_argument);
    EXPECT_TRUE(item.get_keywords().empty());
}

TEST(Item, KeywordRemoval) {
    flumo_item item = pipe();
    for (const char* keyword : {"route", "main", "route"}) {
        item.add_keyword(keyword);
    }
    item.set_modified(false);
    EXPECT_TRUE(item.has_keyword("main"));
    EXPECT_FALSE(item.has_keyword("Main"));
    // Only the first "route" goes; the second stays, and the order of the others is kept.
    item.remove_keyword("route");
    EXPECT_EQ(item.get_keywords(), (std::vector<std::string>{"main", "route"}));
    EXPECT_EQ(thrown_text<std::invalid_argument>([&] { item.remove_keyword("x"); }),
              "Pipe P1 has no keyword x");
    item.clear_keywords();
    EXPECT_TRUE(item.get_keywords().empty());
    // Removing and clearing keywords leaves the modified flag alone, unlike adding one.
    EXPECT_FALSE(item.is_modified());
}

TEST(Item, WhichSettersSetTheModifiedFlag) {
    struct flag_case {
        const char* what;
        std::function<void(flumo_item&)> change;
        bool sets_modified;
    };
    // Being static, the variable can be used by the lambdas without a capture, and the address
    // handed to the item stays valid.
    static const int species = 3;
    // For properties the result depends on the kind as well as on what changes. Setting a scalar
    // counts for a HIS input but not for a NIS or HOS one, whereas a changed table counts for NIS
    // as well as HIS.
    const flag_case cases[] = {
        {"set_name", [](flumo_item& i) { i.set_name("P2"); }, true},
        {"set_comment", [](flumo_item& i) { i.set_comment("c"); }, true},
        {"set_user_name", [](flumo_item& i) { i.set_user_name("u"); }, true},
        {"set_date_mod", [](flumo_item& i) { i.set_date_mod("d"); }, true},
        {"set_model_name", [](flumo_item& i) { i.set_model_name("m"); }, true},
        {"set_ref_id", [](flumo_item& i) { i.set_ref_id("r"); }, true},
        {"set_position",
         [](flumo_item& i) {
             i.set_position({1, 2});
         },
         true},
        {"set_sequence_number", [](flumo_item& i) { i.set_sequence_number(4); }, true},
        {"set_disused", [](flumo_item& i) { i.set_disused(false); }, true},
        {"add_keyword", [](flumo_item& i) { i.add_keyword("k"); }, true},
        {"set_use_action_table", [](flumo_item& i) { i.set_use_action_table(true); }, true},
        {"set_modified", [](flumo_item& i) { i.set_modified(true); }, true},
        {"set_class_name", [](flumo_item& i) { i.set_class_name("X"); }, false},
        {"set_comp_key", [](flumo_item& i) { i.set_comp_key(9); }, false},
        {"set_group_index", [](flumo_item& i) { i.set_group_index(9); }, false},
        {"set_com_index", [](flumo_item& i) { i.set_com_index(9); }, false},
        {"set_oper_index", [](flumo_item& i) { i.set_oper_index(9); }, false},
        {"set_new", [](flumo_item& i) { i.set_new(true); }, false},
        {"set_default_mask", [](flumo_item& i) { i.set_default_mask("m"); }, false},
        {"set_convert2component", [](flumo_item& i) { i.set_convert2component("X"); }, false},
        {"set_number_of_species", [](flumo_item& i) { i.set_number_of_species(&species); }, false},
        {"remove_keyword", [](flumo_item& i) { i.remove_keyword("old"); }, false},
        {"clear_keywords", [](flumo_item& i) { i.clear_keywords(); }, false},
        {"add_message", [](flumo_item& i) { i.add_message("m", 'W', 1.0f); }, false},
        {"operator[]", [](flumo_item& i) { i["New"]; }, false},
        {"HIS input set", [](flumo_item& i) { i.get_property("Length").set_scalar(2.0f); }, true},
        {"HIS table changed",
         [](flumo_item& i) { i.get_property("Action table").get_table().clear_table(); }, true},
        {"NIS input set", [](flumo_item& i) { i.get_property("Head").set_scalar(2.0f); }, false},
        {"NIS table changed",
         [](flumo_item& i) { i.get_property("Curve").get_table().clear_table(); }, true},
        {"HOS value set", [](flumo_item& i) { i.get_property("Flow").set_scalar(2.0f); }, false},
    };
    // Every case gets an item with the full set of properties, whether it uses them or not, so
    // that a stray flag in one of them would show as well.
    for (const flag_case& c : cases) {
        flumo_item item = pipe();
        item["Length"] = input("Length");
        item["Action table"] = action_table();
        item["Head"] = input("Head", NIS);
        item["Curve"] = input("Curve", NIS, 'N');
        item["Curve"].get_table().add_column("Curve", "-", "Unrefrnc", 'N', 0, 0, "Curve", 'C');
        item["Flow"] = input("Flow", HOS);
        // The remove_keyword case needs a keyword to remove, as removing an absent one is refused.
        item.add_keyword("old");
        // The set-up itself sets flags in the item, its properties and its tables. reset_modified
        // clears all of them, and the assertion after it stops the test if one is left.
        item.reset_modified();
        ASSERT_FALSE(item.is_modified()) << c.what;
        c.change(item);
        EXPECT_EQ(item.is_modified(), c.sets_modified) << c.what;
        item.reset_modified();
        EXPECT_FALSE(item.is_modified()) << c.what << ": reset clears properties and tables";
    }
}

TEST(Item, KeyAsText) {
    struct key_case {
        flumo_type kind;
        int key;
        const char* text;
    };
    // The letter comes from the item type, and the key is filled up with zeros to seven digits: 42
    // gives "C0000042". A key of eight digits is written in full. The key -999 gives "Unrefrnc"
    // for any type tried here, without a letter.
    const key_case cases[] = {
        {physical, 0, "H0000000"}, {control, 42, "C0000042"},
        {node, 12, "N0000012"},    {signal_line, 12345678, "S12345678"},
        {node, -999, "Unrefrnc"},  {physical, -999, "Unrefrnc"},
    };
    for (const key_case& c : cases) {
        const flumo_item item(c.key, "", "", "", "", c.kind, "");
        EXPECT_EQ(item.get_key_as_string(), c.text) << c.key;
    }
}

TEST(Item, PropertyLookUpAndSpeciesCheck) {
    flumo_item item = pipe();
    flumo_property composition = input("Composition 2");
    composition.set_species_number(2);
    item["Composition 2"] = composition;
    EXPECT_EQ(thrown_text<std::invalid_argument>([&] { item.get_property("Missing"); }),
              "Property doesn't exist: Missing");
    // Without a species count the getter gives 0 and get_property skips the species check, so
    // "Composition 2" can be had.
    EXPECT_EQ(item.get_number_of_species(), 0) << "outside a model";
    EXPECT_NO_THROW(item.get_property("Composition 2"));

    int species = 1;
    // From here on the item reads the count through the pointer. With 1 species, the property of
    // species 2 is refused by get_property, though it is still stored in the item.
    item.set_number_of_species(&species);
    EXPECT_EQ(item.get_number_of_species(), 1);
    EXPECT_EQ(thrown_text<std::invalid_argument>([&] { item.get_property("Composition 2"); }),
              "Flumo case only has 1 Composition 2 is not existing in this case");
    EXPECT_NO_THROW(item["Composition 2"]) << "the index operator makes no species check";
    // Changing the variable is enough to make the property available; the item need not be told
    // again.
    species = 2;
    EXPECT_NO_THROW(item.get_property("Composition 2"));

    EXPECT_FALSE(item.contains_property("Added"));
    // Indexing an unknown description adds a property with default contents, while
    // contains_property, find and get_property add nothing. That is why the item ends up with two
    // properties.
    item["Added"];
    EXPECT_TRUE(item.contains_property("Added"));
    EXPECT_EQ(item.get_property("Added").get_description(), "not available");
    EXPECT_EQ(item.find("Nothing"), item.end());
    EXPECT_EQ(item.get_all_properties().size(), 2u);
    // The list holds pointers to the item's own properties, not copies.
    EXPECT_EQ(item.get_all_properties().front(), &item.begin()->second);
}

TEST(Item, OutputsAndDisusedFollowThePropertyKinds) {
    flumo_item item = pipe();
    item["Flow"] = input("Flow", HOS);
    item["Node flow"] = input("Node flow", NOS);
    item["Signal"] = input("Signal", COS);
    item["Velocity 1"] = input("Velocity 1", GLO_QUANT);
    item["Length"] = input("Length");
    // Only three of the five properties count as outputs.
    EXPECT_EQ(item.get_number_of_outputs(), 3);
    item.set_disused(true);
    EXPECT_TRUE(item.is_disused());
    EXPECT_THROW(item.get_property("Velocity 1").get_series(), std::runtime_error);
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { item.get_property("Flow").get_extr_min(); }),
              "Component is disused");
    // No results are loaded in this test, so the change of text from "Component is disused" to
    // "Data not loaded" shows that the disused state is checked first and can be taken back.
    item.set_disused(false);
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { item.get_property("Flow").get_extr_min(); }),
              "Data not loaded");
}

TEST(Item, Messages) {
    flumo_item item = pipe();
    item.add_message("first", 'W', 1.5f);
    item.add_message("second", 'E', 2.5f);
    // The three getters give parallel lists: the same index in each belongs to the same message,
    // in the order of adding.
    EXPECT_EQ(item.get_messages(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(item.get_message_type(), (std::vector<char>{'W', 'E'}));
    EXPECT_EQ(item.get_message_time(), (std::vector<float>{1.5f, 2.5f}));
    ASSERT_EQ(item.get_all_messages().size(), 2u);
    EXPECT_EQ(item.get_all_messages()[1].text, "second");
}

TEST(Item, CopiesKeepTheirOwnTypeDataTextsAndMessages) {
    // Each change is made on one of two copies of a prototype; the other copy
    // keeps what the prototype had.
    struct change_case {
        const char* what;
        // Makes the change on one copy. get then reads the same value back as text, so that one
        // loop can compare every kind of change.
        std::function<void(flumo_item&)> change;
        std::function<std::string(const flumo_item&)> get;
        std::string changed;
    };
    const change_case cases[] = {
        {"default mask", [](flumo_item& i) { i.set_default_mask("other"); },
         [](const flumo_item& i) { return i.get_default_mask(); }, "other"},
        {"convert-to key", [](flumo_item& i) { i.set_convert2component("OTHER"); },
         [](const flumo_item& i) { return i.get_convert2component(); }, "OTHER"},
        {"comment", [](flumo_item& i) { i.set_comment("note"); },
         [](const flumo_item& i) { return i.get_comment(); }, "note"},
        {"reference id", [](flumo_item& i) { i.set_ref_id("R-1"); },
         [](const flumo_item& i) { return i.get_ref_id(); }, "R-1"},
        {"model name", [](flumo_item& i) { i.set_model_name("M"); },
         [](const flumo_item& i) { return i.get_model_name(); }, "M"},
        {"class name", [](flumo_item& i) { i.set_class_name("PIPE_CL2"); },
         [](const flumo_item& i) { return i.get_class_name(); }, "PIPE_CL2"},
        {"keyword added", [](flumo_item& i) { i.add_keyword("main"); },
         [](const flumo_item& i) { return i.has_keyword("main") ? "main" : ""; }, "main"},
        {"keywords cleared", [](flumo_item& i) { i.clear_keywords(); },
         [](const flumo_item& i) { return i.has_keyword("early") ? "early" : ""; }, ""},
        {"message", [](flumo_item& i) { i.add_message("late", 'W', 1.0f); },
         [](const flumo_item& i) {
             // Reads the last message, since the prototype already has "early" and a new one goes
             // behind it.
             const auto texts = i.get_messages();
             return texts.empty() ? std::string() : texts.back();
         },
         "late"},
    };
    flumo_item prototype("PIPE", "Pipe", physical, "mask", "NEWPIPE", "Pipe");
    prototype.set_comment("first");
    // The prototype has a message, a comment and a keyword from the start, so the copies begin
    // with contents that a wrongly shared change could overwrite.
    prototype.add_message("early", 'E', 0.5f);
    prototype.set_class_name("PIPE_CL");
    prototype.add_keyword("early");
    for (const change_case& c : cases) {
        flumo_item changed = prototype;
        const flumo_item kept = prototype;
        // Read before the change, so that afterwards both the sibling copy and the prototype can
        // be compared with it.
        const std::string before = c.get(kept);
        c.change(changed);
        EXPECT_EQ(c.get(changed), c.changed) << c.what;
        EXPECT_EQ(c.get(kept), before) << c.what;
        EXPECT_EQ(c.get(prototype), before) << c.what;
        // Setting the value it already has changes nothing on either copy.
        flumo_item same = prototype;
        // The second call sets a value that is already there. For the message case it adds a
        // second "late", which leaves the last message the same.
        c.change(same);
        c.change(same);
        EXPECT_EQ(c.get(same), c.changed) << c.what;
    }
    flumo_item cleared = prototype;
    // Clearing the messages of one copy must leave those of the prototype, and must not take the
    // comment with them.
    cleared.clear_messages();
    EXPECT_TRUE(cleared.get_messages().empty());
    EXPECT_EQ(prototype.get_messages(), (std::vector<std::string>{"early"}));
    EXPECT_EQ(cleared.get_comment(), "first");
}

// A change made through any table of an item, with none, one or several
// tables, makes the item count as changed until it is reset again.
TEST(Item, ChangesThroughEachTableAreSeen) {
    // Starts with no table, so that an item with only a scalar property is covered too.
    for (int tables = 0; tables <= 3; ++tables) {
        SCOPED_TRACE(tables);
        flumo_item item = pipe();
        item["Length"] = input("Length");
        for (int t = 0; t < tables; ++t) {
            item["Table " + std::to_string(t)] = action_table();
        }
        item.reset_modified();
        EXPECT_TRUE(item.properties_unchanged());
        // The reset at the end of each pass means that exactly one table has changed when the
        // check is made, so a table that is left out of the search cannot hide behind another.
        for (int t = 0; t < tables; ++t) {
            item.get_property("Table " + std::to_string(t))
                .get_table()
                .set_float_column("Time", {1.0f});
            EXPECT_FALSE(item.properties_unchanged()) << "table " << t;
            item.reset_modified();
            EXPECT_TRUE(item.properties_unchanged()) << "table " << t;
        }
        // A scalar change has to be seen whatever the number of tables.
        item.get_property("Length").set_scalar(2.0f);
        EXPECT_FALSE(item.properties_unchanged());
    }
}

TEST(Item, DestroyedItemsAreCounted) {
    // Lives outside the inner block, so its own destruction does not enter the difference.
    const flumo_item prototype = pipe();
    const std::uint64_t before = flumo_item::destroyed_count();
    {
        std::vector<flumo_item> items(3, prototype);
        // Moving destroys nothing: the source stays in the vector as a moved-from item. At the end
        // of the block the vector's three items and this one go, which makes four.
        flumo_item moved = std::move(items.back());
        EXPECT_EQ(flumo_item::destroyed_count(), before);
    }
    EXPECT_EQ(flumo_item::destroyed_count() - before, 4u) << "moved-from items count too";
}

// An item whose inputs depend on a choice: "Model" selects item 1 or 2;
// "Depth" is only asked for when model 2 is selected (view list bit 1).
flumo_item item_with_dependencies() {
    flumo_item item = pipe();
    flumo_property model(0, "Model", 'C', 'C', "HIS", "-", HIS, "M", 0.0f, 0.0f, 0.0f,
                         "NoDependency", 0, 'I', 1);
    // The list is set before the selection, because the selection names one of its entries.
    model.set_list({"simple", "detailed"});
    model.set_scalar(std::string("detailed"));
    item["Model"] = model;
    item["Depth"] = flumo_property(1, "Depth", 'C', 'I', "HIS", "-", HIS, "D", -999.0f, 0.0f, 0.0f,
                                   "Model", 0b10, 'I', 1);
    return item;
}

TEST(Item, ValidateInputFollowsChoiceDependencies) {
    flumo_item item = item_with_dependencies();
    // "detailed" is the second entry and so item 2, which is bit 1 of the view list 0b10. Depth is
    // therefore asked for, and it has no value.
    EXPECT_EQ(item.validate_input(1), (std::vector<std::string>{"Depth"}));
    // "simple" is item 1 and needs bit 0, which 0b10 does not have, so the missing Depth is no
    // longer reported.
    item.get_property("Model").set_scalar(std::string("simple"));
    EXPECT_TRUE(item.validate_input(1).empty()) << "another item selected";
    EXPECT_TRUE(item.validate_input(2).empty()) << "no view-mask bit in common";

    // Has no value either, but carries 'J' where the other inputs carry 'I', and is not listed.
    item["Skipped"] = flumo_property(2, "Skipped", 'C', 'I', "HIS", "-", HIS, "S", -999.0f, 0.0f,
                                     0.0f, "NoDependency", 0, 'J', 1);
    item["Control input"] = input("Control input", CIS);
    // Also without a value, but its kind HCS is not one that validate_input asks for, while the
    // CIS property above is.
    item["Not an input"] = input("Not an input", HCS);
    flumo_property filled_table = input("Filled", NIS, 'N');
    filled_table.get_table().add_column("Filled", "-", "Unrefrnc", 'N', 0, 0, "Filled", 'C');
    filled_table.get_table().set_float_column("Filled", {1.0f});
    item["Filled"] = filled_table;
    // Differs from the filled table only in having no value in its column, which is enough for it
    // to be listed.
    flumo_property empty_table = input("Empty", NIS, 'N');
    empty_table.get_table().add_column("Empty", "-", "Unrefrnc", 'N', 0, 0, "Empty", 'C');
    item["Empty"] = empty_table;
    // Depth is missing from the list because Model still selects "simple".
    EXPECT_EQ(item.validate_input(1), (std::vector<std::string>{"Control input", "Empty"}));
}

TEST(Item, ValidateInputEndsOnACyclicDependency) {
    flumo_item item = pipe();
    for (const auto& [description, dependency] :
         {std::pair<const char*, const char*>{"A", "B"}, {"B", "A"}}) {
        // Each property depends on the other with view list 0b1, and both have their only entry
        // selected, so every step of the chain holds and leads to the next.
        flumo_property p(0, description, 'C', 'C', "HIS", "-", HIS, "x", 0.0f, 0.0f, 0.0f,
                         dependency, 0b1, 'I', 1);
        p.set_list({"one"});
        p.set_scalar(std::string("one"));
        item[description] = p;
    }
    // Both select item 1, which each other's view list names: the chain
    // would go round for ever.
    item.get_property("A").set_spec_status(false);
    EXPECT_EQ(item.validate_input(1), (std::vector<std::string>{"A"}));

    // A dependency on a description that the item does not have is refused with the text of
    // get_property, rather than being taken as met or unmet.
    item["C"] = flumo_property(0, "C", 'C', 'I', "HIS", "-", HIS, "c", -999.0f, 0.0f, 0.0f,
                               "Nowhere", 0b1, 'I', 1);
    EXPECT_EQ(thrown_text<std::invalid_argument>([&] { item.validate_input(1); }),
              "Property doesn't exist: Nowhere");
}

TEST(Item, ValidateInputOfActionTables) {
    struct action_case {
        const char* type_name;
        bool used;
        bool listed;
    };
    // An empty action table is listed for the type "Time table" whether it is in use or not. For
    // another type, such as "Valve", it is listed only when in use.
    const action_case cases[] = {
        {"Time table", false, true},
        {"Time table", true, true},
        {"Valve", true, true},
        {"Valve", false, false},
    };
    for (const action_case& c : cases) {
        flumo_item item(1, "CL", "VALVE", "Valve", "V1", physical, c.type_name);
        item["Action table"] = action_table();
        // Has to come after the table is added, since an item without an action table refuses this
        // call.
        item.set_use_action_table(c.used);
        EXPECT_EQ(item.validate_input(1).size(), c.listed ? 1u : 0u)
            << c.type_name << " " << c.used;
        item.get_property("Action table").get_table().set_float_data({{0, 1}, {5, 6}});
        EXPECT_TRUE(item.validate_input(1).empty()) << "a passing table is not listed";
    }
}

TEST(Item, CopyInputTakesWhatTheSourceHas) {
    flumo_item source = pipe();
    source["Length"] = input("Length");
    source["Length"].set_scalar(250.0f);
    // Left at -999 and so without input, in contrast to Length, which has been set to 250.
    source["Roughness"] = input("Roughness");
    source["Only in source"] = input("Only in source", HIS, 'I', 1.0f);
    source["Action table"] = action_table();
    source.set_use_action_table(true);

    flumo_item target = pipe();
    target["Length"] = input("Length");
    // Has a value of its own, so a copy of the unset source property would show as a lost 0.5.
    target["Roughness"] = input("Roughness", HIS, 'I', 0.5f);
    target["Action table"] = action_table();
    // Goes by what both items have: Length takes over 250, a property that only the source has is
    // not added, and the use of the action table is taken over with the rest.
    target.copy_input(source);
    EXPECT_EQ(target.get_property("Length").get_scalar_float(), 250.0f);
    EXPECT_EQ(target.get_property("Roughness").get_scalar_float(), 0.5f)
        << "a source property without input leaves the target's";
    EXPECT_FALSE(target.contains_property("Only in source"));
    EXPECT_TRUE(target.is_action_table_used());
}

TEST(Item, AddDataFromTemplateAppliesKnownDescriptions) {
    flumo_item item = pipe();
    item["Length"] = input("Length");
    // The template gives its value as text, and "12" becomes 12.0 in the property. "Unknown"
    // matches no property of the item and must be passed over; looking it up with the index
    // operator would add it.
    flumo_prop_template_map templates = {{"Length", {"12", {}}}, {"Unknown", {"3", {}}}};
    item.add_data_from_template(templates);
    EXPECT_EQ(item.get_property("Length").get_scalar_float(), 12.0f);
    EXPECT_FALSE(item.contains_property("Unknown"));
}

} // namespace
