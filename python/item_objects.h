// One Python object per item of a model, and per property and table of such
// an item: every look-up, list, iterator and item hands out the same object
// for the same item each time.
//
// The module keeps each object it made for a model's items (one strong
// reference each), for as long as the model's Python object lives and the
// model holds the item. None of the kept objects holds the model's Python
// object, so that object goes as soon as Python holds neither it nor one of
// the objects of its items: no reference cycle waits for the garbage
// collector. When the model lets an item go, or when the model's Python
// object loses its last reference, the module lets go of the objects too; an
// object that Python still holds then keeps alive what it belongs to (an
// item its model's object, a property its item's, a table its property's),
// as a reference reached from what Python owns always does. The model's
// object thus lives on, whole, while Python holds any object of its items.
//
// Objects reached from what the module keeps nothing for (an item Python
// made, an item the model let go of) are references that keep what they were
// reached from alive. Every call runs with the interpreter lock held.
#pragma once

#include <pybind11/pybind11.h>

// Before the container conversions, as in python/bindings.h.
#include "python/text_caster.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "items/flumo_item.h"
#include "items/flumo_property.h"
#include "items/flumo_table.h"

class flumo_component;
class flumo_model;

namespace item_objects {

enum class kind : std::uintptr_t { item = 0, property = 1, table = 2, model = 3 };

// Makes the model class's instances let go of the objects of their items when
// they go, and the models tell the module of the items they let go of.
void install(pybind11::handle model_class);

// Makes the objects of a class bound here (not of classes derived from it in
// Python) come from the library's block arena, beside the network and on its
// large pages, in place of the interpreter's small pages.
void allocate_in_arena(pybind11::handle bound_class);

namespace detail {

// Where a newly made object is kept: the model's objects it joins, the item
// whose objects it is one of, and what it keeps alive once it is let go.
struct place {
    void* owner = nullptr;
    const void* item = nullptr;
    PyObject* anchor = nullptr;
};

// The object kept for the address, borrowed; null when there is none.
PyObject* kept(const void* address, kind what);
// Where an object reached from `from` (of kind from_what, whose Python object
// is `parent`) is kept; an empty place when nothing is kept for `from`.
place place_of(const void* from, kind from_what, pybind11::handle parent, const void* made,
               kind made_what);
void keep(const place& where, const void* address, kind what, PyObject* object);
// Start reading where the object for the address is kept, or, with
// `object`, the object itself.
void prefetch(const void* address, kind what, bool object);
// Remembers the list of the model's components just handed out, in its
// order, for walk_on.
void walking(const flumo_model& model, std::vector<const flumo_item*> items);

// The word of an object's storage for a value in place that the storage of
// a value and holder apart leaves unused.
inline void*& carried_word(PyObject* object) {
    using instance = pybind11::detail::instance;
    constexpr std::size_t word =
        sizeof(pybind11::detail::nonsimple_values_and_holders) / sizeof(void*);
    static_assert(word < sizeof(instance::simple_value_holder) / sizeof(void*),
                  "the storage for a value in place has a word that the storage apart leaves");
    return reinterpret_cast<instance*>(object)->simple_value_holder[word];
}

} // namespace detail

template <class T> constexpr kind kind_of() {
    if constexpr (std::is_base_of_v<flumo_item, T>) {
        return kind::item;
    } else if constexpr (std::is_same_v<std::remove_const_t<T>, flumo_property>) {
        return kind::property;
    } else if constexpr (std::is_same_v<std::remove_const_t<T>, flumo_table>) {
        return kind::table;
    } else {
        return kind::model;
    }
}

// The address that stands for the object: an item by its one flumo_item
// part, so that it is one whichever class it is reached as, and is known
// without reading the item.
template <class T> const void* address_of(const T* object) {
    if constexpr (std::is_base_of_v<flumo_item, T>) {
        return static_cast<const flumo_item*>(object);
    } else {
        static_assert(!std::is_polymorphic_v<T>);
        return object;
    }
}

// The C++ object that an object the module keeps holds, carried in the
// object itself; null for every other object. A class with a smart holder
// keeps its value and holder in a block of their own, apart from the
// object: a loop that reads the objects of 100,000 items and properties
// would read one more line of memory for each of them. The object's own
// storage for a value in place has a word that such a class leaves unused,
// which the module fills when it keeps the object and clears when it lets
// go of it. Meanwhile the value stays the one the block holds, as the
// module's bindings take no object's value away from it.
inline void* carried_value(PyObject* object) {
    const auto* instance = reinterpret_cast<const pybind11::detail::instance*>(object);
    return instance->simple_layout ? nullptr : detail::carried_word(object);
}

// The Python object of `object`, reached from `from`, whose Python object is
// parent. None for null.
template <class T, class From>
pybind11::handle handed_out(T* object, const From* from, pybind11::handle parent) {
    if (object == nullptr) {
        return pybind11::none().release();
    }
    const void* address = address_of(object);
    constexpr kind what = kind_of<T>();
    if (PyObject* existing = detail::kept(address, what)) {
        return pybind11::handle(existing).inc_ref();
    }
    const detail::place where =
        detail::place_of(address_of(from), kind_of<From>(), parent, address, what);
    if (where.owner == nullptr) {
        return pybind11::cast(object, pybind11::return_value_policy::reference_internal, parent)
            .release();
    }
    // An object made before, elsewhere, keeps what it kept and is not kept.
    pybind11::object made = pybind11::cast(object, pybind11::return_value_policy::reference);
    if (!reinterpret_cast<pybind11::detail::instance*>(made.ptr())->has_patients) {
        detail::keep(where, address, what, made.ptr());
    }
    return made.release();
}

// A result of a binding that is handed out as the one object of what it
// refers to: it shows in signatures as the class of T.
template <class T, class From> struct handed {
    T* object;
    const From* from;
};

// The list of the objects of `all`. A long list reads the places of its
// objects in the registry, and the objects, some steps ahead of their turn,
// so that their cache misses overlap.
template <class T, class From>
pybind11::handle handed_out_all(const std::vector<handed<T, From>>& all, pybind11::handle parent) {
    constexpr std::size_t places_ahead = 16;
    constexpr std::size_t objects_ahead = 8;
    constexpr kind what = kind_of<T>();
    const std::size_t count = all.size();
    pybind11::list list(count);
    for (std::size_t i = 0; i < std::min(places_ahead, count); ++i) {
        if (all[i].object != nullptr) {
            detail::prefetch(address_of(all[i].object), what, false);
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (i + places_ahead < count && all[i + places_ahead].object != nullptr) {
            detail::prefetch(address_of(all[i + places_ahead].object), what, false);
        }
        if (i + objects_ahead < count && all[i + objects_ahead].object != nullptr) {
            detail::prefetch(address_of(all[i + objects_ahead].object), what, true);
        }
        PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i),
                        handed_out(all[i].object, all[i].from, parent).ptr());
    }
    if constexpr (std::is_same_v<T, flumo_component> && std::is_same_v<From, flumo_model>) {
        if (count > 0) {
            std::vector<const flumo_item*> items;
            items.reserve(count);
            for (const auto& entry : all) {
                items.push_back(entry.object);
            }
            detail::walking(*all.front().from, std::move(items));
        }
    }
    return list.release();
}

// The object of the component that get_component gave for the text of the
// str `spec` of the model's Python object, remembered while the model's
// components are unchanged since; null when none is remembered. A new
// reference. A repeated look-up by name then reads neither the model's
// index nor the item.
PyObject* remembered_component(flumo_model& model, PyObject* model_object, PyObject* spec);
// Remembers that get_component gave the component, whose object is `object`,
// for the text of the str `spec`; nothing when the module does not keep the
// object.
void remember_component(flumo_model& model, PyObject* model_object, PyObject* spec,
                        const flumo_component& component, PyObject* object);

// Called as a loop asks `item` for its property `description`: when the
// item is the next one of the last list of a model's components handed out,
// the components some steps further on in that list, their objects, their
// properties of that description and those properties' objects are read
// into the cache meanwhile. Nothing it reads changes what any call gives.
void walk_on(const flumo_item& item, const std::string& description);

template <class T>
concept handed_class = std::is_base_of_v<flumo_item, T> || std::is_same_v<T, flumo_property> ||
    std::is_same_v<T, flumo_table>;

template <handed_class T, class From> handed<T, From> hand_out(T& object, const From& from) {
    return {&object, &from};
}

template <handed_class T, class From> handed<T, From> hand_out(T* object, const From& from) {
    return {object, &from};
}

template <class T, class From>
std::vector<handed<T, From>> hand_out(const std::vector<T*>& objects, const From& from) {
    std::vector<handed<T, From>> all;
    all.reserve(objects.size());
    for (T* object : objects) {
        all.push_back({object, &from});
    }
    return all;
}

// The binding of a method whose result is handed out so; it takes what the
// method takes, so that its signature is the method's own.
template <class R, class C, class... A> auto handing_out(R (C::*method)(A...)) {
    return [method](C* self, A... args) {
        return hand_out((self->*method)(std::forward<A>(args)...), *self);
    };
}

template <class R, class C, class... A> auto handing_out(R (C::*method)(A...) const) {
    return [method](const C* self, A... args) {
        return hand_out((self->*method)(std::forward<A>(args)...), *self);
    };
}

} // namespace item_objects

namespace pybind11::detail {

template <class T, class From> struct type_caster<item_objects::handed<T, From>> {
    static constexpr auto name = make_caster<T>::name;

    static handle cast(const item_objects::handed<T, From>& value, return_value_policy,
                       handle parent) {
        return item_objects::handed_out(value.object, value.from, parent);
    }
};

template <class T, class From>
struct type_caster<std::vector<item_objects::handed<T, From>>>
    : list_caster<std::vector<item_objects::handed<T, From>>, item_objects::handed<T, From>> {
    static handle cast(const std::vector<item_objects::handed<T, From>>& all, return_value_policy,
                       handle parent) {
        return item_objects::handed_out_all(all, parent);
    }
};

} // namespace pybind11::detail
