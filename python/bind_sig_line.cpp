// FlumoSignalLine: a signal line between two components.
#include "items/flumo_sig_line.h"
#include "python/bindings.h"

namespace py = pybind11;

void bind_flumo_sig_line(py::module_& module) {
    py::class_<flumo_sig_line, flumo_item>(module, "FlumoSignalLine")
        .def(py::init<>())
        .def("__repr__", [](const flumo_sig_line& line) {
            return "<FlumoSignalLine '" + line.get_complete_name_spec() + "'>";
        });
}
