// FlumoProperty: one property of an item or of the model. The smart holder
// takes the shared ownership of a model-level property (share_property); a
// property of an item keeps the item's Python object alive instead.
#include "python/bindings.h"

#include "items/flumo_property.h"
#include "python/item_objects.h"

namespace py = pybind11;

// Adds the methods to an already created property class, mostly by binding the const getters
// directly. Where C++ overloads a name, a cast chooses the signature, and py::const_ is needed for
// get_series because its overloads are const members. The extreme getters come in pairs told apart
// by argument count: get_extr_min() covers the whole property and get_extr_min(2) passes 2 as the
// element.
void bind_flumo_property(decltype(pyflumo_classes::property)& property_class) {
    using property = flumo_property;
    // The element-wise output getters: the whole-property form is tried first.
    using extreme_of_element = float (property::*)(int) const;
    using extreme_of_property = float (property::*)() const;
    // set_scalar chooses by Python type: 2.5 goes to the float overload, while the text "2.5" goes
    // to the string overload, because pybind11 does not parse text into a number. The float
    // overload is single precision, so a Python 0.1 arrives as about 0.100000001, and scripts
    // should not compare such values for exact equality.
    property_class.def(py::init<>())
        .def("get_scalar_float", &property::get_scalar_float)
        .def("get_scalar_str", &property::get_scalar_str)
        .def("get_description", &property::get_description)
        .def("get_unit_factor", &property::get_unit_factor)
        .def("set_scalar", py::overload_cast<float>(&property::set_scalar))
        .def("set_scalar", py::overload_cast<const std::string&>(&property::set_scalar))
        .def("get_series", py::overload_cast<>(&property::get_series, py::const_))
        .def("get_series", py::overload_cast<int>(&property::get_series, py::const_))
        .def("get_series_pipe", &property::get_series_pipe)
        .def("has_scalar", &property::has_scalar)
        .def("has_table", &property::has_table)
        .def("has_series", &property::has_series)
        .def("is_glo_quant", &property::is_glo_quant)
        .def("get_list_item", &property::get_list_item)
        .def("get_number_of_elements", &property::get_number_of_elements)
        .def("get_table", item_objects::handing_out(py::overload_cast<>(&property::get_table)))
        .def("get_extr_min", extreme_of_property(&property::get_extr_min))
        .def("get_extr_min", extreme_of_element(&property::get_extr_min))
        .def("get_extr_max", extreme_of_property(&property::get_extr_max))
        .def("get_extr_max", extreme_of_element(&property::get_extr_max))
        .def("get_extr_tmin", extreme_of_property(&property::get_extr_tmin))
        .def("get_extr_tmin", extreme_of_element(&property::get_extr_tmin))
        .def("get_extr_tmax", extreme_of_property(&property::get_extr_tmax))
        .def("get_extr_tmax", extreme_of_element(&property::get_extr_tmax))
        .def("get_extr_min_pipe", &property::get_extr_min_pipe)
        .def("get_extr_max_pipe", &property::get_extr_max_pipe)
        .def("get_extr_tmin_pipe", &property::get_extr_tmin_pipe)
        .def("get_extr_tmax_pipe", &property::get_extr_tmax_pipe)
        .def("is_input", &property::is_input)
        .def("get_unit_dim", &property::get_unit_dim)
        .def("get_spec_status", &property::get_spec_status)
        .def("get_species_number", &property::get_species_number)
        .def("__repr__", [](const property& shown) {
            // The text is built from the description alone, so two properties with the same
            // description print alike and the output cannot serve as a key.
            return "<FlumoProperty '" + shown.get_description() + "'>";
        });
}
