// How an item learns, without looking at each of its properties, that none
// of them changed since it was last saved: each property reports the
// setting of its modified flag to its item's change summary. The summary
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
        tables.clear();
    }

    // No property of the item was set modified since the summary was made.
    bool unchanged = false;
    // The revision of the item's property set that the summary was made for.
    std::uint64_t revision = 0;
    // The properties with a table: a table reports no change, so its flag
    // is looked at each time.
    flumo_table_properties tables;
};

// Kept by a property: the summary its changes go to, and beside it, in the
// low bits of the summary's address, the property's own flags (a large case
// holds millions of properties, so they take no word of their own). A copy
// keeps the flags and belongs to no summary; assigning to a property is a
// change of it and takes the other's flags.
class FLUMO_API flumo_change_link {
  public:
    // The flags kept beside the summary; each is a bit below the alignment
    // of a summary.
    enum flag : std::uintptr_t { modified = 1, spec_status = 2, disused = 4 };

    flumo_change_link() = default;
    flumo_change_link(const flumo_change_link& other) : bits(other.bits & flag_bits) {}
    flumo_change_link& operator=(const flumo_change_link& other) {
        note();
        bits = (bits & ~flag_bits) | (other.bits & flag_bits);
        return *this;
    }
    void attach(flumo_change_summary* summary) {
        bits = reinterpret_cast<std::uintptr_t>(summary) | (bits & flag_bits);
    }
    void detach() { bits &= flag_bits; }
    void note() const {
        if (flumo_change_summary* owner = summary()) {
            owner->unchanged = false;
        }
    }

    bool is_set(flag which) const { return (bits & which) != 0; }
    void set(flag which, bool on) { bits = on ? (bits | which) : (bits & ~std::uintptr_t{which}); }

  private:
    static constexpr std::uintptr_t flag_bits = modified | spec_status | disused;
    static_assert(alignof(flumo_change_summary) > flag_bits, "the flags fit below the address");

    flumo_change_summary* summary() const {
        return reinterpret_cast<flumo_change_summary*>(bits & ~flag_bits);
    }

    std::uintptr_t bits = 0; // the summary's address and the flags
};

// A revision number that no other property set had or will have: a copy,
// an assignment and every change of the set's members draw a new one.
class FLUMO_API flumo_revision {
  public:
    flumo_revision() : value(next()) {}
    flumo_revision(const flumo_revision&) : value(next()) {}
    flumo_revision& operator=(const flumo_revision&) {
        value = next();
        return *this;
    }
    void advance() { value = next(); }
    std::uint64_t get() const { return value; }

  private:
    static std::uint64_t next();
    std::uint64_t value;
};
