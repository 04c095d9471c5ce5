// FlumoComponent: a physical or control component.
#include "items/flumo_component.h"
#include "python/bindings.h"

namespace py = pybind11;

void bind_flumo_component(py::module_& module) {
    py::class_<flumo_component, flumo_item>(module, "FlumoComponent")
        .def(py::init<>())
        .def("__repr__", [](const flumo_component& component) {
            return "<FlumoComponent '" + component.get_complete_name_spec() + "'>";
        });
}
