// The ordered key list: appends, removals of a first entry and replacements
// of a last entry keep every other entry where it stood, also for a key that
// stands more than once.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "items/ordered_key_list.h"

namespace {

// One edit: "+K" appends K, "-K" removes the first K, "K>L" puts L at the
// place of the last K.
void apply(ordered_key_list& list, const std::string& edit) {
    if (edit[0] == '+') {
        list.push_back(edit.substr(1));
    } else if (edit[0] == '-') {
        list.erase_first(edit.substr(1));
    } else {
        const std::size_t arrow = edit.find('>');
        list.replace_last(edit.substr(0, arrow), edit.substr(arrow + 1));
    }
}

struct key_list_case {
    const char* what;
    std::vector<std::string> edits;
    std::vector<std::string> expected;
};

const key_list_case key_list_cases[] = {
    {"appends keep their order", {"+a", "+b", "+c"}, {"a", "b", "c"}},
    {"removing from the middle", {"+a", "+b", "+c", "-b"}, {"a", "c"}},
    {"removing the first and the last", {"+a", "+b", "+c", "-a", "-c"}, {"b"}},
    {"removing an absent key changes nothing", {"+a", "-x", "+b"}, {"a", "b"}},
    {"a repeated key loses its first entry", {"+a", "+b", "+a", "+c", "-a"}, {"b", "a", "c"}},
    {"a replacement takes the last entry's place",
     {"+a", "+b", "+a", "+c", "a>z"},
     {"a", "b", "z", "c"}},
    {"replacing an absent key changes nothing", {"+a", "x>z"}, {"a"}},
    {"a replaced key can be removed and appended again",
     {"+a", "+b", "a>c", "-c", "+c", "+a"},
     {"b", "c", "a"}},
    {"a key removed and appended again stands last",
     {"+a", "+b", "+c", "-a", "+a"},
     {"b", "c", "a"}},
};

TEST(ordered_key_list, edits_keep_the_order_and_the_counts) {
    for (const key_list_case& test : key_list_cases) {
        SCOPED_TRACE(test.what);
        ordered_key_list list;
        for (const std::string& edit : test.edits) {
            apply(list, edit);
        }
        EXPECT_EQ(list.to_vector(), test.expected);
        EXPECT_EQ(list.size(), test.expected.size());
        for (const std::string key : {"a", "b", "c", "x", "z"}) {
            const auto expected_count = static_cast<std::size_t>(
                std::count(test.expected.begin(), test.expected.end(), key));
            EXPECT_EQ(list.count(key), expected_count) << key;
            EXPECT_EQ(list.contains(key), expected_count > 0) << key;
        }
    }
}

} // namespace
