// FlumoNode: a hydraulic node.
#include "items/flumo_node.h"
#include "python/bindings.h"

namespace py = pybind11;

void bind_flumo_node(py::module_& module) {
    py::class_<flumo_node, flumo_item>(module, "FlumoNode")
        .def(py::init<>())
        .def("__repr__", [](const flumo_node& node) {
            return "<FlumoNode '" + node.get_complete_name_spec() + "'>";
        });
}
