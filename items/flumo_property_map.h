// The properties of an item by description, iterated in description order.
//
// A case holds many items of each type, all copied from one prototype, so the
// descriptions and their order are shared copy-on-write between copies of a
// map; only the properties themselves are per map. The properties are stored
// in insertion order in blocks that never move (a copy of a map holds its
// properties in one block of their exact number), so references to them stay
// valid when other descriptions are added (as with std::map); erasing
// invalidates them.
//
// The interface follows std::map. Dereferencing an iterator gives a pair of
// references (first: the description, second: the property) that lives in the
// iterator until it moves on.
#pragma once

#include "container/flumo_export.h"
#include "items/block_arena.h"
#include "items/entry_iterator_steps.h"
#include "items/flumo_change_tracking.h"
#include "items/flumo_copy_on_write.h"
#include "items/flumo_property.h"
#include "items/stable_vector.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class FLUMO_API flumo_property_map {
  public:
    using key_type = std::string;
    using mapped_type = flumo_property;
    using size_type = std::size_t;

    template <bool Const>
    class basic_iterator
        : public entry_iterator_steps<
              basic_iterator<Const>,
              std::pair<const std::string&,
                        std::conditional_t<Const, const flumo_property&, flumo_property&>>> {
      public:
        using map_type = std::conditional_t<Const, const flumo_property_map, flumo_property_map>;
        using property_ref = std::conditional_t<Const, const flumo_property&, flumo_property&>;
        using entry = std::pair<const std::string&, property_ref>;
        using steps = entry_iterator_steps<basic_iterator, entry>;
        using typename steps::pointer;
        using typename steps::reference;

        basic_iterator() = default;
        basic_iterator(map_type* map, std::size_t position) : map(map), position(position) {}
        // A mutable iterator converts to a const one.
        template <bool Other, class = std::enable_if_t<Const && !Other>>
        basic_iterator(const basic_iterator<Other>& other)
            : map(other.map), position(other.position) {}
        basic_iterator(const basic_iterator& other)
            : steps(), map(other.map), position(other.position) {}
        basic_iterator& operator=(const basic_iterator& other) {
            map = other.map;
            position = other.position;
            current.reset();
            return *this;
        }

        reference operator*() const {
            const sorted_entry& sorted = map->layout.read().sorted[position];
            current.emplace(*sorted.key, map->values[sorted.slot]);
            return *current;
        }
        pointer operator->() const { return &**this; }
        friend bool operator==(const basic_iterator& a, const basic_iterator& b) {
            return a.map == b.map && a.position == b.position;
        }

      private:
        template <bool> friend class basic_iterator;
        friend steps;
        map_type* map = nullptr;
        std::size_t position = 0; // in description order
        mutable std::optional<entry> current;
    };
    using iterator = basic_iterator<false>;
    using const_iterator = basic_iterator<true>;

    flumo_property_map() = default;
    flumo_property_map(std::initializer_list<std::pair<const std::string, flumo_property>> entries);
    flumo_property_map(const flumo_property_map&) = default;
    flumo_property_map& operator=(const flumo_property_map&) = default;
    // The moved properties no longer report to the summary of the item they
    // were moved from.
    flumo_property_map(flumo_property_map&& other);
    flumo_property_map& operator=(flumo_property_map&& other);

    // Changes whenever a property is added or erased and when the map is
    // copied, assigned or moved.
    std::uint64_t revision() const { return revision_.get(); }

    size_type size() const { return values.size(); }
    bool empty() const { return values.empty(); }
    void clear();

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size()}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    iterator find(const std::string& description);
    const_iterator find(const std::string& description) const;
    size_type count(const std::string& description) const;
    bool contains(const std::string& description) const { return count(description) != 0; }
    // The property of a description, a default property added when absent.
    flumo_property& operator[](const std::string& description);
    // Refuses an absent description with std::out_of_range.
    flumo_property& at(const std::string& description);
    const flumo_property& at(const std::string& description) const;

    // Adds the property unless the description is there already.
    template <class... Args>
    std::pair<iterator, bool> try_emplace(const std::string& description, Args&&... args) {
        const found_slot found = locate(description);
        if (found.present) {
            return {iterator(this, found.position), false};
        }
        add(found.position, description, flumo_property(std::forward<Args>(args)...));
        return {iterator(this, found.position), true};
    }
    template <class... Args>
    std::pair<iterator, bool> emplace(const std::string& description, Args&&... args) {
        return try_emplace(description, std::forward<Args>(args)...);
    }
    template <class Pair> std::pair<iterator, bool> insert(const Pair& entry) {
        return try_emplace(entry.first, entry.second);
    }
    template <class InputIt> void insert(InputIt first, InputIt last) {
        for (; first != last; ++first) {
            const auto& entry = *first;
            try_emplace(entry.first, entry.second);
        }
    }
    std::pair<iterator, bool> insert_or_assign(const std::string& description,
                                               flumo_property property);
    size_type erase(const std::string& description);

    // Calls visit(property) for every property in the order they were added:
    // for passes over all properties whose outcome does not depend on the
    // order, as a walk in storage order skips the description lookup.
    template <class Visit> void for_each_in_storage_order(Visit visit) { values.for_each(visit); }

    // Calls visit(description, property) for every property in description
    // order, as a walk with iterators does, without making an iterator's
    // entry for each. A visit that adds or erases properties sees the map as
    // an iterator would.
    template <class Visit> void for_each_in_description_order(Visit visit) {
        for (std::size_t position = 0; position < values.size(); ++position) {
            const sorted_entry& sorted = layout.read().sorted[position];
            visit(*sorted.key, values[sorted.slot]);
        }
    }

    // Stores the properties in description order, so that a walk in that
    // order goes through them in step with memory, as the copies of the map
    // then do too. The properties are copied: references to them end.
    void store_in_description_order();

    // Whether test(property) holds for any property, tried in the order they
    // were added.
    template <class Test> bool any_in_storage_order(Test test) const { return values.any(test); }

    // For a walk over maps copied from one template that reads the next
    // maps' properties ahead: the place of a description in description
    // order (or -1), and the address of the property at that place in a map
    // that shares this one's descriptions (or null). Neither reads a
    // property.
    long place_of(const std::string& description) const {
        const found_slot found = locate(description);
        return found.present ? static_cast<long>(found.position) : -1;
    }
    const flumo_property* at_place_like(const flumo_property_map& like, long place) const {
        if (place < 0 || !layout.shares_with(like.layout) ||
            static_cast<std::size_t>(place) >= values.size()) {
            return nullptr;
        }
        return &values[slot_at(static_cast<std::size_t>(place))];
    }

    // Whether both maps share their descriptions (for memory tests).
    bool shares_descriptions_with(const flumo_property_map& other) const {
        return layout.shares_with(other.layout);
    }

  private:
    // Descriptions in insertion order and, in description order, their slots
    // and the descriptions themselves, so that a walk in description order
    // reaches a description without indexing the deque. The descriptions are
    // kept in a deque, so that adding one moves no other.
    struct sorted_entry {
        std::uint32_t slot;
        const std::string* key; // into keys of the same layout
    };
    struct shared_layout {
        shared_layout() = default;
        // A copy's entries point into its own descriptions.
        shared_layout(const shared_layout& other) : keys(other.keys), sorted(other.sorted) {
            point_into_keys();
        }
        shared_layout& operator=(const shared_layout& other) {
            keys = other.keys;
            sorted = other.sorted;
            point_into_keys();
            return *this;
        }
        void point_into_keys() {
            for (sorted_entry& entry : sorted) {
                entry.key = &keys[entry.slot];
            }
        }

        std::deque<std::string> keys;
        std::vector<sorted_entry> sorted;
    };
    struct found_slot {
        std::size_t position; // in description order: where it is or would go
        bool present;
    };

    std::size_t slot_at(std::size_t position) const { return layout.read().sorted[position].slot; }
    found_slot locate(const std::string& description) const;
    void add(std::size_t position, const std::string& description, flumo_property property);

    void detach_changes();

    flumo_copy_on_write<shared_layout> layout;
    // By slot, in insertion order; the blocks come from the arena that holds
    // the properties of all items.
    stable_vector<flumo_property, block_arena::allocator<flumo_property>> values;
    flumo_revision revision_;
};
