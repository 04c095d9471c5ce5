// FlumoProperty: one property of an item or of the model.
#include "items/flumo_property.h"
#include "python/bindings.h"

namespace py = pybind11;

void bind_flumo_property(py::module_& module) {
    py::class_<flumo_property>(module, "FlumoProperty")
        .def(py::init<>())
        .def("__repr__", [](const flumo_property& property) {
            return "<FlumoProperty '" + property.get_description() + "'>";
        });
}
