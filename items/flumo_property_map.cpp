/*
 * Looks up, adds and removes properties through two parallel stores: a layout of descriptions that
 * copies of a map share, and the map's own property values. A lookup searches the sorted entries
 * for a position in description order, takes the slot from that entry and reads the value at that
 * slot. Descriptions and values must therefore stay equally long and in the same slot order, with
 * each slot in one sorted entry. Changes to the layout go through its write access, and additions
 * and removals also advance the revision.
 */
#include "items/flumo_property_map.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace {

// Whether a comes before b in the order of std::string, most pairs told
// apart by their first characters without a call to compare the texts.
bool precedes(const std::string& a, const std::string& b) {
    // An empty string has no first character to read, so it goes to the full comparison below.
    if (!a.empty() && !b.empty() && a.front() != b.front()) {
        // The order of std::string compares characters as unsigned.
        return static_cast<unsigned char>(a.front()) < static_cast<unsigned char>(b.front());
    }
    return a < b;
}

} // namespace

flumo_property_map::flumo_property_map(
    std::initializer_list<std::pair<const std::string, flumo_property>> entries) {
    // When a description occurs twice, the first entry is kept, as insert skips one that is
    // already there.
    insert(entries.begin(), entries.end());
}

flumo_property_map::flumo_property_map(flumo_property_map&& other)
    : layout(std::move(other.layout)), values(std::move(other.values)) {
    // The source map has lost its contents, so a revision noted from it earlier must no longer
    // match.
    other.revision_.advance();
    detach_changes();
}

flumo_property_map& flumo_property_map::operator=(flumo_property_map&& other) {
    if (this != &other) {
        layout = std::move(other.layout);
        values = std::move(other.values);
        other.revision_.advance();
        revision_.advance();
        detach_changes();
    }
    return *this;
}

void flumo_property_map::detach_changes() {
    values.for_each([](flumo_property& property) { property.detach_changes(); });
}

void flumo_property_map::store_in_description_order() {
    const shared_layout& current = layout.read();
    bool in_order = true;
    for (std::size_t position = 0; position < current.sorted.size() && in_order; ++position) {
        in_order = current.sorted[position].slot == position;
    }
    if (in_order) {
        return;
    }
    // The walk visits descriptions in ascending order, so each one belongs at the end and needs no
    // search. Sorted slots 2, 0, 1 become 0, 1, 2. This map stays unchanged until the finished one
    // is moved in.
    flumo_property_map ordered;
    for_each_in_description_order([&](const std::string& description, flumo_property& property) {
        ordered.add(ordered.size(), description, property);
    });
    *this = std::move(ordered);
}

void flumo_property_map::clear() {
    layout.reset();
    values.clear();
    revision_.advance();
}

flumo_property_map::found_slot flumo_property_map::locate(const std::string& description) const {
    const shared_layout& shared = layout.read();
    auto position = std::lower_bound(shared.sorted.begin(), shared.sorted.end(), description,
                                     [&](const sorted_entry& entry, const std::string& key) {
                                         return precedes(*entry.key, key);
                                     });
    // The search stops at the first entry not before the key, which may be a later description or
    // the end. When the key is absent, that position is where add must insert it.
    const bool present = position != shared.sorted.end() && *position->key == description;
    return {static_cast<std::size_t>(position - shared.sorted.begin()), present};
}

void flumo_property_map::add(std::size_t position, const std::string& description,
                             flumo_property property) {
    // Slots are 32-bit, so the count is checked before it is narrowed to one.
    if (values.size() >= std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("Too many properties in one map");
    }
    shared_layout& own = layout.write();
    const auto slot = static_cast<std::uint32_t>(values.size());
    values.push_back(std::move(property));
    revision_.advance();
    own.keys.push_back(description);
    // With "b" and "d" in slots 0 and 1, adding "c" at position 1 gives it slot 2 and the sorted
    // slots 0, 2, 1. Appending to the deque moves no other description, so the older key pointers
    // stay valid.
    own.sorted.insert(own.sorted.begin() + static_cast<std::ptrdiff_t>(position),
                      sorted_entry{slot, &own.keys.back()});
}

flumo_property_map::iterator flumo_property_map::find(const std::string& description) {
    const found_slot found = locate(description);
    return found.present ? iterator(this, found.position) : end();
}

flumo_property_map::const_iterator flumo_property_map::find(const std::string& description) const {
    const found_slot found = locate(description);
    return found.present ? const_iterator(this, found.position) : end();
}

flumo_property_map::size_type flumo_property_map::count(const std::string& description) const {
    return locate(description).present ? 1 : 0;
}

flumo_property& flumo_property_map::operator[](const std::string& description) {
    const found_slot found = locate(description);
    if (!found.present) {
        add(found.position, description, flumo_property());
    }
    return values[slot_at(found.position)];
}

flumo_property& flumo_property_map::at(const std::string& description) {
    const found_slot found = locate(description);
    if (!found.present) {
        throw std::out_of_range(description + " is not in the property map");
    }
    return values[slot_at(found.position)];
}

const flumo_property& flumo_property_map::at(const std::string& description) const {
    return const_cast<flumo_property_map&>(*this).at(description);
}

std::pair<flumo_property_map::iterator, bool>
flumo_property_map::insert_or_assign(const std::string& description, flumo_property property) {
    const found_slot found = locate(description);
    if (found.present) {
        // Replacing a value keeps its slot and leaves the layout and the revision alone.
        values[slot_at(found.position)] = std::move(property);
        return {iterator(this, found.position), false};
    }
    add(found.position, description, std::move(property));
    return {iterator(this, found.position), true};
}

flumo_property_map::size_type flumo_property_map::erase(const std::string& description) {
    const found_slot found = locate(description);
    if (!found.present) {
        return 0;
    }
    shared_layout& own = layout.write();
    // The slot is read before its entry is erased, since it also locates the description and the
    // value.
    const std::uint32_t slot = own.sorted[found.position].slot;
    own.sorted.erase(own.sorted.begin() + static_cast<std::ptrdiff_t>(found.position));
    own.keys.erase(own.keys.begin() + slot);
    values.erase(slot);
    revision_.advance();
    // Erasing from the deque may move the descriptions on either side of it.
    for (sorted_entry& later : own.sorted) {
        // Slots above the erased one close the gap: after erasing slot 1 of 0 to 3, slots 2 and 3
        // become 1 and 2.
        if (later.slot > slot) {
            --later.slot;
        }
    }
    // This must follow the renumbering, because it indexes the shortened deque by slot.
    own.point_into_keys();
    return 1;
}
