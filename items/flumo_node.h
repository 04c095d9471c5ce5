// A hydraulic node: the point where physical components meet. It holds its
// own properties (inputs and output quantities from the definition database)
// and the components connected to it, in connection order.
#pragma once

#include "container/flumo_export.h"
#include "items/flumo_class_tag.h"
#include "items/flumo_item.h"
#include "items/node_joints.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class flumo_component;

// A model owns each of its items through a std::shared_ptr; shared_from_this
// gives a caller shared ownership of one, which keeps the item, its
// properties and their tables alive after the model let go of it. (The base
// comes after the item part, whose class tag follows the virtual table.)
class FLUMO_API flumo_node : public flumo_item, public std::enable_shared_from_this<flumo_node> {
  public:
    inline static const std::string _object_name{flumo_class_names::node};
    static constexpr std::uint64_t class_tag = flumo_fnv1a_64(flumo_class_names::node);

    // A node of a case, with the property templates and the core quantity of
    // its type from the definition database.
    flumo_node(int key, const std::string& class_name, const std::string& class_sort_key,
               const std::string& name_prefix, const std::string& name,
               const std::string& type_name);
    // The prototype node of a type: no key, no name, no class name.
    flumo_node(const std::string& class_sort_key, flumo_type kind, const std::string& name_prefix,
               const std::string& type_name, const std::string& default_mask,
               const std::string& convert2component);
    // A placeholder node: key 0, every text "empty", no properties.
    flumo_node();
    flumo_node(const flumo_node&) = default;
    flumo_node(flumo_node&&) = default;
    flumo_node& operator=(const flumo_node&) = default;
    flumo_node& operator=(flumo_node&&) = default;
    ~flumo_node() override;

    // Lists a physical component (or a sensor) once; others are refused.
    void connect(flumo_component& component);
    // Forgets the component; for a component that is not listed itself, the
    // first listed one with the same complete name spec.
    void disconnect(flumo_component& component);
    // Forgets every component.
    void disconnect();
    // The listed components in connection order.
    std::vector<flumo_component*> get_connected_components() const;
    // The node's core quantity; empty for a node without one.
    std::string get_core_quants() const;

    virtual std::uint64_t flm_get_hash() const;

  private:
    void take_type_definitions();

    std::uint64_t hash = class_tag;
    node_joints connected_components;
};
