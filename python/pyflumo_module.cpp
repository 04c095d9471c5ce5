// The module entry of pyflumo: checks the interpreter, creates the module and
// registers the enumeration and the classes in their fixed order.
#include <Python.h>

#include <exception>
#include <initializer_list>
#include <new>
#include <stdexcept>

#include "items/flumo_refusal.h"
#include "python/bindings.h"
#include "python/item_objects.h"
#include "python/python_version_check.h"
#include "python/quick_calls.h"

namespace py = pybind11;

namespace {

// The interpreter version the module is built for, "major.minor".
constexpr const char* built_python_version =
    PYBIND11_TOSTRING(PY_MAJOR_VERSION) "." PYBIND11_TOSTRING(PY_MINOR_VERSION);

// Raises the Python exception with the whole text of the failure (a name a
// caller gave may hold NUL characters, where what() ends), decoded as
// returned texts are (UTF-8 with "surrogateescape"), so that a text holding
// bytes that are not UTF-8, such as an item name read from a case, does not
// turn into a UnicodeDecodeError in place of the exception itself.
void raise_with_text(PyObject* type, const std::exception& failure) {
    const std::string text = failure_text(failure);
    PyObject* message =
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
    if (message == nullptr) {
        return; // the decoding failure (out of memory) is the error raised
    }
    PyErr_SetObject(type, message);
    Py_DECREF(message);
}

// The standard exceptions by the binding library's table of classes. The
// binding library's own exceptions go on to its own translation.
void translate_standard_exception(std::exception_ptr thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const py::error_already_set&) {
        throw;
    } catch (const py::builtin_exception&) {
        throw;
    } catch (const std::invalid_argument& failure) {
        raise_with_text(PyExc_ValueError, failure);
    } catch (const std::length_error& failure) {
        raise_with_text(PyExc_ValueError, failure);
    } catch (const std::domain_error& failure) {
        raise_with_text(PyExc_ValueError, failure);
    } catch (const std::range_error& failure) {
        raise_with_text(PyExc_ValueError, failure);
    } catch (const std::out_of_range& failure) {
        raise_with_text(PyExc_IndexError, failure);
    } catch (const std::overflow_error& failure) {
        raise_with_text(PyExc_OverflowError, failure);
    } catch (const std::bad_alloc& failure) {
        raise_with_text(PyExc_MemoryError, failure);
    } catch (const std::exception& failure) {
        raise_with_text(PyExc_RuntimeError, failure);
    }
}

void init_pyflumo_module(py::module_& module) {
    py::register_local_exception_translator(translate_standard_exception);
    bind_flumo_type(module);
    // The members are made in their order: the classes register in it.
    pyflumo_classes classes{{module, "FlumoItem"},      {module, "FlumoProperty"},
                            {module, "FlumoComponent"}, {module, "FlumoTable"},
                            {module, "FlumoNode"},      {module, "FlumoSignalLine"},
                            {module, "FlumoModel"},     {module, "FlumoEngine"}};
    bind_flumo_item(classes.item);
    bind_flumo_property(classes.property);
    bind_flumo_component(classes.component);
    bind_flumo_table(classes.table);
    bind_flumo_node(classes.node);
    bind_flumo_sig_line(classes.sig_line);
    bind_flumo_model(classes.model);
    item_objects::install(classes.model);
    // A loop that reaches objects here and there among those of a large
    // network would otherwise miss an address translation at nearly every one.
    for (const py::handle bound :
         std::initializer_list<py::handle>{classes.item, classes.property, classes.component,
                                           classes.table, classes.node, classes.sig_line}) {
        item_objects::allocate_in_arena(bound);
    }
    install_quick_calls(classes);
    bind_flumo_engine(classes.engine);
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
