// The module entry of pyflumo: checks the interpreter, creates the module and
// registers the enumeration and the classes in their fixed order.
#include <Python.h>

#include "python/bindings.h"
#include "python/python_version_check.h"

namespace py = pybind11;

namespace {

// The interpreter version the module is built for, "major.minor".
constexpr const char* built_python_version =
    PYBIND11_TOSTRING(PY_MAJOR_VERSION) "." PYBIND11_TOSTRING(PY_MINOR_VERSION);

void init_pyflumo_module(py::module_& module) {
    bind_flumo_type(module);
    bind_flumo_item(module);
    bind_flumo_property(module);
    bind_flumo_component(module);
    bind_flumo_table(module);
    bind_flumo_node(module);
    bind_flumo_sig_line(module);
    bind_flumo_model(module);
    bind_flumo_engine(module);
}

} // namespace

extern "C" PYBIND11_EXPORT PyObject* PyInit_pyflumo() {
    const char* running_version = Py_GetVersion();
    if (!python_version_accepted(built_python_version, running_version)) {
        PyErr_SetString(
            PyExc_ImportError,
            python_version_mismatch_text(built_python_version, running_version).c_str());
        return nullptr;
    }
    py::detail::get_internals();
    static PyModuleDef definition{};
    try {
        py::module_ module = py::module_::create_extension_module("pyflumo", nullptr, &definition);
        init_pyflumo_module(module);
        return module.release().ptr();
    } catch (py::error_already_set& failure) {
        PyErr_SetString(PyExc_ImportError, failure.what());
    } catch (const std::exception& failure) {
        PyErr_SetString(PyExc_ImportError, failure.what());
    }
    return nullptr;
}
