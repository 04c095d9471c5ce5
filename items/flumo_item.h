// The polymorphic base of every network item: kind, key, names, position,
// descriptive texts, keywords, flags, the item's properties by description
// and the messages of the last computation.

#pragma once

#include "container/flumo_export.h"
#include "items/flumo_class_tag.h"
#include "items/flumo_copy_on_write.h"
#include "items/flumo_message.h"
#include "items/flumo_prop_template.h"
#include "items/flumo_property.h"
#include "items/flumo_property_map.h"
#include "items/flumo_type.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// What every item of one type has alike. Items are copies of their type's
// prototype and share this block copy-on-write; a setter makes an item's own
// copy only when it really changes a value.
struct flumo_item_type_data {
    std::string comp_type;
    std::string name_prefix;
    std::vector<std::string> core_quants;
    std::string default_mask;
    std::string convert2component;
    std::string type_name;
    std::string class_sort_key;
};

// The descriptive texts, the keywords and the messages, which few items
// have: a block made only when one of them is set.
struct flumo_item_texts {
    std::vector<std::string> keywords;
    std::string comment;
    std::string user_name;
    std::string date_mod;
    std::string model_name;
    std::string ref_id;
    std::string material_name;
    std::vector<flumo_message> messages;
};

// Sets a field of a copy-on-write block, making the handle's own copy only
// when the value differs from the one it reads.
template <class Data, class Field, class Value>
void flumo_set_if_changed(flumo_copy_on_write<Data>& handle, Field Data::*field,
                          const Value& value) {
    if (!(handle.read().*field == value)) {
        handle.write().*field = value;
    }
}

class flumo_item;

// What the map holding an item notes on the item itself about its indexes:
// that it takes the item in again before its index next answers, and that
// the item holds its spec's entry in the model's name index. A copy holds
// neither; an item given another's values keeps its own.
struct flumo_item_index_marks {
    bool pending = false;
    bool name_entry = false;
    flumo_item_index_marks() = default;
    flumo_item_index_marks(const flumo_item_index_marks&) noexcept {}
    flumo_item_index_marks& operator=(const flumo_item_index_marks&) noexcept { return *this; }
};

// The index that the map holding an item keeps of its items' complete name
// specs and keywords. An item tells it before either changes; the index
// takes the item in again, as it is by then, before it next answers.
class flumo_item_index {
  public:
    virtual void item_changing(const flumo_item& item) = 0;

  protected:
    ~flumo_item_index() = default;
};

// An empty base whose assignment, which the defaulted assignments of every
// item class run before any member changes, tells the item's index that the
// item takes another's name and keywords; a move tells the index of the
// item moved from as well, whose texts it empties.
class FLUMO_API flumo_item_assignment_note {
  protected:
    flumo_item_assignment_note() = default;
    flumo_item_assignment_note(const flumo_item_assignment_note&) = default;
    flumo_item_assignment_note(flumo_item_assignment_note&& source);
    flumo_item_assignment_note& operator=(const flumo_item_assignment_note&);
    flumo_item_assignment_note& operator=(flumo_item_assignment_note&&);
    ~flumo_item_assignment_note() = default;
};

class FLUMO_API flumo_item : public flumo_item_assignment_note {
  public:
    inline static const std::string _object_name{flumo_class_names::item};
    static constexpr std::uint64_t class_tag = flumo_fnv1a_64(flumo_class_names::item);

    // Key constructor: items read from a case or created by editing.
    flumo_item(int key, const std::string& class_name, const std::string& class_sort_key,
               const std::string& name_prefix, const std::string& name, flumo_type item_type,
               const std::string& type_name);
    // Prototype constructor: the per-type prototypes (no name, no class name, key -999).
    flumo_item(const std::string& class_sort_key, const std::string& name_prefix,
               flumo_type item_type, const std::string& default_mask,
               const std::string& convert2component, const std::string& type_name);
    flumo_item(const flumo_item&) = default;
    flumo_item(flumo_item&&) = default;
    flumo_item& operator=(const flumo_item&) = default;
    flumo_item& operator=(flumo_item&&) = default;

    // The virtual operations, in slot order.
    virtual ~flumo_item();
    virtual flumo_type get_item_type() const;
    virtual void set_name(const std::string& name);
    virtual void set_class_name(const std::string& class_name);
    virtual void set_comp_key(int key);
    virtual int get_key() const;
    virtual int get_sequence_number() const;
    virtual int get_group_index() const;
    virtual int get_com_index() const;
    virtual int get_oper_index() const;
    virtual bool is_disused() const;
    virtual bool has_keyword(const std::string& keyword) const;
    virtual void remove_keyword(const std::string& keyword);
    virtual void clear_keywords();
    virtual bool is_modified() const;
    virtual bool is_new() const;
    virtual bool is_action_table_used() const;
    virtual bool has_action_table() const;
    virtual void set_disused(bool disused);
    virtual void add_keyword(const std::string& keyword);
    virtual void set_modified(bool modified);
    virtual void reset_modified();
    virtual void set_new(bool is_new);
    virtual void set_use_action_table(bool use);
    virtual void set_comment(const std::string& comment);
    virtual void set_user_name(const std::string& user_name);
    virtual void set_date_mod(const std::string& date_mod);
    virtual void set_model_name(const std::string& model_name);
    virtual void set_ref_id(const std::string& ref_id);
    virtual void set_material_name(const std::string& material_name);
    virtual void set_sequence_number(int sequence_number);
    virtual void set_group_index(int group_index);
    virtual void set_com_index(int com_index);
    virtual void set_oper_index(int oper_index);
    virtual std::string get_key_as_string() const;
    virtual std::string get_name() const;
    virtual std::string get_name_prefix() const;
    virtual std::string get_complete_name_spec() const;
    virtual std::string get_class_sort_key() const;
    virtual std::string get_comp_type() const;
    virtual std::string get_comment() const;
    virtual std::string get_user_name() const;
    virtual std::string get_date_mod() const;
    virtual std::string get_model_name() const;
    virtual std::string get_ref_id() const;
    virtual std::string get_material_name() const;
    virtual std::vector<std::string> get_keywords() const;
    virtual std::vector<float> get_position() const;
    virtual void set_position(const std::vector<float>& position);
    virtual std::string get_class_name() const;
    virtual bool contains_property(const std::string& description) const;
    virtual flumo_property& get_property(const std::string& description);
    virtual void add_message(const std::string& text, char type, float time);
    virtual std::vector<std::string> get_messages() const;
    virtual std::vector<float> get_message_time() const;
    virtual std::vector<char> get_message_type() const;
    virtual std::vector<flumo_message> get_all_messages() const;
    virtual void add_data_from_template(flumo_prop_template_map templates);
    virtual std::string get_default_mask() const;
    virtual void set_default_mask(const std::string& default_mask);
    virtual void set_convert2component(const std::string& convert2component);
    virtual std::string get_type_name() const;
    virtual std::uint64_t flm_get_hash_item() const;
    virtual int get_number_of_species() const;
    virtual void set_number_of_species(const int* number_of_species);
    virtual void copy_input(flumo_item& source);
    virtual int get_number_of_outputs() const;

    // Not virtual.
    // How many items the process has destroyed so far.
    static std::uint64_t destroyed_count();
    // Whether no property or table of the item was set modified since its
    // last reset_modified: a test that costs little for the passes of a
    // save over every item. False whenever that is not known for sure.
    bool properties_unchanged() const;
    // Whether no input property (of kind HIS, CIS or NIS) and no table of
    // the item was set modified since its last reset_modified: the outputs
    // that reading results sets leave it true. False whenever that is not
    // known for sure.
    bool inputs_unchanged() const;
    std::string get_convert2component() const;
    // Drops every message, so that a new computation run's messages replace
    // the old ones.
    void clear_messages();
    std::vector<flumo_property*> get_all_properties();
    // Descriptions of the properties whose required input is missing.
    std::vector<std::string> validate_input(int view_mask);
    flumo_property_map::iterator begin();
    flumo_property_map::iterator end();
    flumo_property_map::iterator find(const std::string& description);
    flumo_property_map::const_iterator begin() const;
    flumo_property_map::const_iterator end() const;
    flumo_property_map::const_iterator find(const std::string& description) const;
    // Inserts a default property for a description that is not there.
    flumo_property& operator[](const std::string& description);
    // Every property, not in description order: for passes whose outcome
    // does not depend on the order.
    template <class Visit> void for_each_property_unordered(Visit visit) {
        properties.for_each_in_storage_order(visit);
    }
    // Every property with its description, in description order.
    template <class Visit> void for_each_property_in_order(Visit visit) {
        properties.for_each_in_description_order(visit);
    }
    // Stores the properties in description order, as a prototype does before
    // it is copied: the walks in that order then go through memory in step.
    // References to the properties end.
    void store_properties_in_description_order() { properties.store_in_description_order(); }
    // Whether test(property) holds for any property, tried in no particular
    // order.
    template <class Test> bool any_property_unordered(Test test) const {
        return properties.any_in_storage_order(test);
    }

    // Starts reading where the item keeps its type, for a walk over many
    // items that asks each of its type.
    void prefetch_type() const { __builtin_prefetch(&shared_type); }
    // For a walk that asks each item whether it changed: its flag and its
    // change summary.
    void prefetch_change_state() const {
        __builtin_prefetch(&modified);
        __builtin_prefetch(&change_summary);
    }

    // For a walk over items of one template that reads ahead: the place of
    // a property in description order (-1 when there is none), and this
    // item's property at the place where `like` has it, null when the two
    // items do not share their descriptions. Neither reads a property.
    long property_place(const std::string& description) const {
        return properties.place_of(description);
    }
    const flumo_property* property_at_place_like(const flumo_item& like, long place) const {
        return properties.at_place_like(like.properties, place);
    }
    void prefetch_properties() const {
        __builtin_prefetch(&properties);
        __builtin_prefetch(&change_summary);
    }

    // The language binding's object of the item (see bound_slot below).
    void* bound_object() const { return bound.object; }
    void set_bound_object(void* object) const { bound.object = object; }
    void prefetch_bound_object() const { __builtin_prefetch(&bound); }

  protected:
    const flumo_item_type_data& type_data() const { return shared_type.read(); }
    void set_core_quants(const std::vector<std::string>& quants);
    // Stores a material name that the caller checked.
    void store_material_name(const std::string& material_name);
    void set_class_name_text(const std::string& value);

    std::uint64_t hash_item = class_tag; // stays the first data member
    flumo_type item_type;
    bool disused = false;
    bool modified = false;
    bool use_action_table = false;
    bool is_new_item = false;
    std::int32_t key;
    std::int32_t sequence_number = 0;
    std::int32_t group_index = 0;
    std::int32_t oper_index = 0;
    std::int32_t com_index = 0;
    std::array<float, 2> position{0.0f, 0.0f};

  private:
    // Beside the position, where it takes no room of its own.
    flumo_item_index_marks index_marks;

  protected:
    std::string name;

  private:
    // The object a language binding hands out for the item, set and cleared
    // by that binding, which keeps it: the item never reads it, and a copy
    // of the item starts without one. Beside the name, which a look-up by
    // name has just read.
    struct bound_slot {
        void* object = nullptr;
        bound_slot() = default;
        bound_slot(const bound_slot&) noexcept {}
        bound_slot& operator=(const bound_slot&) noexcept { return *this; }
    };
    mutable bound_slot bound;

  protected:
    // Shared by the copies of an item, as a prototype's is by the items made
    // from it. It is replaced when set, never changed in place.
    flumo_copy_on_write<std::string> class_name;
    flumo_copy_on_write<flumo_item_type_data> shared_type;
    flumo_copy_on_write<flumo_item_texts> texts;
    // The owning model's species count; not owned. Just before the
    // properties, so that a look-up of a property by description, which
    // checks the count, mostly reads one line of the item.
    const int* number_of_species = nullptr;
    flumo_property_map properties;
    // Made by reset_modified; the properties report to it.
    flumo_change_summary change_summary;

  private:
    friend class flumo_item_assignment_note;
    template <class> friend class shared_item_map;

    // Tells the index of the map that holds the item, if any, that its
    // complete name spec or keywords are about to change.
    void index_changing() const {
        if (index.owner != nullptr) {
            index.owner->item_changing(*this);
        }
    }
    // A copy, or an item given another's values, keeps the index it had:
    // none for a copy.
    struct index_slot {
        flumo_item_index* owner = nullptr;
        // The owner's entry of this item.
        const void* entry = nullptr;
        index_slot() = default;
        index_slot(const index_slot&) noexcept {}
        index_slot& operator=(const index_slot&) noexcept { return *this; }
    };
    index_slot index;

    bool is_relevant(const flumo_property& property);
};
