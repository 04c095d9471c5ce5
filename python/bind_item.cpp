// FlumoItem: the base of every network item. Items have a smart holder: the
// Python object of an item that is owned through a std::shared_ptr (every
// item of a model) shares that ownership, whatever the return policy.
#include "python/bindings.h"

#include "items/flumo_item.h"
#include "python/item_objects.h"
#include "python/snapshot_iterator.h"

namespace py = pybind11;

// Adds the methods of the base item to a class object that the caller has already created. Member
// functions bound directly act on the C++ item behind the Python object, so a setter changes that
// item and not a copy. The property getters are the exception: they pass through handing_out, so
// that a property still in use in Python keeps its item's Python object alive.
void bind_flumo_item(decltype(pyflumo_classes::item)& item_class) {
    // No argument is named with py::arg, so Python has to pass all seven by position and in this
    // order. The sixth must convert to flumo_type, or the call ends in a TypeError.
    item_class
        .def(py::init<int, const std::string&, const std::string&, const std::string&,
                      const std::string&, flumo_type, const std::string&>())
        .def("__iter__",
             [](py::object self) {
                 // The lambda takes self as a py::object because a flumo_item reference would
                 // carry no Python reference count. The move gives that counted reference to the
                 // iterator helper without raising the count again.
                 return snapshot_iterator<flumo_item>::over(std::move(self), "FlumoItemIterator");
             })
        .def("get_key", &flumo_item::get_key)
        .def("get_key_as_string", &flumo_item::get_key_as_string)
        .def("get_name", &flumo_item::get_name)
        .def("get_name_prefix", &flumo_item::get_name_prefix)
        .def("get_complete_name_spec", &flumo_item::get_complete_name_spec)
        .def("get_class_sort_key", &flumo_item::get_class_sort_key)
        .def("get_comp_type", &flumo_item::get_comp_type)
        .def("get_keywords", &flumo_item::get_keywords)
        .def("get_comment", &flumo_item::get_comment)
        .def("set_comment", &flumo_item::set_comment)
        .def("get_position", &flumo_item::get_position)
        .def("has_keyword", &flumo_item::has_keyword)
        .def("add_keyword", &flumo_item::add_keyword)
        .def("remove_keyword", &flumo_item::remove_keyword)
        .def("clear_keywords", &flumo_item::clear_keywords)
        .def("is_modified", &flumo_item::is_modified)
        .def("set_modified", &flumo_item::set_modified)
        .def("is_disused", &flumo_item::is_disused)
        .def("set_disused", &flumo_item::set_disused)
        .def("contains_property", &flumo_item::contains_property)
        .def("get_property", item_objects::handing_out(&flumo_item::get_property))
        .def("get_class_name", &flumo_item::get_class_name)
        .def("set_use_action_table", &flumo_item::set_use_action_table)
        .def("get_message_type", &flumo_item::get_message_type)
        .def("get_messages", &flumo_item::get_messages)
        .def("get_type_name", &flumo_item::get_type_name)
        .def("get_message_time", &flumo_item::get_message_time)
        .def("get_all_properties", item_objects::handing_out(&flumo_item::get_all_properties))
        .def("get_material_name", &flumo_item::get_material_name)
        .def("set_material_name", &flumo_item::set_material_name)
        .def("__repr__", [](const flumo_item& item) {
            // An item whose complete name spec is X shows as <Flumoitem 'X'>, unless its Python
            // class defines a __repr__ of its own.
            return "<Flumoitem '" + item.get_complete_name_spec() + "'>";
        });
}
