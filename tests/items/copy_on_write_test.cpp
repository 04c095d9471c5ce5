/*
 * Checks when flumo_copy_on_write handles share one value and when each has its own. Plain copies
 * share until one of them calls write(). Once write_for_reference() has handed out a reference, a
 * later copy takes its own value at once, because a change through that reference would otherwise
 * show in both. The last test follows this mark through a move.
 */
#include "items/flumo_copy_on_write.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using shared_texts = flumo_copy_on_write<std::vector<std::string>>;

TEST(CopyOnWrite, CopiesShareUntilOneWrites) {
    shared_texts empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(empty.read().empty()) << "an empty handle reads as a default value";

    shared_texts original(std::vector<std::string>{"a"});
    shared_texts copy = original;
    EXPECT_TRUE(copy.shares_with(original));
    // write() first gives this handle a vector of its own, so the push leaves original with its
    // single element.
    copy.write().push_back("b");
    EXPECT_FALSE(copy.shares_with(original));
    EXPECT_EQ(original.read(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(copy.read(), (std::vector<std::string>{"a", "b"}));

    shared_texts moved = std::move(copy);
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(moved.read().size(), 2u);
    original.reset();
    EXPECT_TRUE(original.empty());
}

TEST(CopyOnWrite, AHeldReferenceNeverReachesCopies) {
    shared_texts original(std::vector<std::string>{"a"});
    std::vector<std::string>& held = original.write_for_reference();
    shared_texts copy = original;
    EXPECT_FALSE(copy.shares_with(original)) << "the copy takes its own value";
    held.push_back("through the reference");
    EXPECT_EQ(copy.read(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(original.read().size(), 2u);

    shared_texts assigned_copy;
    assigned_copy = original;
    held.clear();
    EXPECT_EQ(assigned_copy.read().size(), 2u);

    // Assigning to the referenced handle changes the value in place.
    original = shared_texts(std::vector<std::string>{"x", "y", "z"});
    EXPECT_EQ(held, (std::vector<std::string>{"x", "y", "z"}));
    // The value is assigned into the object that held refers to, so its address stays and its size
    // goes from 3 to 2.
    original = assigned_copy;
    EXPECT_EQ(&held, &original.read());
    EXPECT_EQ(held.size(), 2u);
    // Resetting a referenced handle empties the value in place, so held stays usable.
    original.reset();
    EXPECT_TRUE(held.empty());
}

// A handle moved from a referenced one keeps the mark only when its type
// asks for it; a handle that holds handles needs it, for references held
// into what it holds.
template <bool KeepMark> bool copy_of_moved_shares() {
    flumo_copy_on_write<std::vector<std::string>, KeepMark> original(std::vector<std::string>{"a"});
    std::vector<std::string>& held = original.write_for_reference();
    auto moved = std::move(original);
    EXPECT_EQ(&held, &moved.read()) << "the value itself moves";
    // The copy serves as the probe: it can share with moved only when moved no longer carries the
    // mark.
    const auto copy = moved;
    return copy.shares_with(moved);
}

TEST(CopyOnWrite, AMoveKeepsTheReferenceMarkWhenAskedTo) {
    EXPECT_TRUE(copy_of_moved_shares<false>());
    EXPECT_FALSE(copy_of_moved_shares<true>());
}

} // namespace
