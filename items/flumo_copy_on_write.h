// A copy-on-write handle: copies of the handle share one value until one of
// them is written through write(), which first makes that handle's own copy.
// An empty handle reads as a default-constructed value, so objects that
// never change a part pay no allocation for it. One pointer wide, so that
// the millions of properties of a large case stay small.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

template <class T> class flumo_copy_on_write {
  public:
    flumo_copy_on_write() = default;
    explicit flumo_copy_on_write(T value) : block(new shared_block(std::move(value))) {}
    flumo_copy_on_write(const flumo_copy_on_write& other) : block(other.block) { retain(); }
    flumo_copy_on_write(flumo_copy_on_write&& other) noexcept
        : block(std::exchange(other.block, nullptr)) {}
    flumo_copy_on_write& operator=(const flumo_copy_on_write& other) {
        if (block != other.block) {
            release();
            block = other.block;
            retain();
        }
        return *this;
    }
    flumo_copy_on_write& operator=(flumo_copy_on_write&& other) noexcept {
        if (this != &other) {
            release();
            block = std::exchange(other.block, nullptr);
        }
        return *this;
    }
    ~flumo_copy_on_write() { release(); }

    bool empty() const { return block == nullptr; }

    const T& read() const { return block ? block->value : default_value(); }

    // The value, unshared first when another handle refers to it too.
    T& write() {
        if (block == nullptr) {
            block = new shared_block(T{});
        } else if (block->references.load(std::memory_order_acquire) != 1) {
            shared_block* own = new shared_block(block->value);
            release();
            block = own;
        }
        return block->value;
    }

    void reset() {
        release();
        block = nullptr;
    }

    // Whether both handles share one value (for tests of the sharing).
    bool shares_with(const flumo_copy_on_write& other) const {
        return block != nullptr && block == other.block;
    }

  private:
    struct shared_block {
        explicit shared_block(T v) : value(std::move(v)) {}
        std::atomic<std::uint32_t> references{1};
        T value;
    };

    static const T& default_value() {
        static const T value{};
        return value;
    }

    void retain() {
        if (block) {
            block->references.fetch_add(1, std::memory_order_relaxed);
        }
    }
    void release() {
        if (block && block->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete block;
        }
    }

    shared_block* block = nullptr;
};
