// FlumoModel: one open case. Items, properties and lists of items come back
// as references into the model; each keeps the model's Python object alive
// (reference_internal ties every element of a returned list or tuple to the
// model, not only the container). The Python object of an item shares the
// item's ownership, and one of a global variable or mode shares the
// property's, so the model of a Python object frees what it lets go of as
// soon as Python holds none of it.
#include "python/bindings.h"

#include <pybind11/stl.h>

#include <utility>
#include <vector>

#include "model/flumo_model.h"
#include "python/snapshot_iterator.h"

namespace py = pybind11;

namespace {

using model = flumo_model;

// The route along the components that carry the keyword, with the flow
// direction of each, as one tuple.
std::pair<std::vector<flumo_component*>, std::vector<int>> route_of(model& self,
                                                                    const std::string& keyword) {
    std::vector<int> directions;
    std::vector<flumo_component*> components = self.get_route(keyword, directions);
    return {std::move(components), std::move(directions)};
}

} // namespace

void bind_flumo_model(decltype(pyflumo_classes::model)& model_class) {
    const auto reference = py::return_value_policy::reference_internal;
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

    model_class
        .def(py::init([](const std::string& case_path, const std::string& bin_dir) {
            auto made = std::make_unique<model>(case_path, bin_dir);
            made->set_keep_let_go_items(false);
            return made;
        }))
        .def("__iter__",
             [](py::object self) {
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
        .def("get_component", &model::get_component, reference)
        .def("get_property", &model::share_property, py::keep_alive<0, 1>())
        .def("get_node", &model::get_node, reference)
        .def("get_signal_line", &model::get_signal_line, reference)
        .def("get_components_name_with_keyword", &model::get_components_name_with_keyword)
        .def("get_components_with_keyword", &model::get_components_with_keyword, reference)
        .def("get_nodes_with_keyword", &model::get_nodes_with_keyword, reference)
        .def("get_node_names_with_keyword", &model::get_node_names_with_keyword)
        .def("get_signal_lines_with_keyword", &model::get_signal_lines_with_keyword, reference)
        .def("get_signal_line_names_with_keyword", &model::get_signal_line_names_with_keyword)
        .def("get_num_time_steps", &model::get_num_time_steps)
        .def("get_route", &route_of, reference)
        .def("get_all_pipes", &model::get_all_pipes, reference)
        .def("get_all_components", &model::get_all_components, reference)
        .def("get_all_components_str", &model::get_all_components_str)
        .def("get_all_nodes", &model::get_all_nodes, reference)
        .def("get_all_nodes_str", &model::get_all_nodes_str)
        .def("get_all_signal_lines", &model::get_all_signal_lines, reference)
        .def("get_all_signal_lines_str", &model::get_all_signal_lines_str)
        .def("new_flumo_case", &model::new_flumo_case)
        .def("add_component", add_by_type(&model::add_component), reference)
        .def("add_component", add_named(&model::add_component), reference)
        .def("add_component", add_copy(&model::add_component), reference)
        .def("add_node", add_node_by_type(&model::add_node), reference)
        .def("delete_component", &model::delete_component)
        .def("delete_node", &model::delete_node)
        .def("delete_sig_line", &model::delete_sig_line)
        .def("connect", connect_points(&model::connect), reference)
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
        .def("split_pipe", &model::split_pipe, reference)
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
