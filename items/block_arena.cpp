#include "items/block_arena.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define FLUMO_BLOCKS_FROM_OPERATOR_NEW 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FLUMO_BLOCKS_FROM_OPERATOR_NEW 1
#endif
#endif

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older kernels refuse it, which costs nothing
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
// A case of a few items takes no chunk ahead.
constexpr std::size_t chunks_before_ahead = 4;

std::size_t rounded(std::size_t bytes) {
    return bytes == 0 ? granule : (bytes + granule - 1) / granule * granule;
}

char* map_chunk() {
    void* chunk =
        mmap(nullptr, chunk_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (chunk == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return static_cast<char*>(chunk);
}

// Makes the pages of one chunk at a time present, in a thread of its own
// that starts with the first chunk it is given and waits for the next.
class page_filler {
  public:
    // The chunk replaces one given before that the thread has not reached.
    void fill(char* chunk) {
        if (!started) {
            started = true;
            try {
                std::thread([this] { run(); }).detach();
            } catch (...) {
                return; // the pages are then made present as they are first touched
            }
        }
        pending.store(chunk);
        pending.notify_one();
    }
    // Forgets a chunk not yet reached, after the thread is done with the one
    // it is at, so that a chunk is never unmapped while the thread works on
    // it. False when the thread does not finish in time (a process forked
    // while it worked has no such thread).
    bool stop_filling() {
        if (!filling.try_lock_for(std::chrono::milliseconds(200))) {
            return false;
        }
        pending.store(nullptr);
        filling.unlock();
        return true;
    }

  private:
    void run() {
        for (;;) {
            pending.wait(nullptr);
            const std::lock_guard<std::timed_mutex> hold(filling);
            if (char* chunk = pending.exchange(nullptr)) {
                madvise(chunk, chunk_bytes, MADV_POPULATE_WRITE);
            }
        }
    }

    bool started = false;
    std::atomic<char*> pending{nullptr};
    std::timed_mutex filling;
};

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
        return (chunks.size() + (spare != nullptr ? 1 : 0)) * chunk_bytes;
    }

  private:
    void take_chunk() {
        chunks.reserve(chunks.size() + 1);
        char* chunk = spare != nullptr ? std::exchange(spare, nullptr) : map_chunk();
        chunks.push_back(chunk);
        next = chunk;
        chunk_end = chunk + chunk_bytes;
        if (chunks.size() >= chunks_before_ahead) {
            try {
                spare = map_chunk();
                filler.fill(spare);
            } catch (const std::bad_alloc&) {
                spare = nullptr; // the next chunk is mapped when it is needed
            }
        }
    }

    void release_chunks() noexcept {
        if (!filler.stop_filling()) {
            return; // kept, and taken again by the blocks to come
        }
        for (char* chunk : chunks) {
            munmap(chunk, chunk_bytes);
        }
        if (spare != nullptr) {
            munmap(spare, chunk_bytes);
        }
        chunks.clear();
        spare = nullptr;
        next = chunk_end = nullptr;
        free_heads.fill(nullptr);
    }

    std::mutex lock;
    std::array<void*, largest_block / granule + 1> free_heads{};
    std::vector<char*> chunks;
    char* spare = nullptr;
    char* next = nullptr;
    char* chunk_end = nullptr;
    std::size_t in_use = 0;
    page_filler filler;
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
