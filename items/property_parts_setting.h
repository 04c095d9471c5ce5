// Settings of a property's shared parts that keep copies of one template
// sharing: the parts that one setting made of a block shared by many
// properties are remembered, and every other property that shares that block
// and takes the same setting takes the same parts.
//
// Adding an item sets the unit factor of each of its properties, and a save
// or a recalculation sets the element count of every pipe's properties:
// without this, each of them would take a parts block of its own.
//
// The memory is a fixed table of sets of slots, a (block, setting) pair
// going to one set by a hash and taking the slot of its set that was taken
// longest ago: it never grows, and forgetting only costs sharing, never a
// wrong value. A slot keeps the block it was made from alive, so its address
// cannot name another block while the slot remembers it. The table is
// handed to each setting by its owner: a model has one for the operations
// on its items (flumo_model::parts_settings), a load's pass over its
// prototypes one of its own; the blocks it keeps go with it.
#pragma once

#include "items/flumo_property.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace property_parts_setting {

using parts_handle = flumo_copy_on_write<flumo_property_parts, true>;

// A setting: its kind in the high word, its value in the low one.
inline std::uint64_t unit_factor(float factor) {
    return (std::uint64_t{1} << 32) | std::bit_cast<std::uint32_t>(factor);
}
inline std::uint64_t element_count(std::int32_t count) {
    return (std::uint64_t{2} << 32) | static_cast<std::uint32_t>(count);
}
// A binding to the property's own rows of an output record, remembered in
// the record's own table (flumo_output_record::own_row_bindings).
inline std::uint64_t own_output_rows() {
    return std::uint64_t{3} << 32;
}

class remembered_settings {
  public:
    struct slot {
        parts_handle before;
        std::uint64_t setting = 0;
        parts_handle after;
    };

    // The slot that remembers the setting of the block, or null.
    slot* find(const void* block, std::uint64_t setting) {
        for (slot& way : set_for(block, setting).ways) {
            if (way.setting == setting && way.before.identity() == block) {
                return &way;
            }
        }
        return nullptr;
    }
    // A slot for the setting of the block: the ways of its set are taken in
    // turn, the oldest forgotten.
    slot& take(const void* block, std::uint64_t setting) {
        slot_set& set = set_for(block, setting);
        slot& taken = set.ways[set.next];
        set.next = static_cast<std::uint8_t>((set.next + 1) % set.ways.size());
        return taken;
    }

  private:
    struct slot_set {
        // Eight ways: the settings that a network's items of a few types
        // take at once all find a place, so that no item loses its sharing
        // to another setting that fell into its set.
        std::array<slot, 8> ways;
        std::uint8_t next = 0;
    };
    static constexpr std::size_t sets = 256;

    slot_set& set_for(const void* block, std::uint64_t setting) {
        // Blocks lie at 16-byte steps and a factor's low bits are mostly zero:
        // both are mixed through every bit before a set is chosen.
        std::uint64_t hash = reinterpret_cast<std::uintptr_t>(block) ^ std::rotl(setting, 17);
        hash = (hash ^ (hash >> 30)) * 0xBF58476D1CE4E5B9ull;
        hash = (hash ^ (hash >> 27)) * 0x94D049BB133111EBull;
        return table[(hash ^ (hash >> 31)) % sets];
    }

    std::array<slot_set, sets> table;
};

} // namespace property_parts_setting

namespace property_parts_setting {

// Whether the parts that a setting made before are those the setting makes
// of `before` now: the same scalars, and the same parts beneath where the
// setting leaves them as they were.
template <class Change>
bool same_as_made_now(const parts_handle& before, const parts_handle& after, Change change) {
    flumo_property_parts made = before.read();
    change(made);
    const flumo_property_parts& remembered = after.read();
    return std::bit_cast<std::uint32_t>(made.unit_factor) ==
               std::bit_cast<std::uint32_t>(remembered.unit_factor) &&
           made.number_of_elements == remembered.number_of_elements &&
           made.type_data.identity() == remembered.type_data.identity() &&
           made.table.identity() == remembered.table.identity() &&
           made.output.read().elements.size() == remembered.output.read().elements.size();
}

} // namespace property_parts_setting

template <class Change>
void flumo_property::set_parts(std::uint64_t setting, Change change,
                               property_parts_setting::remembered_settings* remembered) {
    if (!parts.shared()) {
        change(parts.write());
        return;
    }
    if (remembered == nullptr) {
        // The shared block remembers its last setting itself; it stays
        // alive while the property holds it, and so does what it remembers.
        const flumo_parts_memo& memo = parts.read().last_setting;
        if (auto known = memo.find(setting); !known.empty()) {
#ifndef NDEBUG
            if (!property_parts_setting::same_as_made_now(parts, known, change)) {
                throw std::logic_error("A remembered setting of " + get_description() +
                                       " differs from the setting made again");
            }
#endif
            parts = std::move(known);
            return;
        }
        const property_parts_setting::parts_handle before = parts;
        change(parts.write());
        before.read().last_setting.remember(setting, parts);
        return;
    }
    if (auto* known = remembered->find(parts.identity(), setting)) {
#ifndef NDEBUG
        if (!property_parts_setting::same_as_made_now(parts, known->after, change)) {
            throw std::logic_error("A remembered setting of " + get_description() +
                                   " differs from the setting made again");
        }
#endif
        parts = known->after;
        return;
    }
    auto& slot = remembered->take(parts.identity(), setting);
    slot.before = parts;
    change(parts.write());
    slot.setting = setting;
    slot.after = parts;
}
