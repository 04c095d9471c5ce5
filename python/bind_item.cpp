// FlumoItem: the base of every network item.
#include "items/flumo_item.h"
#include "python/bindings.h"
#include "python/snapshot_iterator.h"

namespace py = pybind11;

void bind_flumo_item(py::module_& module) {
    py::class_<flumo_item>(module, "FlumoItem")
        .def(py::init<int, const std::string&, const std::string&, const std::string&,
                      const std::string&, flumo_type, const std::string&>())
        .def("__iter__",
             [](py::object self) {
                 return snapshot_iterator<flumo_item>::over(std::move(self), "FlumoItemIterator");
             })
        .def("__repr__", [](const flumo_item& item) {
            return "<Flumoitem '" + item.get_complete_name_spec() + "'>";
        });
}
