// The signal lines stored at the points of one side of a component: in point
// order and, at one point, in the order they were stored. An index from each
// line to the places it is stored at lets the component test for and drop a
// line in O(log n), however many lines one point holds.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class flumo_sig_line;

class sig_line_slots {
  public:
    // A place: the point, then the order of storing.
    using slot = std::pair<int, std::uint64_t>;
    using slot_map = std::map<slot, flumo_sig_line*>;

    void add(int point, flumo_sig_line* line) {
        const slot place{point, next_order++};
        lines.emplace_hint(lines.end(), place, line);
        places[line].insert(place);
    }
    // Whether any line is stored at the point.
    bool holds_at(int point) const {
        const auto first = lines.lower_bound({point, 0});
        return first != lines.end() && first->first.first == point;
    }
    // Whether this very line is stored at the point.
    bool holds(int point, const flumo_sig_line* line) const {
        const auto listed = places.find(line);
        if (listed == places.end()) {
            return false;
        }
        const auto place = listed->second.lower_bound({point, 0});
        return place != listed->second.end() && place->first == point;
    }
    bool holds(const flumo_sig_line* line) const { return places.contains(line); }
    // The lines at the point, in the order they were stored.
    std::vector<flumo_sig_line*> at(int point) const {
        std::vector<flumo_sig_line*> found;
        for (auto entry = lines.lower_bound({point, 0});
             entry != lines.end() && entry->first.first == point; ++entry) {
            found.push_back(entry->second);
        }
        return found;
    }
    // Drops the line at its first place; false when it is not stored.
    bool erase_first(const flumo_sig_line* line) {
        const auto listed = places.find(line);
        if (listed == places.end()) {
            return false;
        }
        erase(*listed->second.begin());
        return true;
    }
    void erase(const slot& place) {
        const auto entry = lines.find(place);
        if (entry == lines.end()) {
            return;
        }
        const auto listed = places.find(entry->second);
        listed->second.erase(place);
        if (listed->second.empty()) {
            places.erase(listed);
        }
        lines.erase(entry);
    }
    // Drops every line at the point.
    void erase_point(int point) {
        while (holds_at(point)) {
            erase(lines.lower_bound({point, 0})->first);
        }
    }
    bool empty() const { return lines.empty(); }
    // Every stored line by place, in order.
    const slot_map& entries() const { return lines; }

  private:
    slot_map lines;
    std::map<const flumo_sig_line*, std::set<slot>> places;
    std::uint64_t next_order = 0;
};

// The signal lines of both sides of a component, made when the first line is
// connected: most components never have one.
class sig_line_sides {
  public:
    sig_line_sides() = default;
    sig_line_sides(const sig_line_sides& other) : sides(copied(other)) {}
    sig_line_sides(sig_line_sides&& other) noexcept = default;
    sig_line_sides& operator=(const sig_line_sides& other) {
        if (this != &other) {
            sides = copied(other);
        }
        return *this;
    }
    sig_line_sides& operator=(sig_line_sides&& other) noexcept = default;

    sig_line_slots& side(bool input_side) {
        if (!sides) {
            sides = std::make_unique<std::array<sig_line_slots, 2>>();
        }
        return (*sides)[input_side ? 0 : 1];
    }
    const sig_line_slots& side(bool input_side) const {
        static const sig_line_slots none;
        return sides ? (*sides)[input_side ? 0 : 1] : none;
    }
    void clear() { sides.reset(); }

  private:
    using both = std::array<sig_line_slots, 2>;
    static std::unique_ptr<both> copied(const sig_line_sides& other) {
        return other.sides ? std::make_unique<both>(*other.sides) : nullptr;
    }
    std::unique_ptr<both> sides;
};
