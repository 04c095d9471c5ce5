// The items of one kind of a model by key text, iterated in key order.
//
// Each item is owned through a std::shared_ptr of its own: the map holds one
// owner, and whoever shares it (a Python object, a caller that took
// shared_from_this) keeps the item alive and at its address after the map let
// go of it. The interface follows std::map of items by value: dereferencing
// an iterator gives a pair of references (first: the key, second: the item)
// that lives in the iterator until it moves on.
#pragma once

#include "items/block_arena.h"
#include "items/entry_iterator_steps.h"

#include <cstddef>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

template <class Item> class shared_item_map {
    // The map's entries lie in the arena of the items too.
    using storage =
        std::map<std::string, std::shared_ptr<Item>, std::less<std::string>,
                 block_arena::allocator<std::pair<const std::string, std::shared_ptr<Item>>>>;

  public:
    using key_type = std::string;
    using mapped_type = Item;
    using size_type = std::size_t;
    using node_type = typename storage::node_type;

    template <bool Const>
    class basic_iterator
        : public entry_iterator_steps<
              basic_iterator<Const>,
              std::pair<const std::string&, std::conditional_t<Const, const Item&, Item&>>> {
      public:
        using base_iterator =
            std::conditional_t<Const, typename storage::const_iterator, typename storage::iterator>;
        using item_ref = std::conditional_t<Const, const Item&, Item&>;
        using entry = std::pair<const std::string&, item_ref>;
        using steps = entry_iterator_steps<basic_iterator, entry>;
        using typename steps::pointer;
        using typename steps::reference;

        basic_iterator() = default;
        explicit basic_iterator(base_iterator position) : position(position) {}
        // A mutable iterator converts to a const one.
        template <bool Other, class = std::enable_if_t<Const && !Other>>
        basic_iterator(const basic_iterator<Other>& other) : position(other.position) {}
        basic_iterator(const basic_iterator& other) : steps(), position(other.position) {}
        basic_iterator& operator=(const basic_iterator& other) {
            position = other.position;
            current.reset();
            return *this;
        }

        reference operator*() const {
            current.emplace(position->first, *position->second);
            return *current;
        }
        pointer operator->() const { return &**this; }
        friend bool operator==(const basic_iterator& a, const basic_iterator& b) {
            return a.position == b.position;
        }

        // The owner of the item the iterator is at.
        const std::shared_ptr<Item>& owner() const { return position->second; }

      private:
        template <bool> friend class basic_iterator;
        friend steps;
        friend class shared_item_map;
        base_iterator position{};
        mutable std::optional<entry> current;
    };
    using iterator = basic_iterator<false>;
    using const_iterator = basic_iterator<true>;

    size_type size() const { return items.size(); }
    bool empty() const { return items.empty(); }

    iterator begin() { return iterator(items.begin()); }
    iterator end() { return iterator(items.end()); }
    const_iterator begin() const { return const_iterator(items.begin()); }
    const_iterator end() const { return const_iterator(items.end()); }

    iterator find(const std::string& key) { return iterator(items.find(key)); }
    const_iterator find(const std::string& key) const { return const_iterator(items.find(key)); }
    size_type count(const std::string& key) const {
        return above_every_key(key) ? 0 : items.count(key);
    }
    bool contains(const std::string& key) const { return items.contains(key); }
    // Refuses an absent key with std::out_of_range.
    Item& at(const std::string& key) { return *items.at(key); }
    const Item& at(const std::string& key) const { return *items.at(key); }

    // Makes the item from the arguments unless the key is there already.
    template <class... Args>
    std::pair<iterator, bool> emplace(const std::string& key, Args&&... args) {
        // A load adds its items mostly in key order: a key above every key
        // goes in at the end without a search.
        auto [position, added] = above_every_key(key)
                                     ? std::pair(items.try_emplace(items.end(), key), true)
                                     : items.try_emplace(key);
        if (added) {
            try {
                position->second = made_item(std::forward<Args>(args)...);
            } catch (...) {
                items.erase(position);
                throw;
            }
        }
        return {iterator(position), added};
    }

    // Puts the item under the key, in place of an item there before.
    std::pair<iterator, bool> insert_or_assign(const std::string& key, Item item) {
        auto made = made_item(std::move(item));
        auto [position, added] = items.insert_or_assign(key, std::move(made));
        return {iterator(position), added};
    }

    // Takes the entry out of the map; the item lives as long as the handle or
    // another owner.
    node_type extract(const std::string& key) { return items.extract(key); }
    node_type extract(const_iterator position) { return items.extract(position.position); }
    std::pair<iterator, bool> insert(node_type&& entry) {
        auto result = items.insert(std::move(entry));
        return {iterator(result.position), result.inserted};
    }
    size_type erase(const std::string& key) { return items.erase(key); }
    void clear() { items.clear(); }

  private:
    bool above_every_key(const std::string& key) const {
        return !items.empty() && items.rbegin()->first < key;
    }

    // The item and its owners' count in one block of the arena that holds
    // the properties, beside which a large network's items lie.
    template <class... Args> static std::shared_ptr<Item> made_item(Args&&... args) {
        return std::allocate_shared<Item>(block_arena::allocator<Item>(),
                                          std::forward<Args>(args)...);
    }

    storage items;
};
