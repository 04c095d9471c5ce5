// The memory of the blocks that hold the properties of items. A large case
// holds one such block per item, most of them of a few sizes, and they take
// more than half of a loaded network's memory.
//
// Blocks are cut from chunks of 2 MiB mapped from the system; a block given
// back goes to a list of free blocks of its size, which the next block of
// that size takes. No block carries a header, and the blocks of a network
// lie side by side in the order it made them. When no block is in use any
// more, the chunks go back to the system. Taking and giving back a block
// hold the arena's lock for a few instructions; the last block given back
// also unmaps the chunks. The arena has no thread of its own.
//
// Built with AddressSanitizer, every block comes from operator new: the
// sanitizer finds overruns and uses after release only in blocks it made.
#pragma once

#include <cstddef>

#include "container/flumo_export.h"

namespace block_arena {

// At least `bytes` bytes, aligned for any property.
FLUMO_API void* allocate(std::size_t bytes);
// A block that allocate(bytes) gave, with the same bytes.
FLUMO_API void deallocate(void* block, std::size_t bytes) noexcept;

// What the arena holds: the bytes of the blocks in use, and those mapped
// from the system (for tests of the memory).
FLUMO_API std::size_t bytes_in_use();
FLUMO_API std::size_t bytes_mapped();

// Standard allocator over the arena.
template <class T> struct allocator {
    using value_type = T;
    allocator() = default;
    template <class U> allocator(const allocator<U>&) {}
    T* allocate(std::size_t count) {
        return static_cast<T*>(block_arena::allocate(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept {
        block_arena::deallocate(block, count * sizeof(T));
    }
    template <class U> bool operator==(const allocator<U>&) const { return true; }
};

} // namespace block_arena
