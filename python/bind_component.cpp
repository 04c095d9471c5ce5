// FlumoComponent: a physical or control component.
#include "python/bindings.h"

#include "items/flumo_component.h"
#include "items/flumo_node.h"
#include "items/flumo_sig_line.h"
#include "python/item_objects.h"

namespace py = pybind11;

// Adds the methods to a component class that the caller has already created. Plain values come
// straight from the bound member functions, while the connected node and signal line pass through
// item_objects::handing_out, so that Python receives the one object of each item.
void bind_flumo_component(decltype(pyflumo_classes::component)& component_class) {
    // This constructor takes no arguments, so a component made with it is given no model;
    // model.add_component is the way to add one to a case.
    component_class.def(py::init<>())
        .def("get_connected_node", item_objects::handing_out(&flumo_component::get_connected_node))
        .def("get_connected_sigline",
             item_objects::handing_out(&flumo_component::get_connected_sigline))
        .def("get_physcomp_type", &flumo_component::get_physcomp_type)
        .def("get_num_elements", &flumo_component::get_num_elements)
        .def("get_position", &flumo_component::get_position)
        .def("set_position", &flumo_component::set_position)
        .def("set_angle", &flumo_component::set_angle)
        .def("is_pipe", &flumo_component::is_pipe)
        .def("get_connect_point", &flumo_component::get_connect_point)
        .def("get_number_of_connnect_points", &flumo_component::get_number_of_connnect_points)
        .def("is_node_connected", &flumo_component::is_node_connected)
        .def("__repr__", [](const flumo_component& component) {
            return "<FlumoComponent '" + component.get_complete_name_spec() + "'>";
        });
}
