#include "python/item_objects.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "items/address_table.h"
#include "items/block_arena.h"
#include "items/flumo_component.h"
#include "model/flumo_model.h"
#include "model/model_release_hook.h"

namespace py = pybind11;

namespace item_objects {
namespace {

struct model_objects;

// What is kept with the strong reference the module holds to an object: the
// model's objects it belongs to, the item it is of, and what it keeps alive
// once let go of while Python still holds it.
struct kept_object {
    model_objects* owner = nullptr;
    const void* item = nullptr;
    PyObject* anchor = nullptr;
};

// The objects of the components that get_component found, by the text of
// the spec it was given, for as long as the model's count of changes to its
// components stays what it was (flumo_model::component_lookup_changes). Each
// object is one the module keeps for its item, and each is dropped before
// the module lets go of it: the table's references never keep an item's
// object alive on their own.
//
// A table of str objects by their hash, as a dict of them would be. A str
// that is the one remembered is found without reading the text of either;
// an equal str of another object is found by its text. The entries stand in
// the order they were remembered: a loop that looks its components up in
// that order again, as a list of names gives them round after round, is
// seen to, and the objects of the names some steps further on are read into
// the cache meanwhile. At 100,000 components they lie spread over more
// memory than the core's caches keep. When the str of such a loop is the
// very one of the entry it reaches next, that entry is its own and the
// table by hash is not read at all.
class component_memo {
  public:
    component_memo() = default;
    component_memo(const component_memo&) = delete;
    component_memo& operator=(const component_memo&) = delete;
    ~component_memo() { forget(); }

    std::uint64_t changes = 0;

    std::size_t size() const { return entries_.size(); }

    // The object remembered for the text of the str `spec`; null when none
    // is. A borrowed reference.
    PyObject* find(PyObject* spec) {
        if (next_ < entries_.size() && entries_[next_].spec == spec) {
            const std::size_t number = next_;
            read_ahead(number, false);
            return entries_[number].object;
        }
        std::uint64_t hash = 0;
        if (entries_.empty() || !hash_of(spec, hash)) {
            return nullptr;
        }
        const std::uint64_t slot = slots_[place_of(spec, hash)];
        if (slot == empty) {
            return nullptr;
        }
        read_ahead(number_of(slot), true);
        return entries_[number_of(slot)].object;
    }

    // Remembers `object` for the text of the str `spec`, holding a reference
    // to each.
    void remember(PyObject* spec, PyObject* object) {
        std::uint64_t hash = 0;
        if (entries_.size() >= max_entries || !hash_of(spec, hash)) {
            return;
        }
        if (2 * (entries_.size() + 1) > slots_.size()) {
            grow();
        }
        std::uint64_t& slot = slots_[place_of(spec, hash)];
        if (slot == empty) {
            slot = slot_for(hash, entries_.size());
            entries_.push_back({Py_NewRef(spec), Py_NewRef(object), hash});
        } else {
            Py_SETREF(entries_[number_of(slot)].object, Py_NewRef(object));
        }
    }

    void forget() {
        slots_ = {};
        mask_ = 0;
        shift_ = 63;
        next_ = 0;
        std::vector<entry> held = std::move(entries_);
        entries_ = {};
        for (const entry& each : held) {
            Py_DECREF(each.object);
            Py_DECREF(each.spec);
        }
    }

  private:
    struct entry {
        PyObject* spec;
        PyObject* object;
        std::uint64_t hash;
    };
    // A slot holds the low half of its str's hash above the number of its
    // entry; the empty slot holds no entry's number.
    static constexpr std::uint64_t empty = ~std::uint64_t{0};
    static constexpr std::size_t max_entries = 0xFFFFFFFEu;
    // How many look-ups ahead a walk in the table's order is read.
    static constexpr std::size_t ahead = 8;

    // The str's own hash, which it keeps once reckoned, spread over the
    // bits that place it in the table; false for a str that cannot be
    // hashed, which is never remembered.
    static bool hash_of(PyObject* spec, std::uint64_t& mixed) {
        Py_hash_t hash = reinterpret_cast<PyASCIIObject*>(spec)->hash;
        if (hash == -1) {
            hash = PyObject_Hash(spec);
            if (hash == -1 && PyErr_Occurred() != nullptr) {
                PyErr_Clear();
                return false;
            }
        }
        mixed = static_cast<std::uint64_t>(hash) * 0x9E3779B97F4A7C15ull;
        return true;
    }
    static bool same_text(PyObject* kept, PyObject* spec) {
        if (kept == spec) {
            return true;
        }
        const int order = PyUnicode_Compare(kept, spec);
        if (order == -1 && PyErr_Occurred() != nullptr) {
            PyErr_Clear();
            return false;
        }
        return order == 0;
    }
    // The part of the hash a slot keeps, which its place in the table does
    // not tell.
    static std::uint32_t tag_of_hash(std::uint64_t hash) {
        return static_cast<std::uint32_t>(hash);
    }
    static std::uint32_t tag_of(std::uint64_t slot) {
        return static_cast<std::uint32_t>(slot >> 32);
    }
    static std::uint64_t slot_for(std::uint64_t hash, std::size_t number) {
        return std::uint64_t{tag_of_hash(hash)} << 32 | number;
    }
    static std::size_t number_of(std::uint64_t slot) { return static_cast<std::uint32_t>(slot); }

    // The slot of the entry for the text of `spec`, or the empty slot where
    // it would go. An entry is read only when the slot's part of the hash
    // agrees.
    std::size_t place_of(PyObject* spec, std::uint64_t hash) const {
        for (std::size_t at = hash >> shift_;; at = (at + 1) & mask_) {
            const std::uint64_t slot = slots_[at];
            if (slot == empty || (tag_of(slot) == tag_of_hash(hash) &&
                                  same_text(entries_[number_of(slot)].spec, spec))) {
                return at;
            }
        }
    }

    // A walk whose strs are the entries' own (by_hash false) reads no slot;
    // one by equal texts in other strs finds its entries through the table.
    // Either way the line of the str's hash is read: reading the str's first
    // line, which the interpreter writes, in its place or beside it made
    // rounds at 100,000 components slower.
    void read_ahead(std::size_t number, bool by_hash) {
        if (number == next_ && number + ahead < entries_.size()) {
            const entry& coming = entries_[number + ahead];
            __builtin_prefetch(&reinterpret_cast<PyASCIIObject*>(coming.spec)->hash);
            __builtin_prefetch(coming.object);
            if (by_hash) {
                __builtin_prefetch(&slots_[coming.hash >> shift_]);
            }
        }
        next_ = number + 1;
    }

    void grow() {
        slots_.assign(slots_.empty() ? 64 : 2 * slots_.size(), empty);
        mask_ = slots_.size() - 1;
        shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots_.size()));
        for (std::size_t number = 0; number < entries_.size(); ++number) {
            const std::uint64_t hash = entries_[number].hash;
            std::size_t at = hash >> shift_;
            while (slots_[at] != empty) {
                at = (at + 1) & mask_;
            }
            slots_[at] = slot_for(hash, number);
        }
    }

    std::vector<std::uint64_t> slots_; // by the str's hash
    std::vector<entry> entries_;       // in the order remembered
    std::size_t mask_ = 0;
    unsigned shift_ = 63;
    std::size_t next_ = 0; // the entry a walk in the table's order reaches next
};

// The last list of a model's components handed out, in its order, while the
// model's count of changes to its components stays what it was: each of
// them is then still the model's, alive, and may be read (walk_on).
struct list_walk {
    const flumo_model* model = nullptr;
    std::uint64_t changes = 0;
    std::vector<const flumo_item*> items;
    std::size_t next = 0; // where in the list a loop is expected next
    // The description asked for last and its place in the first item's
    // description order.
    std::string description;
    long place = -1;

    void forget() {
        model = nullptr;
        items = {};
        next = 0;
        description.clear();
        place = -1;
    }
};

// What is kept for one model's Python object.
struct model_objects {
    PyObject* model_object; // borrowed: it lets go of all this when it goes
    const flumo_model* model;
    // Of each item, the keys of the objects kept: its own and its parts'.
    std::unordered_map<const void*, std::vector<std::uintptr_t>> parts;
    component_memo components;
};

// An object let go of, with the module's reference to it.
struct let_go_object {
    kind what;
    PyObject* object;
    PyObject* anchor;
};

using kept_objects = address_table<PyObject*, kept_object>;

struct registry {
    kept_objects objects;
    std::unordered_map<PyObject*, std::unique_ptr<model_objects>> by_object;
    std::unordered_map<const flumo_model*, model_objects*> by_model;
    // What the models let go of, to be let go of in turn once the model's
    // call is over: letting go may run Python code.
    std::vector<let_go_object> pending;
    PyTypeObject* model_type = nullptr;
    destructor model_dealloc = nullptr;
    list_walk walk;
};

// Never destroyed: the interpreter may let go of objects after the module's
// static objects are gone.
registry& all() {
    static auto* kept = new registry();
    return *kept;
}

// Addresses are aligned, so the kind fits in their low bits.
std::uintptr_t key_of(const void* address, kind what) {
    return reinterpret_cast<std::uintptr_t>(address) | static_cast<std::uintptr_t>(what);
}

kind kind_of_key(std::uintptr_t key) {
    return static_cast<kind>(key & 3U);
}

const flumo_item* item_of_key(std::uintptr_t key) {
    return reinterpret_cast<const flumo_item*>(key & ~std::uintptr_t{3});
}

// Moves the objects of the item out of the registry into `into`.
void take_objects_of(const std::vector<std::uintptr_t>& keys, std::vector<let_go_object>& into) {
    auto& objects = all().objects;
    for (std::uintptr_t key : keys) {
        const std::size_t found = objects.find(key);
        if (found == kept_objects::none) {
            continue;
        }
        PyObject* object = objects.object_at(found);
        if (carried_value(object) != nullptr) {
            detail::carried_word(object) = nullptr;
        }
        into.push_back({kind_of_key(key), object, objects.rest_at(found).anchor});
        objects.erase(found);
        if (kind_of_key(key) == kind::item) {
            item_of_key(key)->set_bound_object(nullptr);
        }
    }
}

// Lets go of the module's references. An object that something else still
// holds first takes a reference to its anchor, tables before properties
// before items, so that what a table keeps alive is counted as held.
void let_go_of(std::vector<let_go_object> released) {
    std::stable_sort(released.begin(), released.end(),
                     [](const let_go_object& a, const let_go_object& b) {
                         return static_cast<int>(a.what) > static_cast<int>(b.what);
                     });
    for (const let_go_object& one : released) {
        if (Py_REFCNT(one.object) > 1) {
            py::detail::keep_alive_impl(one.object, one.anchor);
        }
    }
    for (const let_go_object& one : released) {
        Py_DECREF(one.object);
    }
}

void let_go_of_pending() {
    while (!all().pending.empty()) {
        let_go_of(std::move(all().pending));
        all().pending.clear();
    }
}

// The model's hook: the objects of the item go once the model's call is
// over, or when the model's object goes, whichever comes first.
void item_let_go(const flumo_model* model, flumo_item& item) {
    auto& models = all().by_model;
    const auto found = models.find(model);
    if (found == models.end()) {
        return;
    }
    auto& parts = found->second->parts;
    const auto listed = parts.find(address_of(&item));
    if (listed == parts.end()) {
        return;
    }
    found->second->components.forget();
    take_objects_of(listed->second, all().pending);
    parts.erase(listed);
}

// The deallocation of the model's Python object. What Python still holds of
// its items keeps the object alive: it then goes with the last of them.
void model_dealloc(PyObject* self) {
    auto& kept = all();
    const auto found = kept.by_object.find(self);
    if (found == kept.by_object.end()) {
        kept.model_dealloc(self);
        return;
    }
    std::unique_ptr<model_objects> objects = std::move(found->second);
    kept.by_object.erase(found);
    kept.by_model.erase(objects->model);
    if (kept.walk.model == objects->model) {
        kept.walk.forget();
    }
    // Alive again while its objects are let go of.
    Py_SET_REFCNT(self, 1);
    PyObject *error_type = nullptr, *error_value = nullptr, *error_trace = nullptr;
    PyErr_Fetch(&error_type, &error_value, &error_trace);
    try {
        objects->components.forget();
        std::vector<let_go_object> released;
        for (const auto& [item, keys] : objects->parts) {
            take_objects_of(keys, released);
        }
        objects.reset();
        let_go_of(std::move(released));
        let_go_of_pending();
    } catch (...) {
        PyErr_Clear();
    }
    PyErr_Restore(error_type, error_value, error_trace);
    Py_SET_REFCNT(self, Py_REFCNT(self) - 1);
    if (Py_REFCNT(self) == 0) {
        kept.model_dealloc(self);
    }
}

model_objects* objects_of_model(const flumo_model* model, py::handle parent) {
    auto& kept = all();
    if (Py_TYPE(parent.ptr()) != kept.model_type) {
        return nullptr; // a class derived in Python: its objects are not kept
    }
    if (const auto found = kept.by_object.find(parent.ptr()); found != kept.by_object.end()) {
        return found->second.get();
    }
    auto made = std::make_unique<model_objects>();
    made->model_object = parent.ptr();
    made->model = model;
    model_objects* objects = made.get();
    kept.by_model[model] = objects;
    kept.by_object.emplace(parent.ptr(), std::move(made));
    return objects;
}

model_objects* objects_of_model_object(PyObject* model_object) {
    auto& kept = all();
    const auto found = kept.by_object.find(model_object);
    return found == kept.by_object.end() ? nullptr : found->second.get();
}

// Has the object carry the C++ object it holds (carried_value), when it
// keeps its value apart and its holder is made.
void carry_value(PyObject* object) {
    auto* instance = reinterpret_cast<py::detail::instance*>(object);
    if (instance->simple_layout) {
        return;
    }
    const py::detail::value_and_holder held = instance->get_value_and_holder(nullptr, false);
    if (held.holder_constructed()) {
        detail::carried_word(object) = held.value_ptr();
    }
}

// The object kept for the address, as the registry has it.
PyObject* kept_in_registry(const void* address, kind what) {
    const kept_objects& objects = all().objects;
    const std::size_t found = objects.find(key_of(address, what));
    return found == kept_objects::none ? nullptr : objects.object_at(found);
}

// The allocation of an object of a bound class, as the interpreter's own
// does for a class of no items and no collected references. Python runs it,
// and its release, with its lock held.
PyObject* allocate_object(PyTypeObject* type, Py_ssize_t) {
    const auto bytes = static_cast<std::size_t>(type->tp_basicsize);
    void* memory = nullptr;
    try {
        memory = block_arena::allocate(bytes);
    } catch (const std::bad_alloc&) {
        return PyErr_NoMemory();
    }
    std::memset(memory, 0, bytes);
    return PyObject_Init(static_cast<PyObject*>(memory), type);
}

// The type is still that of the object (the binding library's deallocation
// lets go of it afterwards), and a class derived in Python has its own
// release: the interpreter refuses to change an object's class to one whose
// release differs.
void release_object(void* object) {
    block_arena::deallocate(
        object, static_cast<std::size_t>(Py_TYPE(static_cast<PyObject*>(object))->tp_basicsize));
}

} // namespace

void allocate_in_arena(py::handle bound_class) {
    auto* type = reinterpret_cast<PyTypeObject*>(bound_class.ptr());
    // An object the interpreter tracks or keeps a dictionary before, or one
    // of variable size, carries a header or a tail that only its own
    // allocation knows of.
    constexpr unsigned long with_header = Py_TPFLAGS_HAVE_GC
#ifdef Py_TPFLAGS_MANAGED_DICT
                                          | Py_TPFLAGS_MANAGED_DICT
#endif
#ifdef Py_TPFLAGS_MANAGED_WEAKREF
                                          | Py_TPFLAGS_MANAGED_WEAKREF
#endif
        ;
    if (type->tp_itemsize != 0 || (PyType_GetFlags(type) & with_header) != 0) {
        return;
    }
    type->tp_alloc = &allocate_object;
    type->tp_free = &release_object;
}

void install(py::handle model_class) {
    auto* type = reinterpret_cast<PyTypeObject*>(model_class.ptr());
    all().model_type = type;
    all().model_dealloc = type->tp_dealloc;
    type->tp_dealloc = &model_dealloc;
    set_item_release_hook(&item_let_go);
}

namespace detail {

// An item's object is also kept on the item, whose line a look-up has just
// read, so that handing it out reads no slot of the registry.
PyObject* kept(const void* address, kind what) {
    if (what == kind::item) {
        auto* object =
            static_cast<PyObject*>(static_cast<const flumo_item*>(address)->bound_object());
        assert(object == kept_in_registry(address, what));
        return object;
    }
    return kept_in_registry(address, what);
}

void prefetch(const void* address, kind what, bool object) {
    if (what == kind::item) {
        const auto* item = static_cast<const flumo_item*>(address);
        if (!object) {
            item->prefetch_bound_object();
        } else if (const void* kept_object = item->bound_object()) {
            __builtin_prefetch(kept_object);
        }
        return;
    }
    const kept_objects& objects = all().objects;
    if (object) {
        objects.prefetch_object(key_of(address, what));
    } else {
        objects.prefetch_place(key_of(address, what));
    }
}

void walking(const flumo_model& model, std::vector<const flumo_item*> items) {
    registry& kept = all();
    // Only a model whose objects are kept: its Python object forgets the
    // walk when it goes, before the model does.
    if (kept.by_model.find(&model) == kept.by_model.end()) {
        return;
    }
    list_walk& walk = kept.walk;
    walk.forget();
#ifndef NDEBUG
    // Every item of the walk has its object kept, which walk_on checks of
    // each item it reads.
    for (const flumo_item* item : items) {
        if (kept_in_registry(address_of(item), kind::item) == nullptr) {
            return;
        }
    }
#endif
    walk.model = &model;
    walk.changes = model.component_lookup_changes();
    walk.items = std::move(items);
}

place place_of(const void* from, kind from_what, py::handle parent, const void* made,
               kind made_what) {
    let_go_of_pending();
    if (from_what == kind::model) {
        model_objects* owner = objects_of_model(static_cast<const flumo_model*>(from), parent);
        if (owner == nullptr) {
            return {};
        }
        return {owner, made, owner->model_object};
    }
    const kept_objects& objects = all().objects;
    const std::size_t found = objects.find(key_of(from, from_what));
    if (found == kept_objects::none) {
        return {};
    }
    const kept_object& source = objects.rest_at(found);
    if (made_what == kind::item) {
        // An item reached from another item: one of the same model.
        return {source.owner, made, source.owner->model_object};
    }
    return {source.owner, source.item, objects.object_at(found)};
}

void keep(const place& where, const void* address, kind what, PyObject* object) {
    auto* owner = static_cast<model_objects*>(where.owner);
    const std::uintptr_t key = key_of(address, what);
    Py_INCREF(object);
    carry_value(object);
    all().objects.insert(key, object, kept_object{owner, where.item, where.anchor});
    if (what == kind::item) {
        static_cast<const flumo_item*>(address)->set_bound_object(object);
    }
    owner->parts[where.item].push_back(key);
}

} // namespace detail

PyObject* remembered_component(flumo_model& model, PyObject* model_object, PyObject* spec) {
    model_objects* objects = objects_of_model_object(model_object);
    if (objects == nullptr || objects->components.size() == 0) {
        return nullptr;
    }
    component_memo& memo = objects->components;
    if (memo.changes != model.component_lookup_changes()) {
        memo.forget();
        return nullptr;
    }
    PyObject* found = memo.find(spec);
    if (found == nullptr) {
        return nullptr;
    }
#ifndef NDEBUG
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(spec, &size);
    assert(text != nullptr);
    const flumo_component* plain = nullptr;
    try {
        plain = &model.get_component(std::string(text, static_cast<std::size_t>(size)));
    } catch (...) {
    }
    assert(plain != nullptr && detail::kept(address_of(plain), kind::item) == found &&
           "a remembered component is the one get_component finds");
#endif
    return Py_NewRef(found);
}

void remember_component(flumo_model& model, PyObject* model_object, PyObject* spec,
                        const flumo_component& component, PyObject* object) {
    if (detail::kept(address_of(&component), kind::item) != object) {
        return; // an object the module does not keep
    }
    model_objects* objects = objects_of_model_object(model_object);
    if (objects == nullptr) {
        return;
    }
    component_memo& memo = objects->components;
    const std::uint64_t changes = model.component_lookup_changes();
    // Texts that name no more than the kept items twice over: beyond that, a
    // script looks its components up by ever new texts.
    if (memo.changes != changes || memo.size() >= 2 * objects->parts.size() + 64) {
        memo.forget();
        memo.changes = changes;
    }
    memo.remember(spec, object);
}

void walk_on(const flumo_item& item, const std::string& description) {
    list_walk& walk = all().walk;
    const std::size_t at = walk.next;
    if (at >= walk.items.size() || walk.items[at] != &item) {
        return;
    }
    if (walk.model->component_lookup_changes() != walk.changes) {
        walk.forget();
        return;
    }
    walk.next = at + 1;
    if (walk.description != description) {
        walk.description = description;
        walk.place = item.property_place(description);
    }
    // The item first, then its object and property, then the property's
    // object, each far enough ahead for its read to be done when the next
    // step needs it.
    constexpr std::size_t items_ahead = 12;
    constexpr std::size_t properties_ahead = 6;
    constexpr std::size_t property_objects_ahead = 3;
    const std::vector<const flumo_item*>& items = walk.items;
    auto ahead = [&](std::size_t steps) -> const flumo_item* {
        if (at + steps >= items.size()) {
            return nullptr;
        }
        const flumo_item* next = items[at + steps];
        // Still the model's, as the unchanged count of changes says: it has
        // its object kept, which the module lets go of when the model lets
        // go of the item.
        assert(kept_in_registry(address_of(next), kind::item) != nullptr);
        return next;
    };
    if (const flumo_item* next = ahead(items_ahead)) {
        next->prefetch_bound_object();
        next->prefetch_properties();
    }
    if (const flumo_item* next = ahead(properties_ahead)) {
        if (const void* object = next->bound_object()) {
            __builtin_prefetch(object);
        }
        if (const flumo_property* property = next->property_at_place_like(item, walk.place)) {
            __builtin_prefetch(property);
            detail::prefetch(property, kind::property, false);
        }
    }
    if (const flumo_item* next = ahead(property_objects_ahead)) {
        if (const flumo_property* property = next->property_at_place_like(item, walk.place)) {
            detail::prefetch(property, kind::property, true);
        }
    }
}

} // namespace item_objects
