// FlumoModel: one open case.
#include "model/flumo_model.h"
#include "python/bindings.h"
#include "python/snapshot_iterator.h"

namespace py = pybind11;

void bind_flumo_model(py::module_& module) {
    py::class_<flumo_model>(module, "FlumoModel")
        .def(py::init<const std::string&, const std::string&>())
        .def("__iter__",
             [](py::object self) {
                 return snapshot_iterator<flumo_model>::over(std::move(self), "FlumoModelIterator");
             })
        .def("__repr__", [](flumo_model& model) {
            return "<FlumoModel object: " + model.get_case_path() + ">";
        });
}
