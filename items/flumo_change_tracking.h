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
#include <vector>

class flumo_property;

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
    std::vector<const flumo_property*> tables;
};

// Kept by a property: the summary its changes go to. A copy belongs to no
// summary; assigning to a property is a change of it.
class FLUMO_API flumo_change_link {
  public:
    flumo_change_link() = default;
    flumo_change_link(const flumo_change_link&) {}
    flumo_change_link& operator=(const flumo_change_link&) {
        note();
        return *this;
    }
    void attach(flumo_change_summary* summary) { owner = summary; }
    void detach() { owner = nullptr; }
    void note() const {
        if (owner != nullptr) {
            owner->unchanged = false;
        }
    }

  private:
    flumo_change_summary* owner = nullptr;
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
