// FlumoTable: the table of a table property; made only by the system.
#include "python/bindings.h"

#include "items/flumo_table.h"

namespace py = pybind11;

// Adds the Python methods to an already created table class, each forwarding straight to the C++
// member of the same name, except the fixed repr text. No constructor is bound, so calling the
// class from Python raises a TypeError.
void bind_flumo_table(decltype(pyflumo_classes::table)& table_class) {
    // The two has_data members need overload_cast with const_, since a bare member pointer would
    // be ambiguous; has_data() picks the first, has_data("x") the second.
    table_class.def("clear_table", &flumo_table::clear_table)
        .def("get_float_data", &flumo_table::get_float_data)
        .def("set_float_data", &flumo_table::set_float_data)
        .def("get_string_data", &flumo_table::get_string_data)
        .def("set_string_data", &flumo_table::set_string_data)
        .def("get_descriptions", &flumo_table::get_descriptions)
        .def("get_table_types", &flumo_table::get_table_types)
        .def("get_key", &flumo_table::get_key)
        .def("get_float_column", &flumo_table::get_float_column)
        .def("set_float_column", &flumo_table::set_float_column)
        .def("get_string_column", &flumo_table::get_string_column)
        .def("set_string_column", &flumo_table::set_string_column)
        .def("get_index", &flumo_table::get_index)
        .def("has_data", py::overload_cast<>(&flumo_table::has_data, py::const_))
        .def("has_data", py::overload_cast<const std::string&>(&flumo_table::has_data, py::const_))
        .def("is_modified", &flumo_table::is_modified)
        .def("__repr__", [](const flumo_table&) { return std::string("<FlumoTable>"); });
}
