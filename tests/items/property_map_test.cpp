/*
 * Checks a map from description strings to properties against the behaviour of a standard ordered
 * map, and then the things it adds: copies that share their descriptions, and walks in description
 * or storage order. The helpers give a property a recognisable index and read a map back as two
 * parallel lists, so a comparison shows both the order and which property sits under which
 * description. Later tests change one of several related maps and then look at the others as well,
 * because shared descriptions are where one map's change could leak into another.
 */
#include "items/flumo_property_map.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The index is a tag: it tells which inserted property a description leads to after sorting,
// copying or erasing.
flumo_property with_index(int index) {
    flumo_property p;
    p.set_index(index);
    return p;
}

// Collects the keys as the iterators deliver them, without sorting, so a comparison with its
// result checks the order too.
std::vector<std::string> descriptions(const flumo_property_map& map) {
    std::vector<std::string> keys;
    for (const auto& [description, property] : map) {
        keys.push_back(description);
    }
    return keys;
}

// Goes through the map in the same order as descriptions(), so the n-th index belongs to the n-th
// description.
std::vector<int> indexes(const flumo_property_map& map) {
    std::vector<int> found;
    for (const auto& entry : map) {
        found.push_back(entry.second.get_index());
    }
    return found;
}

TEST(PropertyMap, IteratesInDescriptionOrderWhateverTheInsertionOrder) {
    flumo_property_map map;
    for (const auto& [description, index] :
         std::vector<std::pair<std::string, int>>{{"m", 1}, {"a", 2}, {"z", 3}, {"b", 4}}) {
        map.emplace(description, with_index(index));
    }
    EXPECT_EQ(descriptions(map), (std::vector<std::string>{"a", "b", "m", "z"}));
    // The numbers follow their descriptions: a was given 2, b 4, m 1 and z 3, whatever the order
    // of insertion.
    EXPECT_EQ(indexes(map), (std::vector<int>{2, 4, 1, 3}));
    EXPECT_EQ(map.size(), 4u);
    EXPECT_EQ(map.find("b")->second.get_index(), 4);
    EXPECT_EQ(map.find("c"), map.end());
    EXPECT_EQ(map.count("z"), 1u);
    EXPECT_THROW(map.at("c"), std::out_of_range);
    for (auto& [description, property] : map) {
        property.set_group_index(7); // changes through the iterator reach the map
    }
    EXPECT_EQ(map.at("m").get_group_index(), 7);
}

TEST(PropertyMap, KeepsTheOrderOfStandardStringsForAnyCharacters) {
    // First characters alike and apart, an empty one, characters above 127
    // (which std::string orders as unsigned) and upper before lower case.
    const std::vector<std::string> inserted = {
        "b", "\xC3\xA9t\xC3\xA9", "ab", "", "a", "Z", "\x7F", "\xFF", "a b", "B", "abc"};
    flumo_property_map map;
    for (std::size_t i = 0; i < inserted.size(); ++i) {
        map.emplace(inserted[i], with_index(static_cast<int>(i)));
    }
    // The standard set sorts by the comparison of std::string, which gives the expected order
    // without writing it by hand. The inserted strings are distinct, so the set drops none of
    // them.
    const std::set<std::string> standard(inserted.begin(), inserted.end());
    EXPECT_EQ(descriptions(map), std::vector<std::string>(standard.begin(), standard.end()));
    // The index equals the place in the insertion list, so finding i again proves that sorting did
    // not give a description its neighbour's property.
    for (std::size_t i = 0; i < inserted.size(); ++i) {
        ASSERT_NE(map.find(inserted[i]), map.end()) << i;
        EXPECT_EQ(map.find(inserted[i])->second.get_index(), static_cast<int>(i)) << i;
    }
    // These are near misses: "aa" would stand between "a b" and "ab", and "\xC3" is the first byte
    // of a stored description. A search that stops at the nearest place without comparing for
    // equality would count them.
    for (const char* absent : {"aa", "\xC3", "\x80", "C"}) {
        EXPECT_EQ(map.count(absent), 0u) << absent;
    }
}

TEST(PropertyMap, InsertionRulesFollowTheStandardMap) {
    flumo_property_map map;
    EXPECT_TRUE(map.emplace("a", with_index(1)).second);
    EXPECT_FALSE(map.emplace("a", with_index(2)).second) << "the first one stays";
    EXPECT_FALSE(map.insert(std::pair<std::string, flumo_property>("a", with_index(3))).second);
    EXPECT_EQ(map.at("a").get_index(), 1);
    EXPECT_FALSE(map.insert_or_assign("a", with_index(4)).second);
    EXPECT_EQ(map.at("a").get_index(), 4);
    // The key and the property's own description are separate: the entry is found under "new",
    // while the default property in it still says "not available".
    EXPECT_EQ(map["new"].get_description(), "not available") << "a default property is added";
    EXPECT_EQ(map.size(), 2u);

    flumo_property_map more{{"a", with_index(9)}, {"c", with_index(5)}};
    // Inserting a range follows the rule for single inserts: "a" is present and keeps 4, the 9 is
    // dropped, and "c" comes in with 5. The entry "new" shows the default index 0.
    map.insert(more.begin(), more.end());
    EXPECT_EQ(descriptions(map), (std::vector<std::string>{"a", "c", "new"}));
    EXPECT_EQ(indexes(map), (std::vector<int>{4, 5, 0}));
}

TEST(PropertyMap, ReferencesStayValidWhenDescriptionsAreAdded) {
    flumo_property_map map;
    // The reference is taken before a hundred insertions. It would dangle if growing the map moved
    // the properties it already holds.
    flumo_property& first = map["first"];
    first.set_index(11);
    for (int i = 0; i < 100; ++i) {
        map["added " + std::to_string(i)];
    }
    EXPECT_EQ(&first, &map.at("first"));
    EXPECT_EQ(first.get_index(), 11);
}

TEST(PropertyMap, CopiesShareDescriptionsUntilOneAddsOrErases) {
    const flumo_property_map original{{"a", with_index(1)}, {"b", with_index(2)}};
    flumo_property_map copy = original;
    EXPECT_TRUE(copy.shares_descriptions_with(original));
    copy["a"].set_index(10); // a value change keeps the descriptions shared
    EXPECT_TRUE(copy.shares_descriptions_with(original));
    EXPECT_EQ(original.at("a").get_index(), 1);

    // Indexing with an absent description adds it, so from here the copy needs its own list;
    // otherwise "c" would turn up in the original.
    copy["c"];
    EXPECT_FALSE(copy.shares_descriptions_with(original));
    EXPECT_EQ(descriptions(original), (std::vector<std::string>{"a", "b"}));

    flumo_property_map erased = original;
    // The second erase finds nothing and reports 0, as the standard map does.
    EXPECT_EQ(erased.erase("a"), 1u);
    EXPECT_EQ(erased.erase("a"), 0u);
    EXPECT_EQ(descriptions(erased), (std::vector<std::string>{"b"}));
    EXPECT_EQ(erased.at("b").get_index(), 2);
    EXPECT_EQ(descriptions(original), (std::vector<std::string>{"a", "b"}));
    erased.clear();
    EXPECT_TRUE(erased.empty());
    EXPECT_EQ(original.size(), 2u);
}

// A copy that adds or erases takes descriptions of its own, which it goes on
// reading once the map it was copied from is gone.
TEST(PropertyMap, CopyThatChangesOutlivesItsOriginal) {
    // Adding and erasing are tried separately, since either one must make the copy independent.
    for (const bool erase : {false, true}) {
        auto original = std::make_unique<flumo_property_map>(
            flumo_property_map{{"a", with_index(1)}, {"b", with_index(2)}, {"c", with_index(3)}});
        flumo_property_map copy = *original;
        if (erase) {
            copy.erase("a");
        } else {
            copy["d"].set_index(4);
        }
        // The original is destroyed before the copy is read. A copy that still pointed into it
        // would now read freed memory.
        original.reset();
        EXPECT_EQ(descriptions(copy), erase ? (std::vector<std::string>{"b", "c"})
                                            : (std::vector<std::string>{"a", "b", "c", "d"}));
        EXPECT_EQ(copy.at("c").get_index(), 3);
    }
}

TEST(PropertyMap, EraseKeepsTheOtherPropertiesWithTheirDescriptions) {
    flumo_property_map map;
    for (int i = 0; i < 6; ++i) {
        // Inserts in reverse: i = 0 gives "f" and i = 5 gives "a", so the description order is the
        // opposite of the insertion order and a mix-up of the two shows.
        map.emplace(std::string(1, static_cast<char>('f' - i)), with_index(i)); // f, e, ..., a
    }
    map.erase("d");
    map.erase("f");
    EXPECT_EQ(descriptions(map), (std::vector<std::string>{"a", "b", "c", "e"}));
    // Erasing d (index 2) and f (index 0) leaves a, b, c and e with 5, 4, 3 and 1.
    EXPECT_EQ(indexes(map), (std::vector<int>{5, 4, 3, 1}));
    // The description erased before returns with a fresh property, between c and e rather than at
    // the end.
    map["d"].set_index(42);
    EXPECT_EQ(indexes(map), (std::vector<int>{5, 4, 3, 42, 1}));
}

TEST(PropertyMap, OneDescriptionObjectIsFoundWhereverEachMapHoldsIt) {
    // A lookup tries the position where the same string object was found
    // last: maps that hold the description elsewhere, or no longer hold it,
    // must still answer as a search does.
    const std::string asked = "m";
    // Equally long maps: a position tried without a check would be in range.
    flumo_property_map early{{"m", with_index(1)}, {"y", with_index(2)}, {"z", with_index(11)}};
    flumo_property_map late{{"a", with_index(3)}, {"b", with_index(4)}, {"m", with_index(5)}};
    flumo_property_map other{{"a", with_index(6)}, {"n", with_index(7)}, {"o", with_index(12)}};
    // In the second round the first lookup comes after the same string was sought in the other
    // maps, so a position remembered from one of them meets a map where it is wrong.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(late.find(asked)->second.get_index(), 5);
        EXPECT_EQ(early.find(asked)->second.get_index(), 1);
        EXPECT_EQ(other.find(asked), other.end());
        EXPECT_EQ(late.at(asked).get_index(), 5);
    }
    // The order a, b, m becomes a, b, c, m, so "m" goes from position 2 to 3 and a remembered 2
    // would now lead to "c".
    late.emplace("c", with_index(8)); // moves "m" one position on
    EXPECT_EQ(late.at(asked).get_index(), 5);
    late.erase(asked);
    EXPECT_EQ(late.count(asked), 0u);
    late[asked].set_index(9); // where the search puts it, not where it was
    EXPECT_EQ(descriptions(late), (std::vector<std::string>{"a", "b", "c", "m"}));
    EXPECT_EQ(late.at(asked).get_index(), 9);
    other.emplace(asked, with_index(10));
    EXPECT_EQ(descriptions(other), (std::vector<std::string>{"a", "m", "n", "o"}));
    EXPECT_EQ(other.at(asked).get_index(), 10);
}

TEST(PropertyMap, WalkInDescriptionOrderMatchesTheIterators) {
    flumo_property_map map;
    for (const char* description : {"m", "a", "z", "b"}) {
        // The size is read before the insertion, so m gets 0, a 1, z 2 and b 3.
        map.emplace(description, with_index(static_cast<int>(map.size())));
    }
    std::vector<std::string> walked;
    map.for_each_in_description_order(
        [&walked](const std::string& description, flumo_property& property) {
            walked.push_back(description);
            // The size is taken after the push, so it is the place in the walk counted from 1: a
            // gets 1 and z gets 4. Writing it through the reference also shows that the walk hands
            // out the map's own properties.
            property.set_group_index(static_cast<int>(walked.size()));
        });
    EXPECT_EQ(walked, descriptions(map));
    EXPECT_EQ(map.at("a").get_group_index(), 1);
    EXPECT_EQ(map.at("z").get_group_index(), 4);
}

// Storing the properties in description order changes nothing a caller sees
// of the map or of its later copies, and walks in storage order then go in
// description order.
TEST(PropertyMap, StoredInDescriptionOrderTheMapAndItsCopiesAnswerAsBefore) {
    flumo_property_map map;
    for (const char* description : {"m", "a", "z", "b"}) {
        map.emplace(description, with_index(static_cast<int>(map.size())));
    }
    const std::vector<std::string> keys = descriptions(map);
    const std::vector<int> values = indexes(map);

    map.store_in_description_order();
    map.store_in_description_order(); // already in order: nothing to do
    const flumo_property_map copy = map;
    // The cast gives both pointers one type, which the braced list needs because map is not const
    // and copy is.
    for (const flumo_property_map* each : {static_cast<const flumo_property_map*>(&map), &copy}) {
        EXPECT_EQ(descriptions(*each), keys);
        EXPECT_EQ(indexes(*each), values);
        EXPECT_EQ(each->at("z").get_index(), 2);
        EXPECT_FALSE(each->contains("c"));
    }
    std::vector<int> stored;
    // Before storing in order, a walk in storage order could differ from the description order;
    // now both must give 1, 3, 0, 2 for a, b, m, z.
    map.for_each_in_storage_order(
        [&stored](flumo_property& property) { stored.push_back(property.get_index()); });
    EXPECT_EQ(stored, values);
    EXPECT_TRUE(copy.shares_descriptions_with(map));

    // An addition after the reordering must still separate the map from its copy, and "c" must be
    // sorted in before "m".
    map.emplace("c", with_index(4));
    EXPECT_EQ(descriptions(map), (std::vector<std::string>{"a", "b", "c", "m", "z"}));
    EXPECT_EQ(descriptions(copy), keys);
}

} // namespace
