/*
 * Keeps raw component pointers in connection order, each listed once, without owning them. A null
 * many means that few holds the list; the ninth distinct component makes add call number_the_few,
 * and from then on the methods work on the two maps. Removals do not switch back to the vector,
 * however few entries remain, but clear does.
 */
#include "items/node_joints.h"

#include <algorithm>

node_joints::node_joints(const node_joints& other)
    : few(other.few), many(other.many ? std::make_unique<numbered_joints>(*other.many) : nullptr) {}

node_joints& node_joints::operator=(const node_joints& other) {
    if (this != &other) {
        // The copy is made in full first, so a failed allocation leaves this list as it was.
        node_joints copy(other);
        *this = std::move(copy);
    }
    return *this;
}

node_joints::~node_joints() = default;

bool node_joints::add(flumo_component* component) {
    if (!many) {
        if (std::find(few.begin(), few.end(), component) != few.end()) {
            return false;
        }
        if (few.size() < few_joints) {
            few.push_back(component);
            return true;
        }
        number_the_few();
    }
    // One emplace both tests for a duplicate and assigns the number; a refused component uses up
    // no number.
    const auto [numbered, added] = many->numbers.emplace(component, many->next_number);
    if (!added) {
        return false;
    }
    many->by_number.emplace_hint(many->by_number.end(), numbered->second, component);
    ++many->next_number;
    return true;
}

void node_joints::number_the_few() {
    auto numbered = std::make_unique<numbered_joints>();
    // Eight listed components get the numbers 0 to 7, so the one that add is placing gets 8.
    for (flumo_component* component : few) {
        numbered->numbers.emplace(component, numbered->next_number);
        numbered->by_number.emplace_hint(numbered->by_number.end(), numbered->next_number,
                                         component);
        ++numbered->next_number;
    }
    // Only complete maps are installed; until here few still holds the whole list.
    many = std::move(numbered);
    few.clear();
    few.shrink_to_fit();
}

bool node_joints::remove(const flumo_component* component) {
    if (!many) {
        const auto listed = std::find(few.begin(), few.end(), component);
        if (listed == few.end()) {
            return false;
        }
        few.erase(listed);
        return true;
    }
    const auto numbered = many->numbers.find(component);
    if (numbered == many->numbers.end()) {
        return false;
    }
    // Goes first because it reads the number through the iterator that the next erase invalidates.
    // The gap stays unused, so a component added again goes to the end.
    many->by_number.erase(numbered->second);
    many->numbers.erase(numbered);
    return true;
}

void node_joints::clear() {
    few.clear();
    few.shrink_to_fit();
    many.reset();
}

flumo_component*
node_joints::first_that(const std::function<bool(const flumo_component&)>& matches) const {
    if (!many) {
        const auto found = std::find_if(few.begin(), few.end(),
                                        [&](const flumo_component* c) { return matches(*c); });
        return found == few.end() ? nullptr : *found;
    }
    for (const auto& [number, component] : many->by_number) {
        if (matches(*component)) {
            return component;
        }
    }
    return nullptr;
}

std::vector<flumo_component*> node_joints::in_order() const {
    if (!many) {
        return few;
    }
    std::vector<flumo_component*> listed;
    listed.reserve(many->by_number.size());
    for (const auto& [number, component] : many->by_number) {
        listed.push_back(component);
    }
    return listed;
}
