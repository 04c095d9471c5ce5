// A list of key texts in the order they were appended, in which one text may
// stand more than once. Every entry has a place number that only grows, and
// an index from text to the places it stands at, so that removing the first
// entry of a text or replacing its last one costs O(log n) and leaves the
// order of all other entries as it was.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class ordered_key_list {
  public:
    void push_back(const std::string& key) {
        const std::uint64_t place = next_place++;
        entries.emplace_hint(entries.end(), place, key);
        places[key].insert(place);
    }

    // Removes the first entry equal to the key; false when there is none.
    bool erase_first(const std::string& key) {
        const auto listed = places.find(key);
        if (listed == places.end()) {
            return false;
        }
        entries.erase(*listed->second.begin());
        forget_place(listed, *listed->second.begin());
        return true;
    }

    // Puts new_key at the place of the last entry equal to old_key; false
    // (and no change) when there is none.
    bool replace_last(const std::string& old_key, const std::string& new_key) {
        const auto listed = places.find(old_key);
        if (listed == places.end()) {
            return false;
        }
        const std::uint64_t place = *listed->second.rbegin();
        forget_place(listed, place);
        entries.at(place) = new_key;
        places[new_key].insert(place);
        return true;
    }

    bool contains(const std::string& key) const { return places.contains(key); }
    std::size_t count(const std::string& key) const {
        const auto listed = places.find(key);
        return listed == places.end() ? 0 : listed->second.size();
    }
    std::size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    void clear() {
        entries.clear();
        places.clear();
    }

    // The entries in list order.
    std::vector<std::string> to_vector() const {
        std::vector<std::string> keys;
        keys.reserve(entries.size());
        for (const auto& [place, key] : entries) {
            keys.push_back(key);
        }
        return keys;
    }

  private:
    using place_index = std::map<std::string, std::set<std::uint64_t>>;

    void forget_place(place_index::iterator listed, std::uint64_t place) {
        listed->second.erase(place);
        if (listed->second.empty()) {
            places.erase(listed);
        }
    }

    std::map<std::uint64_t, std::string> entries;
    place_index places;
    std::uint64_t next_place = 0;
};
