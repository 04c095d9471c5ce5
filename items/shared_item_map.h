// The items of one kind of a model by key text, iterated in key order.
//
// Beside the items, the map indexes them by complete name spec (as a case
// file gives the spec back, without trailing blanks and NULs) and by
// keyword, so that the first item of a spec in key order and the items of a
// keyword in key order are found without a walk over the items. The map is
// the index of each item it holds: an item tells it before its name or
// keywords change, or before it is assigned another's values, and the map
// takes the item in again, as it is by then, before the index next answers.
// An item the map lets go of is no longer indexed and tells nobody. A new
// item, as a load makes it before giving it its name, is taken in when the
// index is next used, not before.
//
// The model's name index, which gives each complete name spec one item, is
// held by the items as well: of the items of one spec in the map, the one
// that took the spec's entry holds it until it gives it up.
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
#include "items/flumo_item.h"
#include "items/stored_name_form.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

template <class Item> class shared_item_map final : private flumo_item_index {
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

    shared_item_map() = default;
    // The items point at the map that holds them.
    shared_item_map(const shared_item_map&) = delete;
    shared_item_map& operator=(const shared_item_map&) = delete;
    ~shared_item_map() { detach_all(); }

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
            key_order_kept = false;
            try {
                position->second = made_item(std::forward<Args>(args)...);
                enter_later(*position);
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
        if (const auto present = items.find(key); present != items.end()) {
            leave_for_good(*present);
        }
        auto [position, added] = items.insert_or_assign(key, std::move(made));
        key_order_kept = false;
        ++changes;
        enter(*position);
        return {iterator(position), added};
    }

    // Takes the entry out of the map; the item lives as long as the handle or
    // another owner.
    node_type extract(const std::string& key) {
        const auto position = items.find(key);
        return position == items.end() ? node_type() : extract_at(position);
    }
    node_type extract(const_iterator position) {
        return position.position == items.end() ? node_type() : extract_at(position.position);
    }
    std::pair<iterator, bool> insert(node_type&& entry) {
        auto result = items.insert(std::move(entry));
        if (result.inserted) {
            key_order_kept = false;
            ++changes;
            enter(*result.position);
        }
        return {iterator(result.position), result.inserted};
    }
    size_type erase(const std::string& key) {
        const auto position = items.find(key);
        if (position == items.end()) {
            return 0;
        }
        extract_at(position);
        return 1;
    }
    void clear() {
        ++changes;
        detach_all();
        items.clear();
        key_order.clear();
        key_order_kept = false;
        slots.clear();
        indexed = 0;
        keyword_entries.clear();
        changing.clear();
    }

    // ----- By complete name spec and by keyword -----------------------------
    // The item of the lowest key whose complete name spec is `spec`, both
    // without trailing blanks and NULs; null when none has it.
    Item* first_with_spec(std::string_view spec) {
        const std::string_view stored = stored_name_view(spec);
        Item* found = lowest_key_with(stored, false);
        assert(!checked_by_walk() || found == first_with_spec_by_walk(stored));
        return found;
    }
    bool has_spec(std::string_view spec) { return first_with_spec(spec) != nullptr; }
    // Whether an item other than the one under `own_key` has the spec.
    bool has_spec_besides(std::string_view spec, const std::string& own_key) {
        take_in_changed();
        const std::string_view stored = stored_name_view(spec);
        const std::uint64_t hash = spec_hash(stored);
        bool found = false;
        if (!slots.empty()) {
            for (std::size_t at = home(hash); !found && slots[at] != free_slot; at = next(at)) {
                found =
                    holds_spec(slots[at], hash, stored) && key_of(item_in(slots[at])) != own_key;
            }
        }
        assert(!checked_by_walk() || found == has_spec_besides_by_walk(stored, own_key));
        return found;
    }

    // The items that have the keyword, each once, in key order.
    std::vector<Item*> with_keyword(const std::string& keyword) {
        take_in_changed();
        std::vector<Item*> found;
        if (const auto listed = keyword_entries.find(keyword); listed != keyword_entries.end()) {
            found.reserve(listed->second.size());
            for (const entry_type* entry : listed->second) {
                found.push_back(entry->second.get());
            }
        }
        assert(!checked_by_walk() || found == with_keyword_by_walk(keyword));
        return found;
    }

    // Takes in now the items that wait to be indexed, as a load's do.
    void index_waiting_items() { take_in_changed(); }

    // A count that grows with every change that may change an answer of the
    // index: an entry added or taken out, an item about to change its spec
    // or keywords, a name entry taken or given up. While it stays the same,
    // every look-up by spec gives the item it gave before.
    std::uint64_t index_changes() const { return changes; }

    // The items in key order, as iterating the map gives them. The map keeps
    // the list from the first call until its entries next change: a walk of
    // the tree reads the entries, which lie among the items of a large
    // network, one cache miss after another, where the list reads on.
    const std::vector<Item*>& in_key_order() {
        if (!key_order_kept) {
            key_order.clear();
            key_order.reserve(items.size());
            for (const auto& entry : items) {
                key_order.push_back(entry.second.get());
            }
            key_order_kept = true;
        }
        assert(!checked_by_walk() || key_order == in_key_order_by_walk());
        return key_order;
    }

    // Whether any item, taken in key order, passes `test`, which reads the
    // item's change state: the flags and change summaries of the items some
    // steps ahead are read meanwhile, since those of a large network lie
    // apart and a test of one takes a few instructions.
    template <class Test> bool any_item_changed(Test test) {
        const std::vector<Item*>& listed = in_key_order();
        constexpr std::size_t ahead = 16;
        for (std::size_t i = 0; i < listed.size(); ++i) {
            if (i + ahead < listed.size()) {
                listed[i + ahead]->prefetch_change_state();
            }
            if (test(*listed[i])) {
                return true;
            }
        }
        return false;
    }

    // ----- The model's name index -------------------------------------------
    // The item that holds the entry of `spec` (without trailing blanks and
    // NULs); null when none does.
    Item* name_entry_of(std::string_view spec) {
        const std::string_view stored = stored_name_view(spec);
        Item* found = lowest_key_with(stored, true);
        assert(!checked_by_walk() || found == name_entry_by_walk(stored));
        return found;
    }
    // The item of the map takes the entry of its spec, unless another item
    // holds it.
    void take_name_entry(Item& item) {
        assert(static_cast<flumo_item&>(item).index.owner == this);
        if (name_entry_of(stored_name_form(item.get_complete_name_spec())) == nullptr) {
            static_cast<flumo_item&>(item).index_marks.name_entry = true;
            ++changes;
        }
    }
    // The item takes the entry of its spec, for a caller that knows no other
    // item of the map holds it.
    void take_free_name_entry(Item& item) {
        assert(static_cast<flumo_item&>(item).index.owner == this);
        assert(!checked_by_walk() ||
               name_entry_by_walk(stored_name_view(item.get_complete_name_spec())) == nullptr);
        static_cast<flumo_item&>(item).index_marks.name_entry = true;
        ++changes;
    }
    void drop_name_entry(Item& item) {
        static_cast<flumo_item&>(item).index_marks.name_entry = false;
        ++changes;
    }
    static bool holds_name_entry(const Item& item) {
        return static_cast<const flumo_item&>(item).index_marks.name_entry;
    }

  private:
    using entry_type = typename storage::value_type;
    struct by_key {
        bool operator()(const entry_type* a, const entry_type* b) const {
            return a->first < b->first;
        }
    };
    using keyword_index = std::unordered_map<std::string, std::set<const entry_type*, by_key>>;

    // An item's complete name spec as a case file gives it back, in the
    // pieces the item holds, so that it is hashed and compared without being
    // made: the name prefix, then, unless the name is blank, one blank and
    // the name.
    struct stored_spec {
        std::string_view prefix;
        std::string_view name;

        bool equals(std::string_view stored) const {
            if (name.empty()) {
                return stored == prefix;
            }
            return stored.size() == prefix.size() + 1 + name.size() && stored.starts_with(prefix) &&
                   stored[prefix.size()] == ' ' && stored.ends_with(name);
        }
    };
    static stored_spec stored_spec_of(const Item& item) {
        const flumo_item& base = item;
        const std::string_view name = stored_name_view(base.name);
        const std::string_view prefix = base.type_data().name_prefix;
        return name.empty() ? stored_spec{stored_name_view(prefix), {}} : stored_spec{prefix, name};
    }
    // FNV-1a over the bytes of the stored spec, mixed so that its low bits,
    // which pick the home slot, depend on all of them.
    struct spec_hasher {
        std::uint64_t state = 14695981039346656037ULL;
        void add(std::string_view bytes) {
            for (const char byte : bytes) {
                state = (state ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
            }
        }
        std::uint64_t value() const {
            std::uint64_t mixed = state ^ (state >> 32);
            mixed *= 0x9e3779b97f4a7c15ULL;
            return mixed ^ (mixed >> 29);
        }
    };
    static std::uint64_t spec_hash(std::string_view stored) {
        spec_hasher hasher;
        hasher.add(stored);
        return hasher.value();
    }
    static std::uint64_t spec_hash_of(const Item& item) {
        const stored_spec spec = stored_spec_of(item);
        spec_hasher hasher;
        hasher.add(spec.prefix);
        if (!spec.name.empty()) {
            hasher.add(" ");
            hasher.add(spec.name);
        }
        return hasher.value();
    }
    static flumo_item_index*& owner_of(const entry_type& entry) {
        return static_cast<flumo_item&>(*entry.second).index.owner;
    }
    static flumo_item_index_marks& marks_of(const entry_type& entry) {
        return static_cast<flumo_item&>(*entry.second).index_marks;
    }

    // The index by spec is a table of slots with open addressing and linear
    // probing: each slot holds an item and the top byte of its spec hash, so
    // that a look-up passes the items of other specs without reading them,
    // and reads the items of its own spec only. It keeps no block per item.
    // A removal moves back the slots behind it that probed past it, so that
    // no slot is ever marked as removed.
    static flumo_item& base_of(const entry_type& entry) {
        return static_cast<flumo_item&>(*entry.second);
    }
    static Item& as_item(flumo_item& item) { return static_cast<Item&>(item); }
    static const entry_type& entry_of(const flumo_item& item) {
        return *static_cast<const entry_type*>(item.index.entry);
    }
    static const std::string& key_of(const flumo_item& item) { return entry_of(item).first; }

    // A slot: the hash's top byte, then how far the slot lies past its home
    // (255 for that far or more), then the item's address, which the
    // system's address space keeps below 2^48. Zero is a free slot. A
    // removal learns the home of the slots behind it from their distance,
    // without reading their items.
    using slot = std::uint64_t;
    static constexpr slot free_slot = 0;
    static constexpr unsigned address_bits = 48;
    static constexpr unsigned tag_shift = 56;
    static constexpr std::size_t far = 255;
    static slot slot_of(flumo_item& item, std::uint64_t hash, std::size_t distance) {
        const auto address = reinterpret_cast<std::uintptr_t>(&item);
        if ((address >> address_bits) != 0) {
            throw std::length_error("An item lies beyond the addresses an item map indexes");
        }
        return (hash >> tag_shift << tag_shift) | (slot{std::min(distance, far)} << address_bits) |
               address;
    }
    static slot moved_to(slot held, std::size_t distance) {
        const slot address = held & ((slot{1} << address_bits) - 1);
        return (held >> tag_shift << tag_shift) | (slot{std::min(distance, far)} << address_bits) |
               address;
    }
    static flumo_item& item_in(slot held) {
        return *reinterpret_cast<flumo_item*>(held & ((slot{1} << address_bits) - 1));
    }
    // Whether the item of the slot, indexed under `hash`, has the stored spec.
    static bool holds_spec(slot held, std::uint64_t hash, std::string_view stored) {
        return (held >> tag_shift) == (hash >> tag_shift) &&
               stored_spec_of(as_item(item_in(held))).equals(stored);
    }
    std::size_t home_of_slot(std::size_t at) const {
        const std::size_t distance = (slots[at] >> address_bits) & far;
        if (distance < far) {
            return (at - distance) & (slots.size() - 1);
        }
        return home(spec_hash_of(as_item(item_in(slots[at]))));
    }
    std::size_t home(std::uint64_t hash) const {
        return static_cast<std::size_t>(hash) & (slots.size() - 1);
    }
    std::size_t next(std::size_t at) const { return (at + 1) & (slots.size() - 1); }

    // The item of the lowest key with the stored spec, of those holding its
    // name entry when `name_entry_only`; null when there is none.
    Item* lowest_key_with(std::string_view stored, bool name_entry_only) {
        take_in_changed();
        if (slots.empty()) {
            return nullptr;
        }
        const std::uint64_t hash = spec_hash(stored);
        flumo_item* lowest = nullptr;
        for (std::size_t at = home(hash); slots[at] != free_slot; at = next(at)) {
            if (!holds_spec(slots[at], hash, stored)) {
                continue;
            }
            flumo_item& item = item_in(slots[at]);
            if ((!name_entry_only || item.index_marks.name_entry) &&
                (lowest == nullptr || key_of(item) < key_of(*lowest))) {
                lowest = &item;
            }
        }
        return lowest == nullptr ? nullptr : &as_item(*lowest);
    }
    void place(flumo_item& item, std::uint64_t hash) {
        std::size_t at = home(hash);
        std::size_t distance = 0;
        while (slots[at] != free_slot) {
            at = next(at);
            ++distance;
        }
        slots[at] = slot_of(item, hash, distance);
    }
    // Thirteen items in sixteen slots at most: the table doubles until that
    // many items fit.
    void make_room_for(std::size_t entries) {
        std::size_t size = std::max<std::size_t>(64, slots.size());
        while (entries * 16 > size * 13) {
            size *= 2;
        }
        if (size == slots.size()) {
            return;
        }
        std::vector<slot, block_arena::allocator<slot>> earlier(size, free_slot);
        earlier.swap(slots);
        for (const slot held : earlier) {
            if (held != free_slot) {
                flumo_item& item = item_in(held);
                place(item, spec_hash_of(as_item(item)));
            }
        }
    }
    void enter_spec(const entry_type& entry) {
        make_room_for(indexed + 1);
        flumo_item& item = base_of(entry);
        item.index.entry = &entry;
        place(item, spec_hash_of(*entry.second));
        ++indexed;
    }
    // The slot of the item, indexed under its spec as it is now; none when it
    // is not there.
    static constexpr std::size_t none = ~std::size_t{0};
    std::size_t slot_holding(const flumo_item& item) const {
        if (slots.empty()) {
            return none;
        }
        for (std::size_t at = home(spec_hash_of(static_cast<const Item&>(item)));
             slots[at] != free_slot; at = next(at)) {
            if (&item_in(slots[at]) == &item) {
                return at;
            }
        }
        return none;
    }
    void empty_slot(std::size_t at) {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t behind = next(at); slots[behind] != free_slot; behind = next(behind)) {
            // The slot moves into the free one when that lies between its
            // home and it.
            const std::size_t own_home = home_of_slot(behind);
            if (((behind - own_home) & mask) >= ((behind - at) & mask)) {
                slots[at] = moved_to(slots[behind], (at - own_home) & mask);
                at = behind;
            }
        }
        slots[at] = free_slot;
        --indexed;
    }
    // Whether the entry was in the index under its item's spec as it is now.
    bool leave_spec(const entry_type& entry) {
        const std::size_t at = slot_holding(base_of(entry));
        if (at == none) {
            return false;
        }
        empty_slot(at);
        return true;
    }

    // Indexes the entry's item as it is now, and becomes its index.
    void enter(const entry_type& entry) {
        owner_of(entry) = this;
        enter_spec(entry);
        for (const std::string& keyword : entry.second->get_keywords()) {
            keyword_entries[keyword].insert(&entry);
        }
    }
    // Takes the entry's item out of the index, as it is now indexed.
    void leave(const entry_type& entry) {
        [[maybe_unused]] const bool was_indexed = leave_spec(entry);
        assert(was_indexed);
        for (const std::string& keyword : entry.second->get_keywords()) {
            if (const auto listed = keyword_entries.find(keyword);
                listed != keyword_entries.end()) {
                listed->second.erase(&entry);
                if (listed->second.empty()) {
                    keyword_entries.erase(listed);
                }
            }
        }
    }
    // A new entry: its item is taken in when the index is next used.
    void enter_later(const entry_type& entry) {
        ++changes;
        changing.push_back(&entry);
        owner_of(entry) = this;
        marks_of(entry).pending = true;
    }
    // The entry leaves the map: its item is no longer indexed here.
    void leave_for_good(const entry_type& entry) {
        ++changes;
        take_in_changed();
        leave(entry);
        owner_of(entry) = nullptr;
    }
    node_type extract_at(typename storage::const_iterator position) {
        leave_for_good(*position);
        key_order_kept = false;
        return items.extract(position);
    }
    void detach_all() {
        for (const auto& entry : items) {
            if (entry.second) {
                owner_of(entry) = nullptr;
                marks_of(entry).pending = false;
            }
        }
    }

    // An item of the map is about to change its spec or keywords: it leaves
    // the index now, and enters it again as it is when the index is next used.
    void item_changing(const flumo_item& item) override {
        ++changes;
        if (item.index_marks.pending) {
            return; // taken in as it is by then
        }
        changing.reserve(changing.size() + 1);
        assert(slot_holding(item) != none && "an item told a map that does not index it");
        const entry_type& entry = entry_of(item);
        leave(entry);
        changing.push_back(&entry);
        marks_of(entry).pending = true;
    }
    void take_in_changed() {
        if (changing.empty()) {
            return;
        }
        // The items a load made are taken in at once, into a table made
        // large enough for all of them first.
        make_room_for(indexed + changing.size());
        for (const entry_type* entry : changing) {
            marks_of(*entry).pending = false;
            enter(*entry);
        }
        changing.clear();
    }

    // The plain walks the index answers for, which a debug build checks it
    // by while the map is small enough for a walk per look-up.
    bool checked_by_walk() const { return items.size() <= 2048; }
    Item* name_entry_by_walk(std::string_view stored) const {
        for (const auto& [key, item] : items) {
            if (holds_name_entry(*item) &&
                stored_name_view(item->get_complete_name_spec()) == stored) {
                return item.get();
            }
        }
        return nullptr;
    }
    Item* first_with_spec_by_walk(std::string_view stored) const {
        for (const auto& [key, item] : items) {
            if (stored_name_view(item->get_complete_name_spec()) == stored) {
                return item.get();
            }
        }
        return nullptr;
    }
    bool has_spec_besides_by_walk(std::string_view stored, const std::string& own_key) const {
        for (const auto& [key, item] : items) {
            if (key != own_key && stored_name_view(item->get_complete_name_spec()) == stored) {
                return true;
            }
        }
        return false;
    }
    std::vector<Item*> in_key_order_by_walk() const {
        std::vector<Item*> found;
        for (const auto& [key, item] : items) {
            found.push_back(item.get());
        }
        return found;
    }
    std::vector<Item*> with_keyword_by_walk(const std::string& keyword) const {
        std::vector<Item*> found;
        for (const auto& [key, item] : items) {
            if (item->has_keyword(keyword)) {
                found.push_back(item.get());
            }
        }
        return found;
    }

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
    std::vector<slot, block_arena::allocator<slot>> slots;
    std::size_t indexed = 0;
    keyword_index keyword_entries;
    // Items that left the index to change, to be taken in again.
    std::vector<const entry_type*> changing;
    // The items in key order while key_order_kept.
    std::vector<Item*> key_order;
    bool key_order_kept = false;
    std::uint64_t changes = 0;
};
