// A Python iterator over the entries of a keyed container (a model's physical
// components, an item's properties). It runs over a snapshot of the keys taken
// when iteration starts, looks each key up again at its step and skips keys
// that have gone, so the owner may be edited while it is iterated. The
// iterator keeps its owner alive, and yields the one Python object of each
// element (python/item_objects.h).
#pragma once

#include <pybind11/pybind11.h>

#include "python/item_objects.h"

#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

template <typename Owner> class snapshot_iterator {
  public:
    // Registers the iterator type once per owner type, hidden from the module.
    static void register_type(const char* name) {
        if (pybind11::detail::get_type_info(typeid(snapshot_iterator), false) != nullptr) {
            return;
        }
        pybind11::class_<snapshot_iterator>(pybind11::handle(), name, pybind11::module_local())
            .def("__iter__", [](pybind11::object self) { return self; })
            .def("__next__",
                 [](pybind11::object self) { return self.cast<snapshot_iterator&>().next(); });
    }

    // The iterator over what the Python object owner holds now.
    static pybind11::object over(pybind11::object owner, const char* type_name) {
        register_type(type_name);
        Owner& container = owner.cast<Owner&>();
        std::vector<std::string> keys;
        for (auto& entry : container) {
            keys.push_back(entry.first);
        }
        return pybind11::cast(snapshot_iterator(std::move(owner), std::move(keys)));
    }

  private:
    snapshot_iterator(pybind11::object owner, std::vector<std::string> keys)
        : owner(std::move(owner)), keys(std::move(keys)) {}

    pybind11::tuple next() {
        Owner& container = owner.cast<Owner&>();
        while (position < keys.size()) {
            const std::string& key = keys[position++];
            auto found = container.find(key);
            if (found == container.end()) {
                continue;
            }
            auto element = pybind11::reinterpret_steal<pybind11::object>(
                item_objects::handed_out(&found->second, &container, owner));
            return pybind11::make_tuple(key, element);
        }
        throw pybind11::stop_iteration();
    }

    pybind11::object owner;
    std::vector<std::string> keys;
    std::size_t position = 0;
};
