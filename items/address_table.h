// A table by address key (an aligned address, with a kind in its low bits
// where the caller wants one): open addressing with linear probing, the keys
// with their objects in one array and what else is kept of them in another,
// so that finding the object of a key mostly reads one cache line of the
// first. A removal moves back the entries behind it that probed past its
// slot, so that no slot is ever marked as removed. Key 0 is an empty slot:
// no key is 0. The Python module keeps its objects of items in one, and an
// output indexing pass its first rows by type data.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

template <class Object, class Rest> class address_table {
  public:
    static constexpr std::size_t none = ~std::size_t{0};

    // The slot of the key; none when nothing is kept for it.
    std::size_t find(std::uintptr_t key) const {
        if (used == 0) {
            return none;
        }
        for (std::size_t at = home(key);; at = next(at)) {
            if (objects[at].key == key) {
                return at;
            }
            if (objects[at].key == 0) {
                return none;
            }
        }
    }

    Object object_at(std::size_t at) const { return objects[at].object; }
    const Rest& rest_at(std::size_t at) const { return rest[at]; }
    std::size_t size() const { return used; }

    // Keeps the object for a key that has none.
    void insert(std::uintptr_t key, Object object, const Rest& more) {
        if ((used + 1) * 8 > objects.size() * 7) {
            grow();
        }
        std::size_t at = home(key);
        while (objects[at].key != 0) {
            at = next(at);
        }
        objects[at] = {key, object};
        rest[at] = more;
        ++used;
    }

    void erase(std::size_t at) {
        const std::size_t mask = objects.size() - 1;
        for (std::size_t behind = next(at); objects[behind].key != 0; behind = next(behind)) {
            // The entry moves into the free slot when that lies between its
            // home and its slot.
            if (((behind - home(objects[behind].key)) & mask) >= ((behind - at) & mask)) {
                objects[at] = objects[behind];
                rest[at] = rest[behind];
                at = behind;
            }
        }
        objects[at] = {};
        rest[at] = {};
        --used;
    }

    // Starts reading the slot where the key would be.
    void prefetch_place(std::uintptr_t key) const {
        if (used != 0) {
            __builtin_prefetch(&objects[home(key)]);
        }
    }

    // Starts reading the object kept for the key, when there is one.
    void prefetch_object(std::uintptr_t key) const {
        if (const std::size_t found = find(key); found != none) {
            __builtin_prefetch(objects[found].object);
        }
    }

  private:
    struct key_and_object {
        std::uintptr_t key = 0;
        Object object{};
    };

    // Fibonacci hashing: the aligned addresses of an arena spread over the
    // slots by their high bits.
    std::size_t home(std::uintptr_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift);
    }

    std::size_t next(std::size_t at) const { return (at + 1) & (objects.size() - 1); }

    void grow() {
        std::vector<key_and_object> old_objects(std::max<std::size_t>(64, 2 * objects.size()));
        std::vector<Rest> old_rest(old_objects.size());
        old_objects.swap(objects);
        old_rest.swap(rest);
        shift = 64 - static_cast<unsigned>(std::countr_zero(objects.size()));
        used = 0;
        for (std::size_t at = 0; at < old_objects.size(); ++at) {
            if (old_objects[at].key != 0) {
                insert(old_objects[at].key, old_objects[at].object, old_rest[at]);
            }
        }
    }

    std::vector<key_and_object> objects;
    std::vector<Rest> rest;
    std::size_t used = 0;
    unsigned shift = 64;
};
