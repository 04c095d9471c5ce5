// A copy-on-write handle: copies of the handle share one value until one of
// them is written through write(), which first makes that handle's own copy.
// An empty handle reads as a default-constructed value, so objects that
// never change a part pay no allocation for it. One pointer wide, so that
// the millions of properties of a large case stay small.
//
// A caller that keeps a mutable reference to the value asks for it with
// write_for_reference(): the handle then no longer shares, and its copies take
// their own value, so a later change through the reference reaches this
// handle's value only, and assigning to the handle changes the value in place.
// Moving a handle passes the value on without that mark, unless KeepMarkOnMove:
// a handle that holds other handles, to which references may be held, keeps
// the mark with the value it passes on.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

template <class T, bool KeepMarkOnMove = false> class flumo_copy_on_write {
  public:
    flumo_copy_on_write() = default;
    explicit flumo_copy_on_write(T value) : bits(tag(new shared_block(std::move(value)), false)) {}
    flumo_copy_on_write(const flumo_copy_on_write& other) : bits(other.share_or_copy()) {}
    flumo_copy_on_write(flumo_copy_on_write&& other) noexcept : bits(other.moved_bits()) {
        other.bits = 0;
    }
    flumo_copy_on_write& operator=(const flumo_copy_on_write& other) {
        if (this == &other) {
            return *this;
        }
        if (referenced()) {
            block()->value = other.read(); // references to this value stay valid
            return *this;
        }
        const std::uintptr_t copied = other.share_or_copy();
        release();
        bits = copied;
        return *this;
    }
    flumo_copy_on_write& operator=(flumo_copy_on_write&& other) {
        if (this == &other) {
            return *this;
        }
        if (referenced()) {
            block()->value = other.read();
            other.reset();
            return *this;
        }
        release();
        bits = other.moved_bits();
        other.bits = 0;
        return *this;
    }
    ~flumo_copy_on_write() { release(); }

    bool empty() const { return block() == nullptr; }

    const T& read() const { return block() ? block()->value : default_value(); }

    // The value, unshared first when another handle refers to it too.
    T& write() {
        shared_block* own = block();
        if (own == nullptr) {
            own = new shared_block(T{});
        } else if (own->references.load(std::memory_order_acquire) != 1) {
            shared_block* copy = new shared_block(own->value);
            release();
            own = copy;
        } else if constexpr (requires(T & value) { value.written_in_place(); }) {
            // A value that remembers what was made of it forgets it now.
            own->value.written_in_place();
        }
        bits = tag(own, referenced());
        return own->value;
    }

    // The value as write() gives it, for a caller that may keep the reference.
    T& write_for_reference() {
        T& value = write();
        bits |= referenced_bit;
        return value;
    }

    void reset() {
        if (referenced()) {
            block()->value = T{};
            return;
        }
        release();
        bits = 0;
    }

    // Whether both handles share one value (for tests of the sharing).
    bool shares_with(const flumo_copy_on_write& other) const {
        return block() != nullptr && block() == other.block();
    }

    // Whether another handle shares this handle's value, so that write()
    // would make a copy of it.
    bool shared() const {
        const shared_block* own = block();
        return own != nullptr && own->references.load(std::memory_order_acquire) != 1;
    }
    // The address of the value the handle holds; null for an empty handle.
    // Two handles with one identity read one value.
    const void* identity() const { return block(); }

  private:
    struct shared_block {
        explicit shared_block(T v) : value(std::move(v)) {}
        std::atomic<std::uint32_t> references{1};
        T value;
    };
    static_assert(alignof(shared_block) >= 2, "the low pointer bit carries the reference mark");
    static constexpr std::uintptr_t referenced_bit = 1;

    static std::uintptr_t tag(shared_block* block, bool referenced) {
        return reinterpret_cast<std::uintptr_t>(block) | (referenced ? referenced_bit : 0);
    }
    shared_block* block() const { return reinterpret_cast<shared_block*>(bits & ~referenced_bit); }
    bool referenced() const { return (bits & referenced_bit) != 0; }
    // What a handle moved from this one holds.
    std::uintptr_t moved_bits() const { return KeepMarkOnMove ? bits : tag(block(), false); }

    static const T& default_value() {
        static const T value{};
        return value;
    }

    // What a copy of this handle holds: the same value, or its own copy when
    // a reference to this handle's value may be held.
    std::uintptr_t share_or_copy() const {
        shared_block* own = block();
        if (own == nullptr) {
            return 0;
        }
        if (referenced()) {
            return tag(new shared_block(own->value), false);
        }
        own->references.fetch_add(1, std::memory_order_relaxed);
        return tag(own, false);
    }
    void release() {
        shared_block* own = block();
        if (own && own->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete own;
        }
    }

    std::uintptr_t bits = 0; // the block's address and the reference mark
};
