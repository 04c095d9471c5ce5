/*
 * Exercises stable_vector, whose elements are expected to keep their addresses while others are
 * added. The string tests build their input with a helper that makes text and position agree, then
 * read the result back as a plain std::vector, so one comparison covers values, order and length.
 * The last test uses an element type that can refuse construction and that counts, in a static
 * member, destructor runs on storage holding no built element.
 */
#include "items/stable_vector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Element i holds the decimal text of i, so a wrong position shows up as a wrong text. A count of
// 0 gives an empty vector, which the assignment test uses.
stable_vector<std::string> numbered(int count) {
    stable_vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        texts.push_back(std::to_string(i));
    }
    return texts;
}

// Reads through for_each, so the tests comparing with it check the traversal and not operator[].
std::vector<std::string> contents(const stable_vector<std::string>& texts) {
    std::vector<std::string> seen;
    texts.for_each([&](const std::string& text) { seen.push_back(text); });
    return seen;
}

TEST(StableVector, ElementsStayWhereTheyAreWhileOthersAreAdded) {
    stable_vector<std::string> texts;
    const std::string& first = texts.emplace_back("first");
    std::vector<const std::string*> addresses{&first};
    for (int i = 1; i < 200; ++i) {
        // After the loop addresses[i] belongs to element i: entry 0 is "first" and the 199
        // additions follow, 200 in all.
        addresses.push_back(&texts.emplace_back(std::to_string(i)));
    }
    EXPECT_EQ(first, "first");
    ASSERT_EQ(texts.size(), 200u);
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        EXPECT_EQ(&texts[i], addresses[i]) << i;
    }
}

TEST(StableVector, ErasingMovesTheLaterElementsDownInOrder) {
    struct erase_case {
        int count;
        std::size_t erased;
    };
    // The pairs cover the only element, the first, a middle and the last of ten, and a middle one
    // of a hundred. For {100, 50} the expected texts run from 49 straight to 51.
    for (const erase_case c : {erase_case{1, 0}, {10, 0}, {10, 4}, {10, 9}, {100, 50}}) {
        stable_vector<std::string> texts = numbered(c.count);
        texts.erase(c.erased);
        std::vector<std::string> expected;
        for (int i = 0; i < c.count; ++i) {
            if (static_cast<std::size_t>(i) != c.erased) {
                expected.push_back(std::to_string(i));
            }
        }
        EXPECT_EQ(contents(texts), expected) << c.count << " erasing " << c.erased;
        // Adding after the erase checks that the end moved down too; with {1, 0} the new element
        // lands at index 0 of an emptied vector.
        texts.push_back("again");
        EXPECT_EQ(texts[texts.size() - 1], "again");
    }
}

TEST(StableVector, CopiesAndAssignmentsKeepTheOrderAndTheHeldElements) {
    const stable_vector<std::string> source = numbered(50);
    stable_vector<std::string> copy(source);
    EXPECT_EQ(contents(copy), contents(source));
    copy.push_back("more");
    EXPECT_EQ(copy.size(), 51u);
    EXPECT_EQ(source.size(), 50u);

    // Assigning keeps the kept elements in place, longer or shorter.
    for (int length : {10, 80, 0}) {
        stable_vector<std::string> target = numbered(30);
        // Taken before the assignment, so a target that rebuilt its elements elsewhere would fail
        // the address check below.
        const std::string* held = &target[0];
        const stable_vector<std::string> other = numbered(length);
        target = other;
        EXPECT_EQ(contents(target), contents(other)) << length;
        // After assigning an empty vector there is no element 0 whose address could be compared.
        if (length > 0) {
            EXPECT_EQ(&target[0], held) << length;
        }
    }

    stable_vector<std::string> moved(std::move(copy));
    EXPECT_EQ(moved.size(), 51u);
    EXPECT_TRUE(copy.empty());
    EXPECT_TRUE(moved.any([](const std::string& text) { return text == "more"; }));
    moved.clear();
    EXPECT_TRUE(moved.empty());
    // The predicate accepts everything, so false can only mean that no element was visited.
    EXPECT_FALSE(moved.any([](const std::string&) { return true; }));
}

// An element that refuses to be built from a negative number and knows
// whether it is one: destroying anything else is recorded.
struct checked_element {
    static constexpr std::uint64_t alive = 0x5AFE5AFE5AFE5AFEu;
    explicit checked_element(int v) : value(v) {
        if (v < 0) {
            throw std::invalid_argument("refused");
        }
        // Set only once the value has been accepted, so a refused element never carries the alive
        // mark.
        mark = alive;
    }
    checked_element(const checked_element& other) : value(other.value), mark(alive) {}
    // Leaves mark alone: assigning to storage where no element was built does not make it count as
    // alive.
    checked_element& operator=(const checked_element& other) {
        value = other.value;
        return *this;
    }
    ~checked_element() {
        if (mark != alive) {
            ++not_elements_destroyed;
        }
        mark = 0;
    }
    static inline int not_elements_destroyed = 0;
    int value;
    std::uint64_t mark = 0;
};

TEST(StableVector, AnElementThatFailsToBuildLeavesTheVectorAsItWas) {
    // 4 fill the first block exactly; 6 leave room in the last block.
    for (int count : {0, 4, 6}) {
        SCOPED_TRACE(count);
        // The counter is static and would otherwise carry over from the previous round.
        checked_element::not_elements_destroyed = 0;
        stable_vector<checked_element> elements;
        for (int i = 0; i < count; ++i) {
            elements.emplace_back(i);
        }
        EXPECT_THROW(elements.emplace_back(-1), std::invalid_argument);
        ASSERT_EQ(elements.size(), static_cast<std::size_t>(count));
        // Erasing the last element and adding others reach the blocks the
        // failed element left behind.
        if (count > 0) {
            elements.erase(static_cast<std::size_t>(count - 1));
        }
        for (int i = 0; i < 10; ++i) {
            elements.emplace_back(100 + i);
        }
        std::vector<int> seen;
        elements.for_each([&](const checked_element& element) { seen.push_back(element.value); });
        std::vector<int> expected;
        // Stops one short because the last element was erased: count 4 leaves 0, 1, 2 and then 100
        // to 109, while count 0 leaves just the ten new values.
        for (int i = 0; i + 1 < count; ++i) {
            expected.push_back(i);
        }
        for (int i = 0; i < 10; ++i) {
            expected.push_back(100 + i);
        }
        EXPECT_EQ(seen, expected);
        // Destroys the elements here, while the counter can still be checked within this round.
        elements.clear();
        EXPECT_EQ(checked_element::not_elements_destroyed, 0);
    }
}

} // namespace
