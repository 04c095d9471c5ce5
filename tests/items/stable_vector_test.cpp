#include "items/stable_vector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

stable_vector<std::string> numbered(int count) {
    stable_vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        texts.push_back(std::to_string(i));
    }
    return texts;
}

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
        const std::string* held = &target[0];
        const stable_vector<std::string> other = numbered(length);
        target = other;
        EXPECT_EQ(contents(target), contents(other)) << length;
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
    EXPECT_FALSE(moved.any([](const std::string&) { return true; }));
}

} // namespace
