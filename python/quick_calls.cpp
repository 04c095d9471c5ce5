// Quicker ways into the methods that scripts call once per item in their
// loops: a property of an item by its description, a scalar read or set,
// a component by its name. Each takes the plain form of its call (the exact
// class, positional arguments of the exact type) straight to the system, as
// its binding would, and hands any other form to the binding itself, so that
// conversions, overloads and errors stay the binding's own. The method keeps
// the binding's name and docstring.
#include "python/quick_calls.h"

#include <cassert>
#include <cstddef>
#include <string>

#include "items/flumo_component.h"
#include "items/flumo_item.h"
#include "items/flumo_node.h"
#include "items/flumo_property.h"
#include "items/flumo_sig_line.h"
#include "model/flumo_model.h"
#include "python/item_objects.h"

namespace py = pybind11;

namespace {

// The bound classes whose objects the quick ways take, by exact type.
struct quick_classes {
    PyTypeObject* item = nullptr;
    PyTypeObject* component = nullptr;
    PyTypeObject* node = nullptr;
    PyTypeObject* sig_line = nullptr;
    PyTypeObject* property = nullptr;
    PyTypeObject* model = nullptr;
};

quick_classes& classes() {
    static quick_classes known;
    return known;
}

PyTypeObject* class_of(const std::type_info& type) {
    return py::detail::get_type_info(type)->type;
}

// The C++ object a Python object of the bound class holds; null when it holds
// none. An object the module keeps carries it.
void* held_value(PyObject* object) {
    void* const carried = item_objects::carried_value(object);
#ifdef NDEBUG
    if (carried != nullptr) {
        return carried;
    }
#endif
    auto* instance = reinterpret_cast<py::detail::instance*>(object);
    // An object of one bound class keeps its value and holder in place.
    if (instance->simple_layout) {
        return instance->simple_holder_constructed ? instance->simple_value_holder[0] : nullptr;
    }
    const py::detail::value_and_holder held = instance->get_value_and_holder(nullptr, false);
    void* value = held.holder_constructed() ? held.value_ptr() : nullptr;
    assert(carried == nullptr || carried == value);
    return value;
}

flumo_item* item_of(PyObject* object) {
    const quick_classes& known = classes();
    PyTypeObject* type = Py_TYPE(object);
    void* value = nullptr;
    if (type == known.component || type == known.node || type == known.sig_line ||
        type == known.item) {
        value = held_value(object);
    }
    if (value == nullptr) {
        return nullptr;
    }
    if (type == known.component) {
        return static_cast<flumo_component*>(value);
    }
    if (type == known.node) {
        return static_cast<flumo_node*>(value);
    }
    if (type == known.sig_line) {
        return static_cast<flumo_sig_line*>(value);
    }
    return static_cast<flumo_item*>(value);
}

template <class T> T* exactly(PyObject* object, PyTypeObject* type) {
    return Py_TYPE(object) == type ? static_cast<T*>(held_value(object)) : nullptr;
}

// The UTF-8 text of a str, as the text caster reads it in place; false for
// anything else, and for a str that is not valid UTF-8.
bool text_of(PyObject* object, std::string& text) {
    if (!PyUnicode_CheckExact(object)) {
        return false;
    }
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(object, &size);
    if (data == nullptr) {
        PyErr_Clear();
        return false;
    }
    text.assign(data, static_cast<std::size_t>(size));
    return true;
}

// Runs a call of the system as a binding does: its exceptions become the
// Python exceptions the module's translators give.
template <class Call> PyObject* as_binding(Call call) {
    try {
        return call();
    } catch (py::error_already_set& failure) {
        failure.restore();
    } catch (...) {
        py::detail::try_translate_exceptions();
    }
    return nullptr;
}

PyObject* by_binding(PyObject* binding, PyObject* const* args, std::size_t nargsf,
                     PyObject* keywords) {
    return PyObject_Vectorcall(binding, args, nargsf, keywords);
}

// item.get_property(description)
PyObject* quick_get_property(PyObject* binding, PyObject* const* args, Py_ssize_t nargsf,
                             PyObject* keywords) {
    const Py_ssize_t count = PyVectorcall_NARGS(nargsf);
    flumo_item* item = nullptr;
    std::string description;
    if (keywords != nullptr || count != 2 || (item = item_of(args[0])) == nullptr ||
        !text_of(args[1], description)) {
        return by_binding(binding, args, nargsf, keywords);
    }
    item_objects::walk_on(*item, description);
    return as_binding([&] {
        return item_objects::handed_out(&item->get_property(description),
                                        static_cast<const flumo_item*>(item), args[0])
            .ptr();
    });
}

// property.get_scalar_float()
PyObject* quick_get_scalar_float(PyObject* binding, PyObject* const* args, Py_ssize_t nargsf,
                                 PyObject* keywords) {
    flumo_property* property = nullptr;
    if (keywords != nullptr || PyVectorcall_NARGS(nargsf) != 1 ||
        (property = exactly<flumo_property>(args[0], classes().property)) == nullptr) {
        return by_binding(binding, args, nargsf, keywords);
    }
    return as_binding([&] { return PyFloat_FromDouble(property->get_scalar_float()); });
}

// property.set_scalar(value) with a float: the first of its bindings.
PyObject* quick_set_scalar(PyObject* binding, PyObject* const* args, Py_ssize_t nargsf,
                           PyObject* keywords) {
    flumo_property* property = nullptr;
    if (keywords != nullptr || PyVectorcall_NARGS(nargsf) != 2 || !PyFloat_CheckExact(args[1]) ||
        (property = exactly<flumo_property>(args[0], classes().property)) == nullptr) {
        return by_binding(binding, args, nargsf, keywords);
    }
    const auto value = static_cast<float>(PyFloat_AS_DOUBLE(args[1]));
    return as_binding([&] {
        property->set_scalar(value);
        return Py_NewRef(Py_None);
    });
}

// model.get_component(spec)
PyObject* quick_get_component(PyObject* binding, PyObject* const* args, Py_ssize_t nargsf,
                              PyObject* keywords) {
    flumo_model* model = nullptr;
    if (keywords != nullptr || PyVectorcall_NARGS(nargsf) != 2 ||
        (model = exactly<flumo_model>(args[0], classes().model)) == nullptr ||
        !PyUnicode_CheckExact(args[1])) {
        return by_binding(binding, args, nargsf, keywords);
    }
    if (PyObject* remembered = item_objects::remembered_component(*model, args[0], args[1])) {
        return remembered;
    }
    std::string spec;
    if (!text_of(args[1], spec)) {
        return by_binding(binding, args, nargsf, keywords);
    }
    return as_binding([&] {
        flumo_component& found = model->get_component(spec);
        PyObject* object =
            item_objects::handed_out(&found, static_cast<const flumo_model*>(model), args[0]).ptr();
        item_objects::remember_component(*model, args[0], args[1], found, object);
        return object;
    });
}

using quick_method = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);

// The class attribute that stands for a quick method. It behaves as the
// instance method objects of the binding library do: read from the class it
// gives itself, read from an instance its function bound to the instance,
// and any other attribute is the function's. A call through an instance, the usual
// `item.get_property(...)`, reaches it with the instance as first argument
// and binds no method object on the way.
struct quick_descriptor {
    PyObject_HEAD vectorcallfunc vectorcall;
    PyObject* function; // calls `quick` with the binding as its self
    PyObject* binding;
    quick_method quick;
};

quick_descriptor* as_descriptor(PyObject* object) {
    return reinterpret_cast<quick_descriptor*>(object);
}

PyObject* descriptor_call(PyObject* self, PyObject* const* args, std::size_t nargsf,
                          PyObject* keywords) {
    const quick_descriptor* descriptor = as_descriptor(self);
    return descriptor->quick(descriptor->binding, args, static_cast<Py_ssize_t>(nargsf), keywords);
}

PyObject* descriptor_get(PyObject* self, PyObject* instance, PyObject*) {
    if (instance == nullptr) {
        return Py_NewRef(self);
    }
    return PyMethod_New(as_descriptor(self)->function, instance);
}

PyObject* descriptor_getattro(PyObject* self, PyObject* name) {
    PyObject* found = PyObject_GenericGetAttr(self, name);
    if (found != nullptr || !PyErr_ExceptionMatches(PyExc_AttributeError)) {
        return found;
    }
    PyErr_Clear();
    return PyObject_GetAttr(as_descriptor(self)->function, name);
}

PyObject* descriptor_function(PyObject* self, void*) {
    return Py_NewRef(as_descriptor(self)->function);
}

PyObject* descriptor_doc(PyObject* self, void*) {
    return PyObject_GetAttrString(as_descriptor(self)->function, "__doc__");
}

PyObject* descriptor_repr(PyObject* self) {
    py::object name = py::getattr(as_descriptor(self)->function, "__name__", py::none());
    return PyUnicode_FromFormat("<instancemethod %S at %p>", name.ptr(), self);
}

void descriptor_dealloc(PyObject* self) {
    Py_XDECREF(as_descriptor(self)->function);
    Py_XDECREF(as_descriptor(self)->binding);
    Py_TYPE(self)->tp_free(self);
}

PyTypeObject* descriptor_type() {
    static PyGetSetDef attributes[] = {
        {"__func__", &descriptor_function, nullptr, nullptr, nullptr},
        {"__doc__", &descriptor_doc, nullptr, nullptr, nullptr},
        {nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    static PyTypeObject type = [] {
        PyTypeObject made{};
        made.ob_base.ob_base.ob_refcnt = 1;
        made.tp_name = "pyflumo.quick_method";
        made.tp_basicsize = sizeof(quick_descriptor);
        made.tp_dealloc = &descriptor_dealloc;
        made.tp_vectorcall_offset = offsetof(quick_descriptor, vectorcall);
        made.tp_repr = &descriptor_repr;
        made.tp_call = &PyVectorcall_Call;
        made.tp_getattro = &descriptor_getattro;
        made.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_VECTORCALL |
                        Py_TPFLAGS_METHOD_DESCRIPTOR | Py_TPFLAGS_DISALLOW_INSTANTIATION;
        made.tp_getset = attributes;
        made.tp_descr_get = &descriptor_get;
        return made;
    }();
    if (PyType_Ready(&type) < 0) {
        throw py::error_already_set();
    }
    return &type;
}

// Puts the quick way in place of the class's method `name`; the binding
// stays behind it for every other call.
void make_quick(py::handle cls, const char* name, quick_method method) {
    py::object binding = cls.attr(name);
    auto* definition = new PyMethodDef{};
    definition->ml_name = name;
    definition->ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(method));
    definition->ml_flags = METH_FASTCALL | METH_KEYWORDS;
    const std::string doc = py::str(binding.attr("__doc__"));
    definition->ml_doc = (new std::string(doc))->c_str();
    py::object module = py::getattr(binding, "__module__", py::none());
    auto function = py::reinterpret_steal<py::object>(
        PyCFunction_NewEx(definition, binding.ptr(), module.ptr()));
    if (!function) {
        throw py::error_already_set();
    }
    auto* descriptor = PyObject_New(quick_descriptor, descriptor_type());
    if (descriptor == nullptr) {
        throw py::error_already_set();
    }
    descriptor->vectorcall = &descriptor_call;
    descriptor->function = function.release().ptr();
    descriptor->binding = binding.release().ptr();
    descriptor->quick = method;
    py::setattr(cls, name,
                py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(descriptor)));
}

} // namespace

void install_quick_calls(const pyflumo_classes& bound) {
    quick_classes& known = classes();
    known.item = class_of(typeid(flumo_item));
    known.component = class_of(typeid(flumo_component));
    known.node = class_of(typeid(flumo_node));
    known.sig_line = class_of(typeid(flumo_sig_line));
    known.property = class_of(typeid(flumo_property));
    known.model = class_of(typeid(flumo_model));
    make_quick(bound.item, "get_property", &quick_get_property);
    make_quick(bound.property, "get_scalar_float", &quick_get_scalar_float);
    make_quick(bound.property, "set_scalar", &quick_set_scalar);
    make_quick(bound.model, "get_component", &quick_get_component);
}
