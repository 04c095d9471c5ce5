// FlumoTable: the table of a table property; made only by the system.
#include "items/flumo_table.h"
#include "python/bindings.h"

namespace py = pybind11;

void bind_flumo_table(py::module_& module) {
    py::class_<flumo_table>(module, "FlumoTable").def("__repr__", [](const flumo_table&) {
        return std::string("<FlumoTable>");
    });
}
