// The components listed at a node, in the order they were connected: a short
// list searched in place while the node has a few, and numbered maps once it
// has more, so that listing and forgetting one cost O(log n) on a node with
// many joints.
#pragma once

#include "container/flumo_export.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class flumo_component;

class FLUMO_API node_joints {
  public:
    node_joints() = default;
    node_joints(const node_joints& other);
    node_joints(node_joints&&) noexcept = default;
    node_joints& operator=(const node_joints& other);
    node_joints& operator=(node_joints&&) noexcept = default;
    ~node_joints();

    // Lists the component at the end; false when it is listed already.
    bool add(flumo_component* component);
    // Forgets the component; false when it is not listed.
    bool remove(const flumo_component* component);
    void clear();
    // The first listed component, in connection order, that matches; null
    // when none does.
    flumo_component* first_that(const std::function<bool(const flumo_component&)>& matches) const;
    std::vector<flumo_component*> in_order() const;

  private:
    // More joints than this are kept in the numbered maps.
    static constexpr std::size_t few_joints = 8;
    struct numbered_joints {
        std::map<std::uint64_t, flumo_component*> by_number;
        std::map<const flumo_component*, std::uint64_t> numbers;
        std::uint64_t next_number = 0;
    };
    void number_the_few();

    // In connection order, while many is null.
    std::vector<flumo_component*> few;
    std::unique_ptr<numbered_joints> many;
};
