// The arena that holds the properties of items: blocks keep what is written
// into them while others are taken and given back, a block given back is
// taken again by the next block of its size, and the arena gives its chunks
// back to the system once no block is in use. Built with AddressSanitizer,
// built with AddressSanitizer, the blocks come from operator new and only the first holds.
#include "items/block_arena.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/address_sanitizer.h"

namespace {

struct taken_block {
    unsigned char* bytes;
    std::size_t size;
};

unsigned char pattern_of(std::size_t block, std::size_t offset) {
    return static_cast<unsigned char>(block * 31 + offset * 7 + 1);
}

// Blocks of the sizes a network's items take, a few beyond a chunk's worth,
// and one too large for the arena.
TEST(BlockArena, BlocksKeepTheirBytesWhileOthersComeAndGo) {
    const std::vector<std::size_t> sizes = {2752, 256, 32, 1, 40, 3000, 70000};
    std::vector<taken_block> blocks;
    for (std::size_t i = 0; i < 3000; ++i) {
        const std::size_t size = sizes[i % sizes.size()];
        auto* bytes = static_cast<unsigned char*>(block_arena::allocate(size));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(bytes) % alignof(std::max_align_t), 0u);
        for (std::size_t offset = 0; offset < size; ++offset) {
            bytes[offset] = pattern_of(i, offset);
        }
        blocks.push_back({bytes, size});
        // Every third block goes back at once, and its place is taken again.
        if (i % 3 == 2) {
            block_arena::deallocate(blocks[i - 1].bytes, blocks[i - 1].size);
            blocks[i - 1].bytes =
                static_cast<unsigned char*>(block_arena::allocate(blocks[i - 1].size));
            for (std::size_t offset = 0; offset < blocks[i - 1].size; ++offset) {
                blocks[i - 1].bytes[offset] = pattern_of(i - 1, offset);
            }
        }
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        for (std::size_t offset = 0; offset < blocks[i].size; ++offset) {
            ASSERT_EQ(blocks[i].bytes[offset], pattern_of(i, offset)) << "block " << i;
        }
    }
    for (const taken_block& block : blocks) {
        block_arena::deallocate(block.bytes, block.size);
    }
}

TEST(BlockArena, AGivenBackBlockIsTakenAgainAndChunksGoBackWhenNoneIsInUse) {
    if (under_address_sanitizer) {
        GTEST_SKIP() << "built with AddressSanitizer, the blocks come from operator new";
    }
    ASSERT_EQ(block_arena::bytes_in_use(), 0u) << "no item of this program holds a block";
    void* first = block_arena::allocate(2752);
    void* second = block_arena::allocate(2752);
    EXPECT_EQ(block_arena::bytes_in_use(), 2u * 2752);
    block_arena::deallocate(first, 2752);
    EXPECT_EQ(block_arena::allocate(2750), first) << "a size rounds to the same block";
    EXPECT_GT(block_arena::bytes_mapped(), 0u);
    block_arena::deallocate(first, 2750);
    block_arena::deallocate(second, 2752);
    EXPECT_EQ(block_arena::bytes_in_use(), 0u);
    EXPECT_EQ(block_arena::bytes_mapped(), 0u);

    // A network's worth: the arena maps chunks ahead, and gives back all.
    std::vector<void*> many;
    for (int i = 0; i < 20000; ++i) {
        many.push_back(block_arena::allocate(2752));
    }
    EXPECT_GE(block_arena::bytes_mapped(), many.size() * 2752);
    for (void* block : many) {
        block_arena::deallocate(block, 2752);
    }
    EXPECT_EQ(block_arena::bytes_mapped(), 0u);
}

} // namespace
