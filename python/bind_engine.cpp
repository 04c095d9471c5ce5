// FlumoEngine: the process-wide computation engine, and the making of a new
// case from the template.
#include "python/bindings.h"

#include <pybind11/stl.h>

#include <iostream>
#include <memory>
#include <string>

#include "computation/flumo_engine.h"
#include "model/case_file_paths.h"
#include "model/flumo_model.h"

namespace py = pybind11;

namespace {

using engine = flumo_engine;

// The Python object of the model the engine refers to. The engine does not
// own its model, so Python keeps that model alive for as long as the engine
// refers to it: through close_engine, until another model is bound. The
// holder itself is never destroyed; it lets go of the model when the
// interpreter exits.
py::object& bound_model_object() {
    static auto* held = new py::object();
    return *held;
}

// Makes the holder follow the model the engine now refers to, after
// initialize_engine has run or failed with the model offered.
void hold_bound_model(const engine& driver, flumo_model& offered) {
    const flumo_model* bound = driver.get_bound_model();
    if (bound == nullptr) {
        bound_model_object() = py::object();
    } else if (bound == &offered) {
        // The model's own Python object: it is registered under its address.
        bound_model_object() = py::cast(&offered, py::return_value_policy::reference);
    }
}

void initialize_engine(engine& driver, flumo_model& model) {
    try {
        driver.initialize_engine(model);
    } catch (...) {
        hold_bound_model(driver, model);
        throw;
    }
    hold_bound_model(driver, model);
}

// A new case at case_path from the bin directory's template. Any failure is
// written to standard error and gives None; the model made for it goes. A
// path holding a NUL is refused with ValueError, as everywhere else.
std::unique_ptr<flumo_model> create_new_flumo_case(const std::string& case_path,
                                                   const std::string& bin_dir) {
    refuse_nul_in_path(case_path, "case path");
    refuse_nul_in_path(bin_dir, "bin directory");
    try {
        auto made = std::make_unique<flumo_model>(case_path, bin_dir);
        // What Python holds of a model shares ownership of it.
        made->set_keep_let_go_items(false);
        made->new_flumo_case(case_path);
        return made;
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << std::endl;
    } catch (const std::string& failure) {
        // A failed copy of the template is reported as a plain string.
        std::cerr << failure << std::endl;
    }
    return nullptr;
}

} // namespace

void bind_flumo_engine(decltype(pyflumo_classes::engine)& engine_class) {
    using value_by_spec = double (engine::*)(const std::string&, const std::string&);
    using value_of_component = double (engine::*)(flumo_component&, const std::string&);
    using set_by_spec = void (engine::*)(std::string&, std::string&, double);
    using set_of_component = void (engine::*)(flumo_component&, std::string&, double);
    using vector_by_spec = std::vector<double> (engine::*)(const std::string&, const std::string&);
    using vector_of_component =
        std::vector<double> (engine::*)(flumo_component&, const std::string&);

    engine_class
        .def_static("get_instance", &engine::get_instance, py::return_value_policy::reference)
        .def("initialize_engine", &initialize_engine)
        .def("run_steady", &engine::run_steady)
        .def("run_time_step", &engine::run_time_step)
        .def("finish_unsteady", &engine::finish_unsteady)
        .def("close_engine", &engine::close_engine)
        .def("get_value", value_by_spec(&engine::get_value))
        .def("get_value", value_of_component(&engine::get_value))
        .def("set_value", set_by_spec(&engine::set_value))
        .def("set_value", set_of_component(&engine::set_value))
        .def("get_vector", vector_by_spec(&engine::get_vector))
        .def("get_vector", vector_of_component(&engine::get_vector))
        .def("get_start_time", &engine::get_start_time)
        .def("get_end_time", &engine::get_end_time)
        .def("get_current_time", &engine::get_current_time)
        .def("get_delta_t", &engine::get_delta_t)
        .def_static("create_new_flumo_case", &create_new_flumo_case, "Creates a new Flumo case")
        .def("__repr__", [](const engine&) { return std::string("<FlumoEngine object>"); });

    py::module_::import("atexit").attr("register")(
        py::cpp_function([] { bound_model_object() = py::object(); }));
}
