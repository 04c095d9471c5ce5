// FlumoType: the kind of a network item, with its members exported into the
// module.
#include "items/flumo_type.h"
#include "python/bindings.h"

void bind_flumo_type(pybind11::module_& module) {
    pybind11::enum_<flumo_type>(module, "FlumoType")
        .value("physical", physical)
        .value("control", control)
        .value("node", node)
        .value("signal_line", signal_line)
        .export_values();
}
