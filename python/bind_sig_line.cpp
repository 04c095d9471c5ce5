// FlumoSignalLine: a signal line between two components.
#include "python/bindings.h"

#include "items/flumo_component.h"
#include "items/flumo_sig_line.h"
#include "python/item_objects.h"

namespace py = pybind11;

// Adds the methods to an already created signal line class. Both end components pass through
// handing_out, so a script that follows a line from input to output gets the same Python objects
// as from other lookups.
void bind_flumo_sig_line(decltype(pyflumo_classes::sig_line)& sig_line_class) {
    sig_line_class.def(py::init<>())
        .def("get_signal_line_type", &flumo_sig_line::get_signal_line_type)
        .def("get_input_component", item_objects::handing_out(&flumo_sig_line::get_input_component))
        .def("get_output_component",
             item_objects::handing_out(&flumo_sig_line::get_output_component))
        .def("__repr__", [](const flumo_sig_line& line) {
            return "<FlumoSignalLine '" + line.get_complete_name_spec() + "'>";
        });
}
