#include "items/block_arena.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include <sys/mman.h>

// AddressSanitizer checks a block that operator new made: it lies between
// poisoned bytes, it stays poisoned for a while after it is given back, and
// the leak check finds it when no pointer is left to it. Blocks cut side by
// side from a mapped chunk would have none of that, and the leak check,
// which does not read mapped chunks, would take the memory that only blocks
// point to for lost. The sanitizer build therefore takes every block from
// operator new; the plain build's tests run the arena itself.
#if defined(__SANITIZE_ADDRESS__)
#define FLUMO_BLOCKS_FROM_OPERATOR_NEW 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FLUMO_BLOCKS_FROM_OPERATOR_NEW 1
#endif
#endif

namespace block_arena {

#ifdef FLUMO_BLOCKS_FROM_OPERATOR_NEW

void* allocate(std::size_t bytes) {
    return ::operator new(bytes);
}
void deallocate(void* block, std::size_t) noexcept {
    ::operator delete(block);
}
std::size_t bytes_in_use() {
    return 0;
}
std::size_t bytes_mapped() {
    return 0;
}

#else

namespace {

constexpr std::size_t chunk_bytes = std::size_t{2} << 20;
constexpr std::size_t granule = 16;
// Larger blocks are rare (an item of thousands of properties): they come
// from operator new.
constexpr std::size_t largest_block = 64 * 1024;

std::size_t rounded(std::size_t bytes) {
    return bytes == 0 ? granule : (bytes + granule - 1) / granule * granule;
}

// A chunk mapped with its pages present costs one call into the system, not
// a page fault per page as its blocks are first written; a case of a few
// items maps its first chunks without, so that it holds no memory ahead,
// and in small pages, of which it touches only those it uses.
constexpr std::size_t chunks_before_present = 4;

char* map_chunk(bool present) {
    // A chunk on a boundary of its size, which the system may then back by
    // one large page: a walk over the items of a large network misses far
    // fewer address translations.
    void* mapped =
        mmap(nullptr, 2 * chunk_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + chunk_bytes - 1) / chunk_bytes * chunk_bytes;
    if (aligned > start) {
        munmap(mapped, aligned - start);
    }
    if (aligned + chunk_bytes < start + 2 * chunk_bytes) {
        munmap(reinterpret_cast<void*>(aligned + chunk_bytes),
               start + 2 * chunk_bytes - aligned - chunk_bytes);
    }
    auto* chunk = reinterpret_cast<char*>(aligned);
    if (present) {
        // Without large pages the request does nothing; a system that
        // cannot make the pages present at once faults them in as used.
        madvise(chunk, chunk_bytes, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
        madvise(chunk, chunk_bytes, MADV_POPULATE_WRITE);
#endif
    }
    return chunk;
}

class arena {
  public:
    void* allocate(std::size_t size) {
        const std::lock_guard<std::mutex> hold(lock);
        void*& head = free_heads[size / granule];
        if (head != nullptr) {
            void* block = head;
            head = *static_cast<void**>(block);
            in_use += size;
            return block;
        }
        if (static_cast<std::size_t>(chunk_end - next) < size) {
            take_chunk();
        }
        void* block = next;
        next += size;
        in_use += size;
        return block;
    }

    void deallocate(void* block, std::size_t size) noexcept {
        const std::lock_guard<std::mutex> hold(lock);
        void*& head = free_heads[size / granule];
        *static_cast<void**>(block) = head;
        head = block;
        in_use -= size;
        if (in_use == 0) {
            release_chunks();
        }
    }

    std::size_t bytes_in_use() {
        const std::lock_guard<std::mutex> hold(lock);
        return in_use;
    }
    std::size_t bytes_mapped() {
        const std::lock_guard<std::mutex> hold(lock);
        return chunks.size() * chunk_bytes;
    }

  private:
    void take_chunk() {
        chunks.reserve(chunks.size() + 1);
        char* chunk = map_chunk(chunks.size() >= chunks_before_present);
        chunks.push_back(chunk);
        next = chunk;
        chunk_end = chunk + chunk_bytes;
    }

    void release_chunks() noexcept {
        for (char* chunk : chunks) {
            munmap(chunk, chunk_bytes);
        }
        chunks.clear();
        next = chunk_end = nullptr;
        free_heads.fill(nullptr);
    }

    std::mutex lock;
    std::array<void*, largest_block / granule + 1> free_heads{};
    std::vector<char*> chunks;
    char* next = nullptr;
    char* chunk_end = nullptr;
    std::size_t in_use = 0;
};

// Never destroyed: items freed by destructors at exit give their blocks back.
arena& the_arena() {
    static arena* const made = new arena;
    return *made;
}

} // namespace

void* allocate(std::size_t bytes) {
    if (bytes > largest_block) {
        return ::operator new(bytes);
    }
    return the_arena().allocate(rounded(bytes));
}

void deallocate(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) {
        return;
    }
    if (bytes > largest_block) {
        ::operator delete(block);
        return;
    }
    the_arena().deallocate(block, rounded(bytes));
}

std::size_t bytes_in_use() {
    return the_arena().bytes_in_use();
}

std::size_t bytes_mapped() {
    return the_arena().bytes_mapped();
}

#endif

} // namespace block_arena
