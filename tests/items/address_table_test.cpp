#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "items/address_table.h"

namespace {

using table = address_table<std::uintptr_t, int>;

// Every key kept is found with its object and the rest kept with it, and the
// keys removed are not found.
void expect_holds(const table& kept, const std::unordered_map<std::uintptr_t, int>& expected,
                  const std::vector<std::uintptr_t>& removed) {
    ASSERT_EQ(kept.size(), expected.size());
    for (const auto& [key, rest] : expected) {
        const std::size_t at = kept.find(key);
        ASSERT_NE(at, table::none) << key;
        EXPECT_EQ(kept.object_at(at), ~key);
        EXPECT_EQ(kept.rest_at(at), rest);
    }
    for (std::uintptr_t key : removed) {
        EXPECT_EQ(kept.find(key), table::none) << key;
    }
}

struct key_pattern {
    const char* name;
    std::uintptr_t (*key)(std::mt19937_64& random, int number);
};

// Keys as the module makes them: aligned addresses, a kind in the low bits.
const key_pattern patterns[] = {
    {"random addresses",
     [](std::mt19937_64& random, int) { return (random() & ~std::uintptr_t{7}) | 1; }},
    {"an array of items",
     [](std::mt19937_64&, int number) { return 0x7f0000001000 + 536 * std::uintptr_t(number); }},
    {"items and their parts",
     [](std::mt19937_64&, int number) {
         return (0x7f0000001000 + 536 * std::uintptr_t(number / 3)) | std::uintptr_t(number % 3);
     }},
};

TEST(KeptTable, FindsWhatItKeepsThroughGrowthAndRemovals) {
    for (const key_pattern& pattern : patterns) {
        SCOPED_TRACE(pattern.name);
        std::mt19937_64 random(7);
        table kept;
        std::unordered_map<std::uintptr_t, int> expected;
        std::vector<std::uintptr_t> removed;
        int number = 0;
        // Rounds of adding up to the greatest load, then removing about half
        // in a random order, so that entries move back over many removals.
        for (int round = 0; round < 6; ++round) {
            for (int added = 0; added < 700; ++added, ++number) {
                const std::uintptr_t key = pattern.key(random, number);
                if (kept.find(key) == table::none) {
                    kept.insert(key, ~key, number);
                    expected[key] = number;
                }
            }
            expect_holds(kept, expected, removed);
            std::vector<std::uintptr_t> keys;
            for (const auto& entry : expected) {
                keys.push_back(entry.first);
            }
            std::sort(keys.begin(), keys.end());
            std::shuffle(keys.begin(), keys.end(), random);
            keys.resize(keys.size() / 2);
            for (std::uintptr_t key : keys) {
                const std::size_t at = kept.find(key);
                ASSERT_NE(at, table::none) << key;
                kept.erase(at);
                expected.erase(key);
                removed.push_back(key);
            }
            expect_holds(kept, expected, removed);
            removed.clear();
        }
    }
}

TEST(KeptTable, AnEmptyTableFindsNothing) {
    table kept;
    EXPECT_EQ(kept.find(0x1000), table::none);
    kept.insert(0x1000, 1, 2);
    kept.erase(kept.find(0x1000));
    EXPECT_EQ(kept.find(0x1000), table::none);
    EXPECT_EQ(kept.size(), 0U);
}

} // namespace
