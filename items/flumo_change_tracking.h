// How an item learns, without looking at each of its properties, that none
// of them changed since it was last saved: each property reports every
// change of its flags to its item's change summary. The summary
// holds only while the item's property set is the one it was made for (the
// set's revision): a property added, erased, copied or moved in since then
// reports to no summary, but its set has a new revision, so the item looks
// at every property again. When unsure, an item counts as changed.
#pragma once

#include "container/flumo_export.h"

#include <cstdint>
#include <memory>
#include <vector>

class flumo_property;

// The properties of an item that have a table. Most items have none or one,
// which is kept in place; a list is made only for a second one.
class FLUMO_API flumo_table_properties {
  public:
    void clear() {
        first = nullptr;
        others.reset();
    }
    void push_back(const flumo_property* property) {
        if (first == nullptr) {
            first = property;
            return;
        }
        if (!others) {
            others = std::make_unique<std::vector<const flumo_property*>>();
        }
        others->push_back(property);
    }
    // Whether test(property) holds for any of them, tried in the order they
    // were added.
    template <class Test> bool any(Test test) const {
        if (first == nullptr) {
            return false;
        }
        if (test(first)) {
            return true;
        }
        if (others) {
            for (const flumo_property* property : *others) {
                if (test(property)) {
                    return true;
                }
            }
        }
        return false;
    }

  private:
    const flumo_property* first = nullptr;
    std::unique_ptr<std::vector<const flumo_property*>> others;
};

// Kept by an item. A copy or an assignment is a summary of nothing: the
// copied item has to look at its properties once before it can count as
// unchanged.
struct FLUMO_API flumo_change_summary {
    flumo_change_summary() = default;
    flumo_change_summary(const flumo_change_summary&) {}
    flumo_change_summary& operator=(const flumo_change_summary&) {
        forget();
        return *this;
    }
    void forget() {
        unchanged = false;
        inputs_unchanged = false;
        tables.clear();
    }

    // No property of the item was set modified since the summary was made.
    bool unchanged = false;
    // No input property of the item (of kind HIS, CIS or NIS) was: the
    // outputs that a reading of results sets leave this true.
    bool inputs_unchanged = false;
    // The revision of the item's property set that the summary was made for.
    std::uint64_t revision = 0;
    // The properties with a table: a table reports no change, so its flag
    // is looked at each time.
    flumo_table_properties tables;
};

// Kept by a property: the summary its changes go to and, in the same word,
// the property's own flags (a large case holds millions of properties, so
// they take no word of their own). The summary's address takes the low
// bits of the word, as many as a user-space address needs on the 64-bit
// systems the library runs on; the flags take the bits above it. A summary
// whose address does not fit is not attached: its item then counts as
// changed (flumo_change_link::reaches).
//
// Every change of a flag goes through set() and is noted in the summary, so
// that no setter of a property can change it without its item learning of
// it. A copy keeps the flags and belongs to no summary; assigning to a
// property is a change of it and takes the other's flags.
class FLUMO_API flumo_change_link {
  public:
    // The flags; each is one bit of flag_room. A new flag takes the next
    // bit, and its setter calls set().
    enum flag : std::uint64_t { modified = 1, spec_status = 2, disused = 4 };
    // How many flags the word holds.
    static constexpr int flag_room = 16;

    flumo_change_link() = default;
    flumo_change_link(const flumo_change_link& other) : word(other.word & flag_bits) {}
    flumo_change_link& operator=(const flumo_change_link& other) {
        word = (word & address_bits) | (other.word & flag_bits);
        note(true);
        return *this;
    }

    // Whether a link can hold the summary's address; a summary that no link
    // reaches must not count its item as unchanged.
    static bool reaches(const flumo_change_summary* summary) {
        return (reinterpret_cast<std::uintptr_t>(summary) & ~address_bits) == 0;
    }
    // Reports to the summary from now on; to none when the link does not
    // reach it.
    void attach(flumo_change_summary* summary) {
        const std::uintptr_t address =
            reaches(summary) ? reinterpret_cast<std::uintptr_t>(summary) : 0;
        word = (word & flag_bits) | address;
    }
    void detach() { word &= flag_bits; }

    bool is_set(flag which) const { return (word & (std::uint64_t{which} << flag_shift)) != 0; }
    // The one way a flag changes. The summary learns of it, whether or not
    // the flag had the value before: the summary then holds for the item
    // only while no property set a flag, and for its inputs while no input
    // property did (`of_input`: the property is one).
    void set(flag which, bool on, bool of_input = true) {
        const std::uint64_t bit = std::uint64_t{which} << flag_shift;
        word = on ? (word | bit) : (word & ~bit);
        note(of_input);
    }

  private:
    static_assert(sizeof(std::uintptr_t) == sizeof(std::uint64_t), "a link is one 64-bit word");
    static constexpr int flag_shift = 64 - flag_room;
    static constexpr std::uint64_t address_bits = (std::uint64_t{1} << flag_shift) - 1;
    static constexpr std::uint64_t flag_bits = ~address_bits;
    static_assert(modified < (1u << flag_room) && spec_status < (1u << flag_room) &&
                      disused < (1u << flag_room),
                  "every flag has its bit in the room for flags");

    void note(bool of_input) const {
        if (auto* owner = reinterpret_cast<flumo_change_summary*>(word & address_bits)) {
            owner->unchanged = false;
            if (of_input) {
                owner->inputs_unchanged = false;
            }
        }
    }

    std::uint64_t word = 0; // the flags above the summary's address
};

// The revision of one property set: it changes with every change of the
// set's members and when the set is assigned to or moved from. Revisions
// are compared only within one set, by the change summary of the item that
// holds it: a copy of an item, and of its set, starts with a summary of
// nothing.
class FLUMO_API flumo_revision {
  public:
    flumo_revision() = default;
    flumo_revision(const flumo_revision&) {}
    flumo_revision& operator=(const flumo_revision&);
    void advance();
    std::uint64_t get() const { return value; }

  private:
    std::uint64_t value = 0;
};
