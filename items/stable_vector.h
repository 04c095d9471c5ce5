// Elements in the order they were added, which never move while they are
// kept: they live in blocks that are never reallocated, and adding an
// element moves no other (erasing one moves those after it down by one).
//
// A copy puts all its elements into one block of exactly their number, so
// that the many copies of one prototype waste no space, as a std::deque does
// with its fixed-size blocks; elements added later go into new blocks, each
// half as large as all the elements before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

// Blocks come from Allocator.
template <class T, class Allocator = std::allocator<T>> class stable_vector {
  public:
    stable_vector() = default;
    stable_vector(const stable_vector& other) {
        if (other.count == 0) {
            return;
        }
        block& only = attach_block(allocate_block(other.count));
        try {
            other.for_each([&](const T& element) {
                std::construct_at(only.data + only.size, element);
                ++only.size;
                ++count;
            });
        } catch (...) {
            clear();
            throw;
        }
    }
    stable_vector(stable_vector&& other) noexcept
        : first(std::exchange(other.first, block{})), more(std::move(other.more)),
          count(std::exchange(other.count, 0)) {}
    // Assigns element by element, so that the elements kept stay where they
    // are and references to them stay valid.
    stable_vector& operator=(const stable_vector& other) {
        if (this == &other) {
            return *this;
        }
        const std::size_t common = count < other.count ? count : other.count;
        for (std::size_t i = 0; i < common; ++i) {
            (*this)[i] = other[i];
        }
        while (count > other.count) {
            pop_back();
        }
        for (std::size_t i = common; i < other.count; ++i) {
            push_back(other[i]);
        }
        return *this;
    }
    stable_vector& operator=(stable_vector&& other) noexcept {
        if (this != &other) {
            clear();
            first = std::exchange(other.first, block{});
            more = std::move(other.more);
            count = std::exchange(other.count, 0);
        }
        return *this;
    }
    ~stable_vector() { clear(); }

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }

    T& operator[](std::size_t index) { return *locate(index); }
    const T& operator[](std::size_t index) const {
        return *const_cast<stable_vector*>(this)->locate(index);
    }

    void push_back(const T& element) { emplace_back(element); }
    void push_back(T&& element) { emplace_back(std::move(element)); }
    template <class... Args> T& emplace_back(Args&&... args) {
        if (first.capacity != 0 && last_block().size < last_block().capacity) {
            block& last = last_block();
            T* made = std::construct_at(last.data + last.size, std::forward<Args>(args)...);
            ++last.size;
            ++count;
            return *made;
        }
        // A new block joins the others only once its first element is built,
        // so an element that fails to build leaves no empty block behind.
        if (first.capacity != 0) {
            make_room_for_another_block();
        }
        block made = allocate_block(count / 2 > min_block ? count / 2 : min_block);
        try {
            std::construct_at(made.data, std::forward<Args>(args)...);
        } catch (...) {
            Allocator().deallocate(made.data, made.capacity);
            throw;
        }
        made.size = 1;
        ++count;
        return *attach_block(made).data;
    }

    // Moves the elements after the erased one down by one.
    void erase(std::size_t index) {
        for (std::size_t i = index; i + 1 < count; ++i) {
            (*this)[i] = std::move((*this)[i + 1]);
        }
        pop_back();
    }

    void clear() {
        for_each_block([](block& each) {
            std::destroy_n(each.data, each.size);
            Allocator().deallocate(each.data, each.capacity);
        });
        first = block{};
        more.reset();
        count = 0;
    }

    // Calls visit(element) for every element in order.
    template <class Visit> void for_each(Visit visit) {
        for_each_block([&](block& each) {
            for (std::uint32_t i = 0; i < each.size; ++i) {
                visit(each.data[i]);
            }
        });
    }
    template <class Visit> void for_each(Visit visit) const {
        const_cast<stable_vector*>(this)->for_each(
            [&](T& element) { visit(static_cast<const T&>(element)); });
    }
    // Whether test(element) holds for any element, tried in order.
    template <class Test> bool any(Test test) const {
        for (std::uint32_t i = 0; i < first.size; ++i) {
            if (test(static_cast<const T&>(first.data[i]))) {
                return true;
            }
        }
        if (more) {
            for (const block& each : *more) {
                for (std::uint32_t i = 0; i < each.size; ++i) {
                    if (test(static_cast<const T&>(each.data[i]))) {
                        return true;
                    }
                }
            }
        }
        return false;
    }

  private:
    struct block {
        T* data = nullptr;
        std::uint32_t size = 0;
        std::uint32_t capacity = 0;
    };
    static constexpr std::size_t min_block = 4;

    // The first block is kept in place, the others in a list made only when
    // a second block is needed: most sets are copies, held in one block.
    template <class Visit> void for_each_block(Visit visit) {
        if (first.capacity == 0) {
            return;
        }
        visit(first);
        if (more) {
            for (block& each : *more) {
                visit(each);
            }
        }
    }
    block& last_block() { return more && !more->empty() ? more->back() : first; }
    block allocate_block(std::size_t capacity) {
        if (capacity > UINT32_MAX) {
            throw std::length_error("stable_vector: too many elements");
        }
        return block{Allocator().allocate(capacity), 0, static_cast<std::uint32_t>(capacity)};
    }
    // Makes sure that attaching a block after the first cannot fail.
    void make_room_for_another_block() {
        if (!more) {
            more = std::make_unique<std::vector<block>>();
        }
        if (more->size() == more->capacity()) {
            more->reserve(more->empty() ? min_block : 2 * more->size());
        }
    }
    // The block as the last one; after the first, only with room made.
    block& attach_block(const block& made) noexcept {
        if (first.capacity == 0) {
            first = made;
            return first;
        }
        more->push_back(made);
        return more->back();
    }
    void pop_back() {
        block& last = last_block();
        std::destroy_at(last.data + last.size - 1);
        --last.size;
        --count;
        if (last.size == 0) {
            Allocator().deallocate(last.data, last.capacity);
            if (&last == &first) {
                first = block{};
            } else {
                more->pop_back();
            }
        }
    }
    T* locate(std::size_t index) {
        if (index < first.size) {
            return first.data + index;
        }
        T* found = nullptr;
        for_each_block([&](block& each) {
            if (found == nullptr) {
                if (index < each.size) {
                    found = each.data + index;
                } else {
                    index -= each.size;
                }
            }
        });
        return found;
    }

    block first;                              // only the last block may have room left
    std::unique_ptr<std::vector<block>> more; // the blocks after the first, once there are
    std::size_t count = 0;
};
