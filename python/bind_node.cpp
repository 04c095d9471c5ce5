// FlumoNode: a hydraulic node.
#include "python/bindings.h"

#include "items/flumo_component.h"
#include "items/flumo_node.h"
#include "python/item_objects.h"

namespace py = pybind11;

// Adds the methods to an already created node class. The connected components pass through
// handing_out, so each one arrives as the Python object shared with other lookups of that
// component.
void bind_flumo_node(decltype(pyflumo_classes::node)& node_class) {
    node_class.def(py::init<>())
        .def("get_core_quants", &flumo_node::get_core_quants)
        .def("get_connected_components",
             item_objects::handing_out(&flumo_node::get_connected_components))
        .def("__repr__", [](const flumo_node& node) {
            return "<FlumoNode '" + node.get_complete_name_spec() + "'>";
        });
}
