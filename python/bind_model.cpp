// FlumoModel: one open case. Items, and lists of items, come back as the one
// Python object of each item (python/item_objects.h), which keeps the model's
// Python object alive once Python holds it alone. The Python object of an
// item shares the item's ownership, and one of a global variable or mode
// shares the property's, so the model of a Python object frees what it lets
// go of as soon as Python holds none of it.
#include "python/bindings.h"

#include <pybind11/stl.h>

#include <utility>
#include <vector>

#include "model/flumo_model.h"
#include "python/item_objects.h"
#include "python/snapshot_iterator.h"

namespace py = pybind11;

namespace {

using model = flumo_model;

// The route along the components that carry the keyword, with the flow
// direction of each, as one tuple.
std::pair<std::vector<item_objects::handed<flumo_component, model>>, std::vector<int>>
route_of(model& self, const std::string& keyword) {
    // get_route fills this vector through a reference. Python could not use it that way, since
    // pybind11 converts a list argument into a temporary vector and changes to that never reach
    // the caller's list, so the directions are returned instead.
    std::vector<int> directions;
    // This call has to finish before the return expression is built, because it produces the
    // components and also fills directions. The pointers are still bare here and carry no
    // ownership.
    std::vector<flumo_component*> components = self.get_route(keyword, directions);
    // hand_out is given the model as well as the pointers, which ties each component's Python
    // object to it. The pair becomes a Python tuple of two lists, with the direction at index 2
    // belonging to the component at index 2. Moving directions is fine because it is a local that
    // is not used again.
    return {item_objects::hand_out(components, self), std::move(directions)};
}

} // namespace

// Adds the methods to a model class that the caller has already created. The aliases spell out
// exact member signatures, because the address of an overloaded C++ function is ambiguous until a
// cast picks one. Functions that return items are wrapped in handing_out. get_property instead
// returns shared ownership, and its keep_alive<0, 1> makes the result (0) hold the model's Python
// object (1). Vectors of plain values are converted to new lists, so editing such a list in Python
// leaves the model unchanged.
void bind_flumo_model(decltype(pyflumo_classes::model)& model_class) {
    using item_objects::handing_out;
    using add_by_type = flumo_component& (model::*)(std::string, std::vector<float>);
    using add_named = flumo_component& (model::*)(std::string, std::vector<float>, std::string);
    using add_copy = flumo_component& (model::*)(flumo_component*, std::vector<float>);
    using add_node_by_type = flumo_node& (model::*)(std::string, std::vector<float>);
    using connect_points = flumo_item& (model::*)(flumo_component&, int, flumo_component&, int);
    using connect_node = void (model::*)(flumo_component&, int, flumo_node&);
    using disconnect_point = void (model::*)(flumo_component&, int);
    using disconnect_channel = void (model::*)(flumo_component&, int, bool);
    using exists_by_spec = bool (model::*)(const std::string&);
    using component_object_exists = bool (model::*)(flumo_component&);
    using node_object_exists = bool (model::*)(flumo_node&);
    using line_object_exists = bool (model::*)(flumo_sig_line&);

    // Overloads under one Python name are told apart by argument count and type. add_component
    // with a string and a list reaches the by-type form, a further string selects the named form,
    // and a component in first place selects the copying form. connect with four arguments joins
    // two component points and returns an item, while with three it joins a point to a node and
    // returns None. disconnect takes two arguments, or three with the bool. A new overload must
    // stay distinguishable in the same way, since pybind11 takes the first registered one that
    // accepts the arguments.
    model_class
        .def(py::init([](const std::string& case_path, const std::string& bin_dir) {
            // A factory is used here instead of py::init with the argument types, because the
            // model needs a further setting before Python gets hold of it. If the constructor
            // throws, no Python model results.
            auto made = std::make_unique<model>(case_path, bin_dir);
            // This has to be set before Python can delete or replace items. create_new_flumo_case
            // sets it in the same way, so a model behaves alike whichever way Python obtained it;
            // any other function that makes models for Python needs the same line.
            made->set_keep_let_go_items(false);
            // Ownership passes from the unique_ptr to the new Python object. A factory given to
            // py::init must not return null, which pybind11 turns into a TypeError, whereas an
            // ordinary function such as create_new_flumo_case can return null to give None.
            return made;
        }))
        .def("__iter__",
             [](py::object self) {
                 // As for items, self arrives as a counted Python reference and is moved on, so
                 // the helper can hold the model's Python object and not just a C++ address.
                 return snapshot_iterator<model>::over(std::move(self), "FlumoModelIterator");
             })
        .def("initialize", &model::initialize)
        .def("close", &model::close)
        .def("save_model_input", &model::save_model_input)
        .def("reload_input", &model::reload_input)
        .def("read_component_output", &model::read_component_output)
        .def("read_prop_output", &model::read_prop_output)
        .def("read_node_output", &model::read_node_output)
        .def("reload_output", &model::reload_output)
        .def("set_modified", &model::set_modified)
        .def("is_modified", &model::is_modified)
        .def("get_component", handing_out(&model::get_component))
        .def("get_property", &model::share_property, py::keep_alive<0, 1>())
        .def("get_node", handing_out(&model::get_node))
        .def("get_signal_line", handing_out(&model::get_signal_line))
        .def("get_components_name_with_keyword", &model::get_components_name_with_keyword)
        .def("get_components_with_keyword", handing_out(&model::get_components_with_keyword))
        .def("get_nodes_with_keyword", handing_out(&model::get_nodes_with_keyword))
        .def("get_node_names_with_keyword", &model::get_node_names_with_keyword)
        .def("get_signal_lines_with_keyword", handing_out(&model::get_signal_lines_with_keyword))
        .def("get_signal_line_names_with_keyword", &model::get_signal_line_names_with_keyword)
        .def("get_num_time_steps", &model::get_num_time_steps)
        .def("get_route", &route_of)
        .def("get_all_pipes", handing_out(&model::get_all_pipes))
        .def("get_all_components", handing_out(&model::get_all_components))
        .def("get_all_components_str", &model::get_all_components_str)
        .def("get_all_nodes", handing_out(&model::get_all_nodes))
        .def("get_all_nodes_str", &model::get_all_nodes_str)
        .def("get_all_signal_lines", handing_out(&model::get_all_signal_lines))
        .def("get_all_signal_lines_str", &model::get_all_signal_lines_str)
        .def("new_flumo_case", &model::new_flumo_case)
        .def("add_component", handing_out(add_by_type(&model::add_component)))
        .def("add_component", handing_out(add_named(&model::add_component)))
        .def("add_component", handing_out(add_copy(&model::add_component)))
        .def("add_node", handing_out(add_node_by_type(&model::add_node)))
        .def("delete_component", &model::delete_component)
        .def("delete_node", &model::delete_node)
        .def("delete_sig_line", &model::delete_sig_line)
        .def("connect", handing_out(connect_points(&model::connect)))
        .def("connect", connect_node(&model::connect))
        .def("merge_nodes", &model::merge_nodes)
        .def("disconnect", disconnect_point(&model::disconnect))
        .def("disconnect", disconnect_channel(&model::disconnect))
        .def("get_flumobin", &model::get_flumobin)
        .def("get_case_path", &model::get_case_path)
        .def("re_calculate_hcs", &model::re_calculate_hcs)
        .def("run_steady", &model::run_steady)
        .def("run_unsteady", &model::run_unsteady)
        .def("get_time_steps", &model::get_time_steps)
        .def("copy_all_from_model", &model::copy_all_from_model)
        .def("load_steady_messages", &model::load_steady_messages)
        .def("load_unsteady_messages", &model::load_unsteady_messages)
        .def("get_flumo_version", &model::get_flumo_version)
        .def("add_data_from_template_file", &model::add_data_from_template_file)
        .def("upgrade_model", &model::upgrade_model)
        .def("get_current_dim", &model::get_current_dim)
        .def("validate_model_input", &model::validate_model_input)
        .def("validate_connectivity", &model::validate_connectivity)
        .def("split_pipe", handing_out(&model::split_pipe))
        .def("merge_pipes", &model::merge_pipes)
        .def("get_number_of_species", &model::get_number_of_species)
        .def("get_possible_ctrl_comp_type", &model::get_possible_ctrl_comp_type)
        .def("get_possible_node_type", &model::get_possible_node_type)
        .def("get_possible_phys_comp_type", &model::get_possible_phys_comp_type)
        .def("change_component_name", &model::change_component_name)
        .def("change_comp_type", &model::change_comp_type)
        .def("change_node_type", &model::change_node_type)
        .def("component_exists", exists_by_spec(&model::component_exists))
        .def("component_exists", component_object_exists(&model::component_exists))
        .def("node_exists", node_object_exists(&model::node_exists))
        .def("node_exists", exists_by_spec(&model::node_exists))
        .def("sig_line_exists", line_object_exists(&model::sig_line_exists))
        .def("sig_line_exists", exists_by_spec(&model::sig_line_exists))
        .def("switch_to_transient_mode", &model::switch_to_transient_mode)
        .def("switch_to_unit_SI", &model::switch_to_unit_SI)
        .def("__repr__",
             [](model& shown) { return "<FlumoModel object: " + shown.get_case_path() + ">"; });
}
